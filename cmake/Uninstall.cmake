# The uninstall target: removes exactly the files the last `cmake --install` from this build
# folder listed in install_manifest.txt, then each folder that install made, when it is empty.
# Honours DESTDIR as the install did; a manifest written under another DESTDIR (cpack writes
# one when it builds the package) is refused rather than read as files of the real prefix.
#   cmake -DZT_BUILD_DIR=BUILD -P Uninstall.cmake
include("${CMAKE_CURRENT_LIST_DIR}/InstallRecord.cmake")
set(manifest "${ZT_BUILD_DIR}/install_manifest.txt")
zt_install_record_file(record "${ZT_BUILD_DIR}")
if(NOT EXISTS "${manifest}" OR NOT EXISTS "${record}")
  message(FATAL_ERROR "Nothing to uninstall: no install from ${ZT_BUILD_DIR} is recorded "
                      "(cmake --install writes ${manifest} and ${record}).")
endif()
include("${record}")
if(NOT zt_installed_destdir STREQUAL "$ENV{DESTDIR}")
  if(zt_installed_destdir STREQUAL "")
    set(staged "without DESTDIR")
  else()
    set(staged "with DESTDIR=${zt_installed_destdir}")
  endif()
  message(FATAL_ERROR "The last install from this build went into ${zt_installed_prefix} "
                      "${staged} (cpack installs so to build its package); nothing was "
                      "removed. Run the uninstall with the same DESTDIR, or install again "
                      "first.")
endif()

file(STRINGS "${manifest}" files)
set(left)
foreach(file IN LISTS files)
  set(path "$ENV{DESTDIR}${file}")
  if(EXISTS "${path}" OR IS_SYMLINK "${path}")
    file(REMOVE "${path}")
    if(EXISTS "${path}" OR IS_SYMLINK "${path}")
      list(APPEND left "${path}")
    else()
      message(STATUS "Removed: ${path}")
    endif()
  else()
    message(STATUS "Not there: ${path}")
  endif()
endforeach()

# Deepest first, so that a folder emptied by its subfolders' removal goes too; rmdir removes
# only an empty folder, so nothing anybody put beside our files is touched.
set(folders ${zt_installed_folders})
list(SORT folders)
list(REVERSE folders)
foreach(folder IN LISTS folders)
  set(path "$ENV{DESTDIR}${folder}")
  if(IS_DIRECTORY "${path}")
    execute_process(COMMAND rmdir -- "${path}" RESULT_VARIABLE kept OUTPUT_QUIET ERROR_QUIET)
    if(kept)
      message(STATUS "Kept (not empty): ${path}")
    else()
      message(STATUS "Removed folder: ${path}")
    endif()
  endif()
endforeach()

if(left)
  list(JOIN left "\n  " listed)
  message(FATAL_ERROR "These files could not be removed (an install into a system folder is "
                      "removed as the user who installed it, e.g. with sudo):\n  ${listed}")
endif()
