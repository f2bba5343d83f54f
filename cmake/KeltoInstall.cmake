# Install rules: bin/kelto, bin/kelto-check, libexec/kelto/kelto-metafile, the desktop files,
# icons, manual pages and sample tests under share/. Included after every target exists.
include(GNUInstallDirs)

set(KELTO_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kelto)

# The program finds its helper from its own folder, so the installed tree works under any
# prefix or DESTDIR: compile in where libexec lies relative to bin.
file(RELATIVE_PATH kelto_helper_from_bindir
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kelto)
set_source_files_properties(${PROJECT_SOURCE_DIR}/platform/MetafileHelperPath.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/platform
    PROPERTIES COMPILE_DEFINITIONS "KELTO_HELPER_FROM_BINDIR=\"${kelto_helper_from_bindir}\"")

install(TARGETS kelto kelto-check RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS kelto-metafile RUNTIME DESTINATION ${KELTO_HELPER_DIR})

# Desktop integration: the menu entry, the test-file type, the icons, the software-centre data.
set(KELTO_SCREENSHOT_URL "https://raw.githubusercontent.com/kelto/kelto/main/docs" CACHE STRING
    "Where the screenshots of docs/ are published, for the software-centre data")
set(dist ${PROJECT_SOURCE_DIR}/dist)
configure_file(${dist}/kelto.metainfo.xml.in ${PROJECT_BINARY_DIR}/dist/${KELTO_APP_ID}.metainfo.xml
    @ONLY)
install(FILES ${dist}/kelto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    RENAME ${KELTO_APP_ID}.desktop)
install(FILES ${PROJECT_BINARY_DIR}/dist/${KELTO_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${dist}/kelto-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME kelto.xml)
install(DIRECTORY ${dist}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The sample tests with their pictures and help text.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
