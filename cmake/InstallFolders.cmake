# Run by cmake --install (qzlex_install_folders() in cmake/Install.cmake).
#
# qzlex_make_install_folders(<folder>...): makes each folder, relative to the
# prefix or absolute, under DESTDIR, and every missing one above it, with
# mode 0755. cmake --install makes the folders it needs by itself, but
# through the installer's umask (077 leaves them 0700, out of reach of the
# users who run the hosts), while it gives every file a fixed mode. A folder
# that exists is left as it is.
function(qzlex_make_install_folders)
  foreach(folder IN LISTS ARGN)
    if(IS_ABSOLUTE "${folder}")
      set(path "$ENV{DESTDIR}${folder}")
    else()
      set(path "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}")
    endif()
    cmake_path(NORMAL_PATH path)
    set(missing)
    while(NOT EXISTS "${path}" AND NOT IS_SYMLINK "${path}")
      list(PREPEND missing "${path}")
      cmake_path(GET path PARENT_PATH parent)
      if(parent STREQUAL path OR parent STREQUAL "")
        break()
      endif()
      set(path "${parent}")
    endwhile()
    foreach(made IN LISTS missing)
      file(MAKE_DIRECTORY "${made}")
      file(CHMOD "${made}" PERMISSIONS
        OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endforeach()
  endforeach()
endfunction()
