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
