# Source lists are globbed per folder, so that adding a file needs no edit here.
function(glob_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Registers one test program with CTest; cross builds run it through the emulator.
function(add_test_program name)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()
