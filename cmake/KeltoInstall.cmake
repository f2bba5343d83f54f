# Install rules: bin/kelto, bin/kelto-check, libexec/kelto/kelto-metafile, the desktop files,
# icons, manual pages and sample tests under share/. Included after every target exists.
include(GNUInstallDirs)

set(KELTO_HELPER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/kelto)

# The program finds its helper from its own folder, so the installed tree works under any
# prefix or DESTDIR: compile in where libexec lies relative to bin.
file(RELATIVE_PATH kelto_helper_from_bindir
    ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/kelto)
set_source_files_properties(${PROJECT_SOURCE_DIR}/graphics/MetafileHelperPath.cpp
    DIRECTORY ${PROJECT_SOURCE_DIR}/graphics
    PROPERTIES COMPILE_DEFINITIONS "KELTO_HELPER_FROM_BINDIR=\"${kelto_helper_from_bindir}\"")

install(TARGETS kelto kelto-check kelto-results RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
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
# The school server's roles, for its administrator (docs/journal.md).
install(FILES ${dist}/postgresql/roles.sql DESTINATION ${CMAKE_INSTALL_DOCDIR}/postgresql)
# The settings with every key explained, and the journal's records for those who read them.
install(FILES ${dist}/kelto.conf.example ${PROJECT_SOURCE_DIR}/docs/journal.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Manual pages, English and Russian, gzipped as Debian wants them; the version is filled in.
set(kelto_man_pages "")
set(VERSION ${PROJECT_VERSION})
foreach(page kelto.1 kelto-check.1 kelto-results.1 ru/kelto.1 ru/kelto-check.1
        ru/kelto-results.1)
    configure_file(${dist}/man/${page} ${PROJECT_BINARY_DIR}/dist/man/${page} @ONLY)
    set(out ${PROJECT_BINARY_DIR}/dist/man/${page}.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND gzip -9nkf ${PROJECT_BINARY_DIR}/dist/man/${page}
        DEPENDS ${PROJECT_BINARY_DIR}/dist/man/${page}
        COMMENT "Compressing the manual page ${page}" VERBATIM)
    list(APPEND kelto_man_pages ${out})
endforeach()
add_custom_target(kelto_man_pages ALL DEPENDS ${kelto_man_pages})
install(FILES ${PROJECT_BINARY_DIR}/dist/man/kelto.1.gz ${PROJECT_BINARY_DIR}/dist/man/kelto-check.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/dist/man/ru/kelto.1.gz
    ${PROJECT_BINARY_DIR}/dist/man/ru/kelto-check.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)

# The teacher's program: its menu entry (its icon comes with the icons above) and manual pages.
install(FILES ${dist}/kelto-results.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
    RENAME ${KELTO_RESULTS_APP_ID}.desktop)
install(FILES ${PROJECT_BINARY_DIR}/dist/man/kelto-results.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_BINARY_DIR}/dist/man/ru/kelto-results.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/ru/man1)
