# 32-bit x86 Linux with Debian's multilib compiler (g++-multilib) and the i386 packages of
# the test libraries and the JDK (dpkg architecture i386; scripts/setup installs them).
# The project's own flags (-msse2 -mfpmath=sse) keep all float arithmetic in SSE, as on
# x86-64, so that both builds compute the same pixels.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
# Where Debian's i386 packages put their libraries and CMake package files.
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
