# cmake --install: the modules under lib/qzlex731 (the pseudo editions,
# with the development files, under lib/qzlex731-pseudo), the ABI header, qzcat,
# the catalog sources it checks against, and a package config so that a
# host project can find_package(qzlex731) for the header and module folder.
# qzlex_add_install_rules() adds them, once every target exists.

# qzlex_install_folders(<component> <folder>...): the folders an install
# creates get fixed modes, as its files do, so that an installer's umask
# (077, say) cannot leave the modules and tools out of reach of the users who
# run the hosts (cmake/InstallFolders.cmake). Called before the install
# rules of the component that put files in them; the suite's install test
# checks every folder under umask 077.
function(qzlex_install_folders component)
  set(folders)
  foreach(folder IN LISTS ARGN)
    string(APPEND folders " [==[${folder}]==]")
  endforeach()
  install(CODE "include([==[${PROJECT_SOURCE_DIR}/cmake/InstallFolders.cmake]==])
qzlex_make_install_folders(${folders})" COMPONENT ${component})
endfunction()

# Where the modules are installed, under the prefix like the GNUInstallDirs
# folders. A distribution puts them under its multiarch library folder (its
# CMAKE_INSTALL_LIBDIR); qzcat, the CMake package and pkg-config all follow.
# Empty follows CMAKE_INSTALL_LIBDIR, whenever that changes.
set(QZLEX_INSTALL_MODULEDIR "" CACHE STRING
  "Folder of the installed modules, relative to the prefix or absolute (empty: CMAKE_INSTALL_LIBDIR/qzlex731)")
if(QZLEX_INSTALL_MODULEDIR STREQUAL "")
  set(QZLEX_INSTALL_MODULEDIR "${CMAKE_INSTALL_LIBDIR}/qzlex731")
endif()
# The pseudo editions, for testing hosts, go with the development files into
# a folder of their own beside the module folder, so that the module folder
# holds the released editions alone. Empty follows the module folder.
set(QZLEX_INSTALL_PSEUDODIR "" CACHE STRING
  "Folder of the installed pseudo editions, relative to the prefix or absolute (empty: the module folder's, with -pseudo)")
if(QZLEX_INSTALL_PSEUDODIR STREQUAL "")
  set(QZLEX_INSTALL_PSEUDODIR "${QZLEX_INSTALL_MODULEDIR}-pseudo")
endif()

# qzlex_install_relative(<var> <from> <to>): the path from the install dir
# <from> to <to>, both relative to the prefix (as GNUInstallDirs gives
# them). Between two relative dirs it holds under any prefix, so it holds
# for `cmake --install --prefix` too. An absolute <to> is kept as it is; an
# absolute <from> is taken with the configured prefix.
function(qzlex_install_relative var from to)
  if(IS_ABSOLUTE "${to}")
    set(${var} "${to}" PARENT_SCOPE)
    return()
  endif()
  if(IS_ABSOLUTE "${from}")
    set(to "${CMAKE_INSTALL_PREFIX}/${to}")
  else()
    set(from "/qzlex-install-prefix/${from}")
    set(to "/qzlex-install-prefix/${to}")
  endif()
  cmake_path(RELATIVE_PATH to BASE_DIRECTORY "${from}" OUTPUT_VARIABLE relative)
  string(REGEX REPLACE "(.)/$" "\\1" relative "${relative}")
  set(${var} "${relative}" PARENT_SCOPE)
endfunction()

option(QZLEX_PKGCONFIG_RELOCATABLE
  "Write the pkg-config file's paths relative to its own folder (off: under CMAKE_INSTALL_PREFIX, for a package of fixed prefix)" ON)

function(_qzlex_pc_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "\${prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

function(qzlex_add_install_rules)
  set(pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
  qzlex_install_folders(modules "${QZLEX_INSTALL_MODULEDIR}")
  qzlex_install_folders(tools "${CMAKE_INSTALL_BINDIR}" "${CMAKE_INSTALL_DATADIR}/qzlex731")
  qzlex_install_folders(development "${CMAKE_INSTALL_INCLUDEDIR}" "${CMAKE_INSTALL_LIBDIR}/cmake/qzlex731" "${pc_dir}"
    "${CMAKE_INSTALL_DOCDIR}" "${QZLEX_INSTALL_PSEUDODIR}")
  get_property(edition_modules GLOBAL PROPERTY QZLEX_EDITION_MODULES)
  install(TARGETS ${edition_modules}
    LIBRARY DESTINATION "${QZLEX_INSTALL_MODULEDIR}" COMPONENT modules
    RUNTIME DESTINATION "${QZLEX_INSTALL_MODULEDIR}" COMPONENT modules)
  get_property(pseudo_modules GLOBAL PROPERTY QZLEX_PSEUDO_EDITION_MODULES)
  if(pseudo_modules)
    install(TARGETS ${pseudo_modules}
      LIBRARY DESTINATION "${QZLEX_INSTALL_PSEUDODIR}" COMPONENT development
      RUNTIME DESTINATION "${QZLEX_INSTALL_PSEUDODIR}" COMPONENT development)
  endif()
  install(FILES include/qzlex731.h DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}" COMPONENT development)
  install(TARGETS qzcat RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
  # qzcc goes with the tools on Linux: a maintainer checks a catalog or
  # refreshes the master's comments with it. A cross build installs the one
  # it built for the target, not the native one it runs.
  if(TARGET qzcc_for_target)
    install(TARGETS qzcc_for_target RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
  elseif(NOT CMAKE_CROSSCOMPILING)
    install(TARGETS qzcc RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}" COMPONENT tools)
  endif()
  install(FILES catalog/messages.pot catalog/editions.txt
    DESTINATION "${CMAKE_INSTALL_DATADIR}/qzlex731" COMPONENT tools)

  add_library(qzlex731_headers INTERFACE)
  add_library(qzlex731::headers ALIAS qzlex731_headers)
  target_include_directories(qzlex731_headers INTERFACE
    "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>"
    "$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>")
  set_target_properties(qzlex731_headers PROPERTIES EXPORT_NAME headers)
  install(TARGETS qzlex731_headers EXPORT qzlex731Targets)
  install(EXPORT qzlex731Targets NAMESPACE qzlex731:: DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qzlex731"
    COMPONENT development)

  include(CMakePackageConfigHelpers)
  # What the package tells a host: the editions installed and the file
  # suffix of a module on this platform.
  get_property(QZLEX_INSTALLED_EDITIONS GLOBAL PROPERTY QZLEX_EDITION_LOCALES)
  get_property(QZLEX_INSTALLED_PSEUDO_EDITIONS GLOBAL PROPERTY QZLEX_PSEUDO_EDITION_LOCALES)
  set(QZLEX_MODULE_SUFFIX "${CMAKE_SHARED_LIBRARY_SUFFIX}")
  configure_package_config_file(cmake/qzlex731Config.cmake.in
    "${PROJECT_BINARY_DIR}/qzlex731Config.cmake"
    INSTALL_DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qzlex731"
    PATH_VARS QZLEX_INSTALL_MODULEDIR QZLEX_INSTALL_PSEUDODIR)
  write_basic_package_version_file("${PROJECT_BINARY_DIR}/qzlex731ConfigVersion.cmake"
    COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
  install(FILES "${PROJECT_BINARY_DIR}/qzlex731Config.cmake" "${PROJECT_BINARY_DIR}/qzlex731ConfigVersion.cmake"
    DESTINATION "${CMAKE_INSTALL_LIBDIR}/cmake/qzlex731" COMPONENT development)

  # pkg-config, for Meson and autotools hosts: the header's folder, the host
  # kit's library with what it needs (the C++ runtime, as it is written in
  # C++, and the loader's library), the module folder as the variable
  # moduledir, and the version. The paths are relative to the .pc file, so an
  # unpacked release works wherever it lies; a distribution's package, whose
  # prefix is fixed, turns QZLEX_PKGCONFIG_RELOCATABLE off and gets plain
  # paths under its prefix, which pkg-config recognises as the system's
  # folders and leaves out of --cflags and --libs.
  if(IS_ABSOLUTE "${pc_dir}" OR NOT QZLEX_PKGCONFIG_RELOCATABLE)
    cmake_path(NORMAL_PATH CMAKE_INSTALL_PREFIX OUTPUT_VARIABLE QZLEX_PC_PREFIX)
    string(REGEX REPLACE "(.)/$" "\\1" QZLEX_PC_PREFIX "${QZLEX_PC_PREFIX}")
  else()
    qzlex_install_relative(to_prefix "${pc_dir}" "")
    set(QZLEX_PC_PREFIX "\${pcfiledir}/${to_prefix}")
  endif()
  _qzlex_pc_path(QZLEX_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
  _qzlex_pc_path(QZLEX_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
  _qzlex_pc_path(QZLEX_PC_MODULEDIR "${QZLEX_INSTALL_MODULEDIR}")
  _qzlex_pc_path(QZLEX_PC_PSEUDODIR "${QZLEX_INSTALL_PSEUDODIR}")
  get_target_property(hostkit_runtime hostkit QZLEX_PC_LIBS)
  list(JOIN hostkit_runtime " " hostkit_runtime)
  set(QZLEX_PC_LIBS "-L\${libdir} -lqzlex731hostkit ${hostkit_runtime}")
  foreach(library IN LISTS CMAKE_DL_LIBS)
    string(APPEND QZLEX_PC_LIBS " -l${library}")
  endforeach()
  string(JOIN " " QZLEX_PC_EDITIONS ${QZLEX_INSTALLED_EDITIONS})
  string(JOIN " " QZLEX_PC_PSEUDO_EDITIONS ${QZLEX_INSTALLED_PSEUDO_EDITIONS})
  configure_file(cmake/qzlex731.pc.in "${PROJECT_BINARY_DIR}/qzlex731.pc" @ONLY)
  install(FILES "${PROJECT_BINARY_DIR}/qzlex731.pc" DESTINATION "${pc_dir}" COMPONENT development)
  # Once the modules or the development files are in place: the module of an
  # edition no longer built (left by an earlier install into this prefix)
  # leaves the module folder, and, since pkg-config cannot look, the
  # installed file's editions become those whose module is there: none for
  # the development files alone (a -dev package without its runtime one),
  # all of them once the modules are installed beside.
  set(pc_file "${pc_dir}/qzlex731.pc")
  set(module_suffix "${CMAKE_SHARED_LIBRARY_SUFFIX}")
  string(REPLACE "." "\\\\." suffix_pattern "${module_suffix}")
  string(CONFIGURE [=[
    set(_qzlex_pc "@pc_file@")
    set(_qzlex_editions @QZLEX_INSTALLED_EDITIONS@)
    set(_qzlex_modules "@QZLEX_INSTALL_MODULEDIR@")
    foreach(_qzlex_path IN ITEMS _qzlex_pc _qzlex_modules)
      if(NOT IS_ABSOLUTE "${${_qzlex_path}}")
        set(${_qzlex_path} "${CMAKE_INSTALL_PREFIX}/${${_qzlex_path}}")
      endif()
      set(${_qzlex_path} "$ENV{DESTDIR}${${_qzlex_path}}")
    endforeach()
    # A module of an edition no longer built (from an earlier install into
    # this prefix) goes: the module folder holds exactly the editions.
    if(_qzlex_component STREQUAL "modules")
      file(GLOB _qzlex_installed LIST_DIRECTORIES false "${_qzlex_modules}/qzlex731*")
      foreach(_qzlex_module IN LISTS _qzlex_installed)
        get_filename_component(_qzlex_name "${_qzlex_module}" NAME)
        if(_qzlex_name MATCHES "^qzlex731([a-z][a-z])@suffix_pattern@$")
          # (No IN_LIST: the install script runs without the project's policies.)
          list(FIND _qzlex_editions "${CMAKE_MATCH_1}" _qzlex_at)
          if(_qzlex_at EQUAL -1)
            message(STATUS "Removing: ${_qzlex_module} (edition ${CMAKE_MATCH_1} is no longer built)")
            file(REMOVE "${_qzlex_module}")
          endif()
        endif()
      endforeach()
    endif()
    if(EXISTS "${_qzlex_pc}")
      set(_qzlex_found "")
      foreach(_qzlex_locale IN LISTS _qzlex_editions)
        if(EXISTS "${_qzlex_modules}/qzlex731${_qzlex_locale}@module_suffix@")
          list(APPEND _qzlex_found ${_qzlex_locale})
        endif()
      endforeach()
      list(JOIN _qzlex_found " " _qzlex_found)
      file(READ "${_qzlex_pc}" _qzlex_content)
      string(REGEX REPLACE "\neditions=[^\n]*" "\neditions=${_qzlex_found}" _qzlex_content "${_qzlex_content}")
      file(WRITE "${_qzlex_pc}" "${_qzlex_content}")
    endif()
  ]=] editions_code @ONLY)
  install(CODE "set(_qzlex_component development)\n${editions_code}" COMPONENT development)
  install(CODE "set(_qzlex_component modules)\n${editions_code}" COMPONENT modules)

  # The host kit: qzlex731::hostkit, the loader that checks a module file and
  # names the stage that failed, and a HostServices over malloc, for C++ and
  # (host_kit.h) for C. Its headers go to include/qzlex731/hostkit. Two
  # example hosts show its use: one in C built with pkg-config alone, one in
  # C++ built with find_package.
  install(TARGETS hostkit EXPORT qzlex731Targets
    ARCHIVE DESTINATION "${CMAKE_INSTALL_LIBDIR}" COMPONENT development)
  install(DIRECTORY tools/hostkit/include/qzlex731 DESTINATION "${CMAKE_INSTALL_INCLUDEDIR}"
    COMPONENT development)
  install(DIRECTORY tools/hostkit/examples/ DESTINATION "${CMAKE_INSTALL_DOCDIR}/examples"
    COMPONENT development)
endfunction()
