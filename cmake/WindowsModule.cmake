# qzlex_windows_module(<target> <exports> <version block>)
#
# Makes an edition's module a Windows DLL: <module>.dll with no "lib"
# prefix, the four exports at fixed ordinals under the library name
# <module>.dll, the module's own loader entry as the entry point, no C
# runtime (so no import table and no TLS directory), and the generated
# version block embedded byte for byte as resource 16 (RT_VERSION), id 1,
# language 1033. The resource compiler's VERSIONINFO statement would
# re-lay the strings out, so the block goes in as raw data.

find_program(QZLEX_WINDRES NAMES ${CMAKE_RC_COMPILER} ${QZLEX_MINGW_TRIPLE}-windres windres REQUIRED)

# The mark for hosts with hardware shadow stacks, and the link that writes it.
include("${CMAKE_CURRENT_LIST_DIR}/WindowsLink.cmake")

# Ordinals hosts may bind by; they never change.
set(QZLEX_EXPORT_ORDINAL_qzextent 1)
set(QZLEX_EXPORT_ORDINAL_qzextver 2)
set(QZLEX_EXPORT_ORDINAL_creation 3)
set(QZLEX_EXPORT_ORDINAL_qzvercn1 4)

function(qzlex_windows_module target exports block)
  set(def "${CMAKE_CURRENT_BINARY_DIR}/${target}.def")
  set(def_text "LIBRARY ${target}.dll\nEXPORTS\n")
  set(ordinals)
  foreach(export IN LISTS exports)
    set(key "${export}")
    if(export STREQUAL target)
      set(key creation)
    endif()
    if(NOT DEFINED QZLEX_EXPORT_ORDINAL_${key})
      message(FATAL_ERROR "${target}: export ${export} has no ordinal in cmake/WindowsModule.cmake")
    endif()
    list(APPEND ordinals "${QZLEX_EXPORT_ORDINAL_${key}} ${export}")
  endforeach()
  list(SORT ordinals COMPARE NATURAL)
  foreach(entry IN LISTS ordinals)
    string(REPLACE " " ";" entry "${entry}")
    list(GET entry 0 ordinal)
    list(GET entry 1 export)
    string(APPEND def_text "    ${export} @${ordinal}\n")
  endforeach()
  file(CONFIGURE OUTPUT "${def}" CONTENT "${def_text}")

  # windres reads the block through a one-line script; its object carries
  # the .rsrc section into the link.
  set(rc "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc")
  set(rc_object "${CMAKE_CURRENT_BINARY_DIR}/${target}_version.res.obj")
  file(CONFIGURE OUTPUT "${rc}" CONTENT
    "// The version block of ${target}, embedded as it was generated.\nLANGUAGE 9, 1\n1 16 \"${block}\"\n")
  add_custom_command(
    OUTPUT "${rc_object}"
    COMMAND "${QZLEX_WINDRES}" --input-format=rc --output-format=coff
            -i "${rc}" -o "${rc_object}"
    DEPENDS "${rc}" "${block}"
    COMMENT "Embedding the version resource of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${def}" "${rc_object}")

  set(layout "${QZLEX_RUNTIME_DIR}/windows_module.ld")
  target_link_options(${target} PRIVATE
    -nostdlib -nostartfiles -Wl,--entry=qzlex_dll_entry
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
  # LLVM's linker takes no layout script, and needs none: it writes no
  # import directory, constructor list or runtime table that nothing asked for.
  if(NOT QZLEX_WINDOWS_LLD_LAUNCHER)
    target_link_options(${target} PRIVATE "-Wl,-T,${layout}")
  endif()
  qzlex_windows_cet_link(${target})
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${QZLEX_MODULE_OUTPUT_DIR}"
    # The import library is of no use to a host that loads by name; keep
    # it out of the module folder.
    ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    LINK_DEPENDS "${def};${layout}")
endfunction()
