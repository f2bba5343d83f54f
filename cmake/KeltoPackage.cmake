# The Debian package: cpack -G DEB in the build tree writes kelto_<version>_<arch>.deb.
# Its dependencies come from the shared libraries of the binaries, plus the fonts that stand in
# for the program's Windows fonts.
set(KELTO_MAINTAINER "The kelto developers <kelto@example.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>)")

# The licence and the changelog where Debian looks for them, compressed as it wants.
set(doc_out ${PROJECT_BINARY_DIR}/dist/doc)
configure_file(${PROJECT_SOURCE_DIR}/dist/debian/changelog.in ${doc_out}/changelog @ONLY)
add_custom_command(OUTPUT ${doc_out}/changelog.gz
    COMMAND gzip -9nkf ${doc_out}/changelog
    DEPENDS ${doc_out}/changelog VERBATIM)
add_custom_target(kelto_changelog ALL DEPENDS ${doc_out}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/dist/debian/copyright ${doc_out}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelto)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${KELTO_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "knowledge tests of multiple-choice questions for learners")
set(CPACK_PACKAGE_DESCRIPTION
"A desktop program, with a Russian user interface, that lists the tests of a
folder by their titles and asks the chosen test's questions (at most ten) in
a shuffled order: a text, an optional picture and four options. After each
answer it says whether it was right; a results window shows the share of right
answers, the time spent, a pie chart and a school grade from 2 to 5, and lets
the learner look at each question again.
.
Tests are plain text files (.klt) in the Windows-1251 code page with BMP, ICO,
WMF and EMF pictures; files written on Windows work unchanged. The package
holds the program with a menu entry and a file type for test files, the
checker kelto-check that tells a teacher what the program makes of a file, and
sample tests.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation2)
# Chinese, Japanese and Korean text in metafile pictures is drawn from it (any other installed
# font with the characters serves as well); without one, the characters show as boxes.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-wqy-microhei)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
include(CPack)
