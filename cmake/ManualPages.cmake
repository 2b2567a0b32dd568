# The manual pages are written in roff by hand (man/NAME.1.in) and filled in twice: for the
# configured prefix in the build tree, where the tests render them, and by `cmake --install`
# for the prefix it installs to (/usr in the Debian package, the folder of --prefix), so that
# each page names the data and documentation folders of its own installation. Read both at
# configure time and by the install script; the caller sets
#   ZT_MANUAL_PAGES        the page names (zt-setup, ...)
#   ZT_MANUAL_SOURCE_DIR   the folder of the NAME.1.in files
#   ZT_PAGE_VERSION        the version the pages carry
#   ZT_PAGE_DATADIR, ZT_PAGE_DOCDIR, ZT_PAGE_MANDIR   relative to the prefix, or absolute

# PATH as the installation has it: relative paths are under PREFIX.
function(zt_installed_path out path prefix)
  if(IS_ABSOLUTE "${path}")
    set(${out} "${path}" PARENT_SCOPE)
  else()
    set(${out} "${prefix}/${path}" PARENT_SCOPE)
  endif()
endfunction()

# Writes OUT_DIR/NAME.1 for each page, naming the folders under PREFIX.
function(zt_fill_manual_pages out_dir prefix)
  set(PROJECT_VERSION "${ZT_PAGE_VERSION}")
  zt_installed_path(data_dir "${ZT_PAGE_DATADIR}" "${prefix}")
  set(ZT_DATA_DIR "${data_dir}/zt-timeline")
  zt_installed_path(ZT_DOC_DIR "${ZT_PAGE_DOCDIR}" "${prefix}")
  foreach(page IN LISTS ZT_MANUAL_PAGES)
    configure_file("${ZT_MANUAL_SOURCE_DIR}/${page}.1.in" "${out_dir}/${page}.1" @ONLY)
  endforeach()
endfunction()

# In the install script: the pages filled in for CMAKE_INSTALL_PREFIX in OUT_DIR, compressed
# as Debian installs them (gzip -9n: no name or time inside, the same bytes each time) and
# installed into the prefix's man1 folder (below DESTDIR, listed in the install manifest).
function(zt_install_manual_pages out_dir gzip)
  zt_fill_manual_pages("${out_dir}" "${CMAKE_INSTALL_PREFIX}")
  set(compressed)
  foreach(page IN LISTS ZT_MANUAL_PAGES)
    execute_process(COMMAND "${gzip}" -9nf "${out_dir}/${page}.1" RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "gzip could not compress ${out_dir}/${page}.1")
    endif()
    list(APPEND compressed "${out_dir}/${page}.1.gz")
  endforeach()
  zt_installed_path(man_dir "${ZT_PAGE_MANDIR}" "${CMAKE_INSTALL_PREFIX}")
  file(INSTALL DESTINATION "${man_dir}/man1" TYPE FILE FILES ${compressed})
  # file(INSTALL) lists what it installed in the caller's manifest only when told so.
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()
