# Cross build for 32-bit Windows with mingw-w64; test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
# The cross tools must be on the PATH; a missing one is named with the package
# that brings them all, before CMake looks for a compiler itself.
set(SPRITESURFACE_CROSS_INSTALL "apt-get install -y --no-install-recommends cmake ninja-build g++-mingw-w64-i686")
foreach(tool i686-w64-mingw32-gcc-posix i686-w64-mingw32-g++-posix i686-w64-mingw32-windres)
  find_program(SPRITESURFACE_CROSS_TOOL ${tool} NO_CACHE NO_DEFAULT_PATH PATHS ENV PATH)
  if(NOT SPRITESURFACE_CROSS_TOOL)
    message(FATAL_ERROR "The Windows builds (presets win32 and release) need the mingw-w64 cross compiler: ${tool} "
                        "is not on the PATH. Debian packages it; as root, run:\n  ${SPRITESURFACE_CROSS_INSTALL}\n")
  endif()
endforeach()
# The posix thread model is needed for GoogleTest (std::condition_variable).
set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run.sh")
