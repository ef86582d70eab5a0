# The Mac form of the library, built on Linux: the Mac canvas (src/canvas/canvas_mac.mm,
# Objective-C++) and the Mac allocation functions, compiled with gobjc++ against GNUstep's
# Foundation and AppKit, which send the same messages on Linux. Core Graphics and the Mac
# JAWT records are not to be had there: mac/include declares them and mac/layer implements
# them, recording every call and drawing images into memory, so that the tests in
# tests/mac read what a window would show. The output is build-mac/libvantrel.so, an ELF
# library for x86-64 Linux, not a Mac binary.
set(CMAKE_OBJCXX_COMPILER ${CMAKE_CXX_COMPILER})
enable_language(OBJCXX)
set(CMAKE_OBJCXX_STANDARD 17)
set(CMAKE_OBJCXX_STANDARD_REQUIRED ON)
set(CMAKE_OBJCXX_EXTENSIONS OFF)
set(CMAKE_OBJCXX_FLAGS_RELEASE "-O2")
set(CMAKE_OBJCXX_FLAGS_RELWITHDEBINFO "-O2 -g")

# GNUstep's compile flags for Objective-C, without its own optimisation, warning and
# dependency options; its header directories as system ones.
find_program(GNUSTEP_CONFIG gnustep-config REQUIRED)
execute_process(COMMAND ${GNUSTEP_CONFIG} --objc-flags OUTPUT_VARIABLE gs_flags OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GNUSTEP_CONFIG} --gui-libs OUTPUT_VARIABLE gs_libs OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
# gnustep-config runs make to print its flags: without make it prints nothing and succeeds.
if(gs_flags STREQUAL "" OR gs_libs STREQUAL "")
  find_program(GNUSTEP_MAKE make)
  if(NOT GNUSTEP_MAKE)
    message(FATAL_ERROR "gnustep-config printed no flags: it needs make, which is not installed (run scripts/setup)")
  endif()
  message(FATAL_ERROR "gnustep-config printed no flags (--objc-flags: '${gs_flags}', --gui-libs: '${gs_libs}'): "
                      "GNUstep's make files are missing or broken (run scripts/setup)")
endif()
separate_arguments(gs_flags UNIX_COMMAND "${gs_flags}")
separate_arguments(gs_libs UNIX_COMMAND "${gs_libs}")
set(GNUSTEP_OBJC_FLAGS)
set(GNUSTEP_INCLUDE_DIRS)
foreach(f ${gs_flags})
  if(f MATCHES "^-I(.+)$")
    if(NOT CMAKE_MATCH_1 STREQUAL "." AND EXISTS ${CMAKE_MATCH_1})
      list(APPEND GNUSTEP_INCLUDE_DIRS ${CMAKE_MATCH_1})
    endif()
  elseif(NOT f MATCHES "^-(MMD|MP|g|O[0-9s]?|W.*|pthread|fPIC)$")
    list(APPEND GNUSTEP_OBJC_FLAGS ${f})
  endif()
endforeach()
set(GNUSTEP_LIBRARIES)
foreach(f ${gs_libs})
  if(f MATCHES "^-l|^-L")
    list(APPEND GNUSTEP_LIBRARIES ${f})
  endif()
endforeach()
if(NOT GNUSTEP_INCLUDE_DIRS OR NOT "-lgnustep-gui" IN_LIST GNUSTEP_LIBRARIES)
  message(FATAL_ERROR "GNUstep's AppKit not found through gnustep-config (run scripts/setup)")
endif()
find_package(Threads REQUIRED)

# The platform's headers of our own come first: mac/include's jawt_md.h stands where the
# JDK's Linux one would.
add_library(vantrel_mac_headers INTERFACE)
target_include_directories(vantrel_mac_headers BEFORE INTERFACE ${PROJECT_SOURCE_DIR}/mac/include)
target_link_libraries(vantrel_mac_headers INTERFACE JNI::JNI)

# Core Graphics and JAWT, as the tests need them (mac/layer/layer.h). Their test interface
# is exported from them, so they keep the default visibility.
add_library(vantrel_mac_coregraphics SHARED ${PROJECT_SOURCE_DIR}/mac/layer/coregraphics.cpp)
target_link_libraries(vantrel_mac_coregraphics PUBLIC vantrel_mac_headers)
target_include_directories(vantrel_mac_coregraphics PUBLIC ${PROJECT_SOURCE_DIR}/mac/layer)
set_target_properties(vantrel_mac_coregraphics PROPERTIES OUTPUT_NAME ApplicationServices)
add_library(vantrel_mac_jawt SHARED ${PROJECT_SOURCE_DIR}/mac/layer/jawt.cpp)
target_link_libraries(vantrel_mac_jawt PUBLIC vantrel_mac_headers vantrel_mac_coregraphics)
set_target_properties(vantrel_mac_jawt PROPERTIES OUTPUT_NAME jawt)

add_library(vantrel_gnustep INTERFACE)
target_include_directories(vantrel_gnustep SYSTEM INTERFACE ${GNUSTEP_INCLUDE_DIRS})
target_compile_options(vantrel_gnustep INTERFACE $<$<COMPILE_LANGUAGE:OBJCXX>:${GNUSTEP_OBJC_FLAGS}>)
target_link_libraries(vantrel_gnustep INTERFACE ${GNUSTEP_LIBRARIES} Threads::Threads)

# --- engine ----------------------------------------------------------------
file(GLOB_RECURSE VANTREL_ENGINE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/*.cpp
                                                             ${PROJECT_SOURCE_DIR}/src/*.mm)
file(GLOB VANTREL_GLUE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/jni/*.cpp)
list(REMOVE_ITEM VANTREL_ENGINE_SOURCES ${VANTREL_GLUE_SOURCES})
include(${PROJECT_SOURCE_DIR}/cmake/raster-instances.cmake)

add_library(vantrel_core STATIC ${VANTREL_ENGINE_SOURCES})
target_include_directories(vantrel_core PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_definitions(vantrel_core PUBLIC VANTREL_MAC)
target_link_libraries(vantrel_core PUBLIC vantrel_mac_headers vantrel_mac_coregraphics vantrel_mac_jawt
                                          vantrel_gnustep m)
set_target_properties(vantrel_core PROPERTIES CXX_VISIBILITY_PRESET hidden OBJCXX_VISIBILITY_PRESET hidden
                                              VISIBILITY_INLINES_HIDDEN ON)

include(${PROJECT_SOURCE_DIR}/cmake/jniheaders.cmake)
vantrel_generate_jni_headers(${JAVAC})
add_library(vantrel SHARED ${VANTREL_GLUE_SOURCES})
target_include_directories(vantrel PRIVATE ${VANTREL_JNI_HEADER_DIR})
add_dependencies(vantrel vantrel_jni_peer_headers)
target_link_libraries(vantrel PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantrel_core>")
set_target_properties(vantrel PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_options(vantrel PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)

option(VANTREL_TESTS "build and register the Mac form's tests" ${PROJECT_IS_TOP_LEVEL})
if(VANTREL_TESTS)
  include(CTest)
  if(BUILD_TESTING)
    add_subdirectory(tests/mac)
  endif()
endif()
