# SPDX-License-Identifier: Apache-2.0
# Where `cmake --install` puts the programs, their data, their pages and their documentation
# (the GNU layout, so /usr/local by default and /usr in the Debian package), how the uninstall
# target takes them away again, and the package CPack builds.
# Every program carries what it needs compiled in; share/zt-timeline holds the same data for
# people to read, edit and import.

# The folders the rules below install into; the first rule notes which of them (and of the
# folders above them) are not there yet, so that the uninstall removes only those.
set(zt_install_folders ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_DATADIR}/zt-timeline
    ${CMAKE_INSTALL_MANDIR}/man1 ${ZT_INSTALL_DOCDIR} ${ZT_INSTALL_DOCDIR}/docs)
file(GLOB_RECURSE zt_doc_entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}
     ${CMAKE_SOURCE_DIR}/docs/*)
foreach(entry ${zt_doc_entries})
  if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/${entry})
    list(APPEND zt_install_folders ${ZT_INSTALL_DOCDIR}/${entry})
  endif()
endforeach()
install(CODE "include(\"${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake\")
zt_note_missing_folders(\"${CMAKE_BINARY_DIR}\" ${zt_install_folders})")

set(zt_programs zt-timeline zt-setup zt-import zt-preview zt-chart)
install(TARGETS ${zt_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (the package, `cmake --install --strip`) strips the programs as Debian's
# dh_strip does: also of the compilers' .comment notes, which nothing reads.
set(zt_strip_code [=[
if(CMAKE_INSTALL_DO_STRIP)
  foreach(program IN ITEMS @zt_programs@)
    set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/@CMAKE_INSTALL_BINDIR@/${program}")
    execute_process(COMMAND "@CMAKE_STRIP@" --remove-section=.comment "${path}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "@CMAKE_STRIP@ could not take .comment out of ${path}")
    endif()
  endforeach()
endif()]=])
string(CONFIGURE "${zt_strip_code}" zt_strip_code @ONLY)
install(CODE "${zt_strip_code}")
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

# The documentation beside the README as in the source tree, so that its links hold; the
# licence in Debian's machine-readable form and the changelog, as Debian keeps them for each
# package (the licence's whole text is the system's, /usr/share/common-licenses/Apache-2.0).
# The changelog's latest entry is the version set in project().
file(STRINGS ${CMAKE_SOURCE_DIR}/packaging/changelog zt_changelog_top LIMIT_COUNT 1)
string(REPLACE "." "\\." zt_version_pattern ${PROJECT_VERSION})
if(NOT zt_changelog_top MATCHES "^zt-timeline \\(${zt_version_pattern}\\) ")
  message(FATAL_ERROR "packaging/changelog does not begin with an entry for ${PROJECT_VERSION}, "
                      "the version of project(): add one")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/changelog
          ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND ${GZIP} -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES README.md packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${ZT_INSTALL_DOCDIR})
install(DIRECTORY docs DESTINATION ${ZT_INSTALL_DOCDIR})

# The last rule: what this install made, for the uninstall target.
install(CODE "zt_write_install_record(\"${CMAKE_BINARY_DIR}\")")
add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DZT_BUILD_DIR=${CMAKE_BINARY_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/Uninstall.cmake
  COMMENT "Removing what cmake --install put in (install_manifest.txt)"
  VERBATIM)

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
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
# zt-chart's pictures are drawn in DejaVu Sans, and the names the import writes in Latin
# letters are drawn as the family wrote them in the Noto fonts: fonts-noto-core for Arabic,
# Armenian, Devanagari, Georgian, Hebrew, Thai and the other scripts of India, fonts-noto-cjk
# for Han, kana and hangul (its regular and bold faces only; fonts-noto-extra and -cjk-extra
# are several times the size for weights a chart never uses). The programs print through lp
# or lpr, and append to a port file without either.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-dejavu-core, fonts-noto-core, fonts-noto-cjk")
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
