# In a cross build, the catalog compiler (qzcc) and the resource generator
# (qzresgen) must still run on the build machine. They are imported here as
# executable targets under their usual names, so every rule that says
# `COMMAND qzcc` or `DEPENDS qzresgen` works unchanged.
#
# Either point at native builds you already have:
#   -DQZCC_EXECUTABLE=/path/to/qzcc -DQZRESGEN_EXECUTABLE=/path/to/qzresgen
# or leave both unset, and a nested native build of this source tree, made
# with the build machine's own compiler in <build>/host-tools, builds them
# first (it configures with QZLEX_HOST_TOOLS_ONLY=ON and builds nothing else).
#
# qzlex_import_host_tools() does this; a cross build calls it before any
# rule names the two programs.

function(qzlex_import_host_tools)
  set(QZCC_EXECUTABLE "" CACHE FILEPATH "A native qzcc for a cross build (empty: build one)")
  set(QZRESGEN_EXECUTABLE "" CACHE FILEPATH "A native qzresgen for a cross build (empty: build one)")

  if(QZCC_EXECUTABLE AND QZRESGEN_EXECUTABLE)
    foreach(tool IN ITEMS QZCC_EXECUTABLE QZRESGEN_EXECUTABLE)
      if(NOT EXISTS "${${tool}}")
        message(FATAL_ERROR "${tool} = '${${tool}}': no such file")
      endif()
    endforeach()
    set(qzcc_location "${QZCC_EXECUTABLE}")
    set(qzresgen_location "${QZRESGEN_EXECUTABLE}")
    add_custom_target(qzlex_host_tools)
  elseif(QZCC_EXECUTABLE OR QZRESGEN_EXECUTABLE)
    message(FATAL_ERROR "Give both QZCC_EXECUTABLE and QZRESGEN_EXECUTABLE, or neither "
      "(then both are built natively).")
  else()
    include(ExternalProject)
    set(host_dir "${PROJECT_BINARY_DIR}/host-tools")
    set(qzcc_location "${host_dir}/bin/qzcc")
    set(qzresgen_location "${host_dir}/bin/qzresgen")
    # CMAKE_TOOLCHAIN_FILE is deliberately not passed on: the nested build
    # uses the build machine's default compiler.
    ExternalProject_Add(qzlex_host_tools
      SOURCE_DIR "${PROJECT_SOURCE_DIR}"
      BINARY_DIR "${host_dir}"
      CMAKE_ARGS -DQZLEX_HOST_TOOLS_ONLY=ON -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
      BUILD_COMMAND "${CMAKE_COMMAND}" --build <BINARY_DIR> --target qzcc qzresgen
      BUILD_BYPRODUCTS "${qzcc_location}" "${qzresgen_location}"
      INSTALL_COMMAND ""
      # The nested build decides itself whether anything changed.
      BUILD_ALWAYS TRUE)
  endif()

  foreach(tool IN ITEMS qzcc qzresgen)
    add_executable(${tool} IMPORTED GLOBAL)
    set_target_properties(${tool} PROPERTIES IMPORTED_LOCATION "${${tool}_location}")
    add_dependencies(${tool} qzlex_host_tools)
  endforeach()
endfunction()
