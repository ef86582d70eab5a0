# The Windows DLL, cross-built with mingw-w64 (one toolchain file per target in cmake/).
# No JVM runs on the build machine for this target: jni.h and jawt.h come from the host's
# JDK, the platform types from windows/include, and jawt.dll is linked through an import
# library made from its .def.
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VANTREL_WIN_ARCH x64)
else()
  set(VANTREL_WIN_ARCH x86)
endif()

if(NOT JAVA_HOME)
  if(DEFINED ENV{JAVA_HOME})
    set(home $ENV{JAVA_HOME})
  else()
    # The JDK of the host's javac.
    find_program(host_javac javac REQUIRED)
    file(REAL_PATH ${host_javac} home)
    cmake_path(GET home PARENT_PATH home)
    cmake_path(GET home PARENT_PATH home)
  endif()
  set(JAVA_HOME ${home} CACHE PATH "the host's JDK, whose jni.h and jawt.h are used" FORCE)
endif()
if(NOT EXISTS ${JAVA_HOME}/include/jni.h OR NOT EXISTS ${JAVA_HOME}/include/jawt.h)
  message(FATAL_ERROR "jni.h and jawt.h not found in JAVA_HOME=${JAVA_HOME}/include")
endif()
add_library(vantrel_jni_headers INTERFACE)
target_include_directories(vantrel_jni_headers SYSTEM INTERFACE
                           ${PROJECT_SOURCE_DIR}/windows/include ${JAVA_HOME}/include)

# jawt.dll's one entry point; on x86 it carries its standard-call decoration.
set(VANTREL_JAWT_DEF ${PROJECT_SOURCE_DIR}/windows/jawt-${VANTREL_WIN_ARCH}.def)
set(VANTREL_JAWT_IMPLIB ${PROJECT_BINARY_DIR}/libjawt.a)
add_custom_command(OUTPUT ${VANTREL_JAWT_IMPLIB}
  COMMAND ${CMAKE_DLLTOOL} --no-leading-underscore -d ${VANTREL_JAWT_DEF} -D jawt.dll
          -l ${VANTREL_JAWT_IMPLIB}
  DEPENDS ${VANTREL_JAWT_DEF} COMMENT "import library of jawt.dll" VERBATIM)
add_custom_target(vantrel_jawt_implib DEPENDS ${VANTREL_JAWT_IMPLIB})
add_library(vantrel_jawt STATIC IMPORTED)
set_target_properties(vantrel_jawt PROPERTIES IMPORTED_LOCATION ${VANTREL_JAWT_IMPLIB})
add_dependencies(vantrel_jawt vantrel_jawt_implib)

file(GLOB_RECURSE VANTREL_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp)
file(GLOB VANTREL_GLUE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/jni/*.cpp)
list(REMOVE_ITEM VANTREL_ENGINE_SOURCES ${VANTREL_GLUE_SOURCES})
include(${PROJECT_SOURCE_DIR}/cmake/raster-instances.cmake)

# A fault in the library's code is turned into a C++ exception thrown from the faulting
# instruction (util/exception): every instruction that can fault must be able to unwind.
add_compile_options(-fnon-call-exceptions)
add_library(vantrel_core STATIC ${VANTREL_ENGINE_SOURCES})
target_include_directories(vantrel_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(vantrel_core PUBLIC vantrel_jni_headers)
set_target_properties(vantrel_core PROPERTIES CXX_VISIBILITY_PRESET hidden
                                              VISIBILITY_INLINES_HIDDEN ON)

# The class files, and so the headers, are the same on every platform: the host's javac
# writes them.
include(${PROJECT_SOURCE_DIR}/cmake/jniheaders.cmake)
find_program(VANTREL_HOST_JAVAC javac HINTS ${JAVA_HOME}/bin NO_CMAKE_FIND_ROOT_PATH REQUIRED)
vantrel_generate_jni_headers(${VANTREL_HOST_JAVAC})
add_library(vantrel SHARED ${VANTREL_GLUE_SOURCES})
target_include_directories(vantrel PRIVATE ${VANTREL_JNI_HEADER_DIR})
add_dependencies(vantrel vantrel_jni_peer_headers)
target_link_libraries(vantrel PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantrel_core>"
                                      vantrel_jawt gdi32 kernel32)
# The compiler's runtime (libgcc, libstdc++, winpthread) goes inside the DLL: the JVM's
# process has none of it.
set(VANTREL_DLL_LINK_OPTIONS -static -Wl,--no-undefined -Wl,--exclude-libs,ALL)
if(VANTREL_WIN_ARCH STREQUAL x86)
  # The JVM looks exports up by their JNI names: no standard-call @N suffix.
  list(APPEND VANTREL_DLL_LINK_OPTIONS -Wl,--kill-at)
else()
  # The fault handling shows the runtime's personality the faulting frame's own
  # instruction (util/exception).
  list(APPEND VANTREL_DLL_LINK_OPTIONS -Wl,--wrap=__gxx_personality_seh0)
endif()
target_link_options(vantrel PRIVATE ${VANTREL_DLL_LINK_OPTIONS})
set_target_properties(vantrel PROPERTIES PREFIX "" OUTPUT_NAME vantrel
                                         CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)

option(VANTREL_TESTS "build and register the Wine tests" ${PROJECT_IS_TOP_LEVEL})
if(VANTREL_TESTS)
  include(CTest)
  if(BUILD_TESTING)
    add_subdirectory(tests/windows)
  endif()
endif()
