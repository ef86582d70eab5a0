# The JNI headers of the peers, written by javac -h from java/peers: each glue file includes
# its peer's header, so the compiler holds every export to its Java declaration. Adds the
# target vantrel_jni_peer_headers; the headers are included as "peers/<class>.h".
function(vantrel_generate_jni_headers javac)
  set(out ${PROJECT_BINARY_DIR}/jniheaders)
  file(GLOB peers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/peers/*.java)
  set(headers)
  foreach(source ${peers})
    file(STRINGS ${source} natives REGEX "[ \t]native[ \t]")
    if(natives)
      cmake_path(GET source STEM class)
      list(APPEND headers ${out}/peers/${class}.h)
    endif()
  endforeach()
  add_custom_command(OUTPUT ${out}/headers.stamp
    BYPRODUCTS ${headers}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${out}/peers ${out}/classes
    COMMAND ${javac} --release 17 -h ${out}/peers -d ${out}/classes ${peers}
    COMMAND ${CMAKE_COMMAND} -E touch ${out}/headers.stamp
    DEPENDS ${peers} COMMENT "JNI headers of the peers" VERBATIM)
  add_custom_target(vantrel_jni_peer_headers DEPENDS ${out}/headers.stamp)
  set(VANTREL_JNI_HEADER_DIR ${out} PARENT_SCOPE)
endfunction()
