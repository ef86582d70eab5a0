# The native test programs: GoogleTest and the standard headers that most of their sources
# include are parsed once per program, not once per source, which halves their build. Under
# the sanitizers the tests' own code is built without optimisation, in half the time: the
# library's code keeps the sanitizer build's level, and the release build runs the same
# tests optimised.
function(vantrel_test_program target)
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <algorithm> <atomic> <cmath> <cstring>
                            <functional> <memory> <string> <thread> <vector>)
  if(VANTREL_SANITIZE)
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()
