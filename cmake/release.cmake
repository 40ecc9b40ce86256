# What a release holds and where it goes: the plug-in (the DLL on Windows; the
# shared objects and the stand-in's headers elsewhere), the licence, the changelog
# and the user guide; CPack zips the Windows one as spritesurface-VERSION-win32.zip.
include(GNUInstallDirs)
if(WIN32)
  set(SPRITESURFACE_INSTALL_DOCDIR .)
else()
  set(SPRITESURFACE_INSTALL_DOCDIR ${CMAKE_INSTALL_DOCDIR})
endif()

# Strips a target after linking, keeping its debug information beside it as
# FILE.debug, which the stripped file names in its debug link.
function(spritesurface_split_debug target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} --only-keep-debug $<TARGET_FILE_NAME:${target}> $<TARGET_FILE_NAME:${target}>.debug
    COMMAND ${CMAKE_STRIP} --strip-all $<TARGET_FILE_NAME:${target}>
    COMMAND ${CMAKE_OBJCOPY} --add-gnu-debuglink=$<TARGET_FILE_NAME:${target}>.debug $<TARGET_FILE_NAME:${target}>
    WORKING_DIRECTORY $<TARGET_FILE_DIR:${target}>
    COMMENT "Stripping ${target}, debug information in $<TARGET_FILE_NAME:${target}>.debug"
    VERBATIM)
endfunction()

# Installs the plug-in: the DLL at the top of the prefix on Windows, the shared
# object in lib/ elsewhere.
function(spritesurface_install_plugin target)
  install(TARGETS ${target}
          RUNTIME DESTINATION .
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endfunction()

install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${SPRITESURFACE_INSTALL_DOCDIR})
# The guide with every picture beside it that it shows.
file(GLOB SPRITESURFACE_GUIDE_PICTURES ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${PROJECT_SOURCE_DIR}/docs/user-guide.md ${SPRITESURFACE_GUIDE_PICTURES}
        DESTINATION ${SPRITESURFACE_INSTALL_DOCDIR}/docs)

set(CPACK_PACKAGE_NAME spritesurface)
set(CPACK_PACKAGE_VENDOR "The SpriteSurface authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR ZIP)
if(WIN32)
  set(CPACK_SYSTEM_NAME win32)
else()
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
  if(SPRITESURFACE_M32)
    set(CPACK_SYSTEM_NAME linux-i386)
  endif()
endif()
set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
