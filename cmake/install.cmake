# Installing the desktop game: `cmake --install build [--prefix DIR]` puts the program in bin/,
# its assets in share/prismora/assets (found relative to the program, see DefaultAssetsDir),
# the desktop entry, icon and AppStream metadata where desktops look for them; `cpack -G DEB`
# in the build folder makes a Debian package of the same files.
include(GNUInstallDirs)
set(PRISMORA_APP_ID org.prismora.Prismora)

install(TARGETS prismora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${CMAKE_INSTALL_DATADIR}/prismora/assets)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${PRISMORA_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/dist/prismora.png RENAME ${PRISMORA_APP_ID}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps)
install(FILES ${CMAKE_SOURCE_DIR}/dist/${PRISMORA_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

set(CPACK_PACKAGE_NAME prismora)
set(CPACK_PACKAGE_VERSION 1.9.0)
set(CPACK_PACKAGE_CONTACT "Prismora developers <dev@prismora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Colour-sorting puzzle game")
set(CPACK_PACKAGE_INSTALL_DIRECTORY prismora)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The shared libraries the program links (SDL2 and its image/ttf/mixer parts, libcurl,
# SQLite) become Depends through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_GENERATOR DEB)
include(CPack)
