# Where `cmake --install` puts the programs, their data and their pages (the GNU layout, so
# /usr/local by default and /usr in the Debian package), and the package CPack builds.
# Every program carries what it needs compiled in; share/zt-timeline holds the same data for
# people to read, edit and import.
install(TARGETS zt-timeline zt-setup zt-import zt-preview zt-chart
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES data/language.txt data/sideways_glyphs.txt data/events.txt data/demo-family.ged
        DESTINATION ${CMAKE_INSTALL_DATADIR}/zt-timeline)
# The pages name the folders of the prefix they are installed into (/usr in the package), so
# they are filled in again at install time (cmake/ManualPages.cmake).
install(CODE "set(ZT_MANUAL_PAGES \"${ZT_MANUAL_PAGES}\")
set(ZT_MANUAL_SOURCE_DIR \"${CMAKE_SOURCE_DIR}/man\")
set(ZT_PAGE_VERSION \"${PROJECT_VERSION}\")
set(ZT_PAGE_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
set(ZT_PAGE_DOCDIR \"${ZT_INSTALL_DOCDIR}\")
set(ZT_PAGE_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/ManualPages.cmake\")
zt_install_manual_pages(\"${CMAKE_BINARY_DIR}/man/installed\" \"${GZIP}\")")
# The documentation beside the README as in the source tree, so that its links hold.
install(FILES README.md DESTINATION ${ZT_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${ZT_INSTALL_DOCDIR})

# The Debian package: `cpack -G DEB` in the build folder.
set(ZT_PACKAGE_MAINTAINER "zt-timeline maintainers <zt-timeline@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME zt-timeline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZT_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zt-chart's pictures are drawn in DejaVu Sans; the programs print through lp or lpr, and
# append to a port file without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-dejavu-core)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client | lpr")
# The long description; CPack puts the summary line before it and formats it for Debian.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
Given one person of a family-history database, chosen by number or by name,
zt-timeline collects that person's ancestors generation by generation and
draws a timeline chart: one row per person, years across, each life a birth
mark, a line and a death mark, with people and events from a text file. The
chart goes to a scrolling screen viewer, to a printer (also sideways on a
dot-matrix printer) or to a text file.

zt-chart draws the same chart without the keyboard, as text, SVG, PDF, PNG,
a web page, CSV or JSON. zt-setup makes a working folder, zt-import builds
the database from a GEDCOM file, and zt-preview draws a dot-matrix printer
stream as PNG pictures.")
include(CPack)
