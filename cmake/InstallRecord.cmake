# What the uninstall target needs beside CMake's install_manifest.txt (which lists only
# files): the folders an install made, so that it removes those when they are empty and no
# folder that was there before, and the prefix and DESTDIR the install went to, so that it
# never takes the manifest of a staged install (cpack's, below its own DESTDIR) for one
# under the real prefix. Read by the install script (cmake/Install.cmake) and by
# cmake/Uninstall.cmake.

# The record beside the manifest in the build folder.
function(zt_install_record_file out build_dir)
  set(${out} "${build_dir}/install_record.cmake" PARENT_SCOPE)
endfunction()

# At the start of an install: of FOLDERS (relative to CMAKE_INSTALL_PREFIX) and the folders
# between them and the prefix, those that are not there yet, in ZT_MADE_FOLDERS. Folders an
# earlier install into the same place made and that are still there stay counted, so that an
# install run twice leaves them to the uninstall as the first did.
function(zt_note_missing_folders build_dir)
  set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(made)
  foreach(folder IN LISTS ARGN)
    if(IS_ABSOLUTE "${folder}")
      continue()  # not under the prefix: never removed
    endif()
    set(path "${CMAKE_INSTALL_PREFIX}")
    string(REPLACE "/" ";" parts "${folder}")
    foreach(part IN LISTS parts)
      set(path "${path}/${part}")
      if(NOT IS_DIRECTORY "$ENV{DESTDIR}${path}")
        list(APPEND made "${path}")
      endif()
    endforeach()
  endforeach()
  zt_install_record_file(record "${build_dir}")
  if(EXISTS "${record}")
    include("${record}")
    if(zt_installed_prefix STREQUAL CMAKE_INSTALL_PREFIX
       AND zt_installed_destdir STREQUAL "$ENV{DESTDIR}")
      foreach(path IN LISTS zt_installed_folders)
        if(IS_DIRECTORY "$ENV{DESTDIR}${path}")
          list(APPEND made "${path}")
        endif()
      endforeach()
    endif()
  endif()
  list(REMOVE_DUPLICATES made)
  set(ZT_MADE_FOLDERS "${made}" PARENT_SCOPE)
endfunction()

# At the end of an install, when the manifest is written: the record of this install.
function(zt_write_install_record build_dir)
  zt_install_record_file(record "${build_dir}")
  file(WRITE "${record}"
       "# Written by cmake --install; read by the uninstall target (cmake/Uninstall.cmake).\n"
       "set(zt_installed_prefix [==[${CMAKE_INSTALL_PREFIX}]==])\n"
       "set(zt_installed_destdir [==[$ENV{DESTDIR}]==])\n"
       "set(zt_installed_folders [==[${ZT_MADE_FOLDERS}]==])\n")
endfunction()
