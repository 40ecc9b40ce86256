# Source lists are globbed per folder, so that adding a file needs no edit here.
function(glob_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Registers each case of a GoogleTest program with CTest, so that ctest lists and
# picks single cases. The cases are listed when ctest starts (cross builds run the
# program through the emulator), not at build time, so a slow emulator start
# cannot break the build.
include(GoogleTest)
function(add_test_program name)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 300
    PROPERTIES TIMEOUT 300)
endfunction()
