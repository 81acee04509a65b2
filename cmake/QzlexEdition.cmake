# qzlex_add_edition(<locale> [NAME <module>] [MASTER <pot>] [PO <po>] [FIXTURE] [PSEUDO])
#
# Makes the module of one locale edition: the catalog compiler turns the
# English master and the locale's PO file into the edition's table source
# (in the build tree), which is linked with the shared runtime into
# <module>.so, qzlex731<locale> by default. The module links nothing at all:
# no C library, no start files, exactly its exports.
#
# Without PO every text is the master's: only the master's own language and
# fixtures are built so (catalog/CMakeLists.txt refuses any other edition
# without its PO file, and so does qzcc). FIXTURE lets a test catalog hold
# sets, gaps and empty texts that no real edition has. PSEUDO makes a
# pseudo edition for testing hosts: its PO file is written into the build
# tree by qzcc pseudo from the master, and its module is listed in
# QZLEX_PSEUDO_EDITION_MODULES and _LOCALES, apart from the released ones.

include("${CMAKE_CURRENT_LIST_DIR}/EditionTable.cmake")
if(WIN32)
  include("${CMAKE_CURRENT_LIST_DIR}/WindowsModule.cmake")
endif()

# Control-flow protection: a host built with it (as distributions build
# them) keeps shadow stacks and branch tracking only if every module it
# loads is marked in its GNU property note. The linker marks a module only
# when every object in it is marked, and a module links no start files, so
# all module code is compiled with these.
if(NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(QZLEX_CONTROL_FLOW_FLAGS -fcf-protection=full)
  # An unmarked object fails the link instead of silently unmarking the module.
  set(QZLEX_CONTROL_FLOW_LINK_FLAGS -Wl,-z,cet-report=error)
elseif(NOT WIN32 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(QZLEX_CONTROL_FLOW_FLAGS -mbranch-protection=standard)
  set(QZLEX_CONTROL_FLOW_LINK_FLAGS)
endif()

# Compile flags for code that goes into a module: no runtime support of any
# kind is linked, so nothing may need it.
function(qzlex_module_code target)
  target_compile_options(${target} PRIVATE
    -ffreestanding -fno-exceptions -fno-rtti -fno-threadsafe-statics
    -fno-stack-protector -fno-asynchronous-unwind-tables -fno-unwind-tables
    -fvisibility=hidden -fvisibility-inlines-hidden
    $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
    # Debug info names the build tree; map it so that two builds of the
    # same source in different folders give the same module file.
    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=.")
  target_compile_options(${target} PRIVATE ${QZLEX_CONTROL_FLOW_FLAGS})
  target_include_directories(${target} PRIVATE
    "${PROJECT_SOURCE_DIR}/include" "${QZLEX_RUNTIME_DIR}")
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  qzlex_warnings(${target})
endfunction()

# Made by catalog/CMakeLists.txt once qzcc has checked the whole edition
# table; every edition's tables wait for it.
set(QZLEX_EDITION_TABLE_STAMP "${PROJECT_BINARY_DIR}/catalog/editions.checked")

# Exports every module has besides its creation export.
set(QZLEX_COMMON_EXPORTS qzextent qzextver qzvercn1)

function(qzlex_add_edition locale)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "FIXTURE;PSEUDO" "NAME;MASTER;PO" "")
  set(name "qzlex731${locale}")
  if(ARG_NAME)
    set(name "${ARG_NAME}")
  endif()
  set(master "${QZLEX_CATALOG_DIR}/messages.pot")
  if(ARG_MASTER)
    set(master "${ARG_MASTER}")
  endif()
  set(po "${ARG_PO}")
  if(ARG_PSEUDO AND NOT po)
    # A file there would be silently passed over: a pseudo catalog is never kept by hand.
    if(EXISTS "${QZLEX_CATALOG_DIR}/${locale}.po")
      message(FATAL_ERROR "${QZLEX_CATALOG_DIR}/${locale}.po: ${locale} is a pseudo edition (editions.txt says "
        "pseudo), whose catalog the build makes from the master; remove the file")
    endif()
    _qzlex_pseudo_catalog(${locale} "${master}" po)
  endif()

  _qzlex_edition_tables(${name} ${locale} "${master}" "${po}" "${ARG_FIXTURE}" tables)
  _qzlex_edition_version_resource(${name} block section)
  add_library(${name} SHARED "${tables}" "${QZLEX_RUNTIME_DIR}/creation_export.cpp")
  target_link_libraries(${name} PRIVATE qzlex_runtime qzlex_build_record)
  add_dependencies(${name} qzlex_build_record_stamp)
  target_compile_definitions(${name} PRIVATE QZLEX_MODULE_NAME=${name})
  qzlex_module_code(${name})

  set(exports ${QZLEX_COMMON_EXPORTS} ${name})
  if(WIN32)
    # A DLL: its exports, entry point and version resource are PE things.
    qzlex_windows_module(${name} "${exports}" "${block}")
  else()
    target_sources(${name} PRIVATE "${section}")
    _qzlex_elf_module_link(${name} "${exports}")
  endif()
  set_target_properties(${name} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY "${QZLEX_MODULE_OUTPUT_DIR}"
    QZLEX_EXPORTS "${exports}"
    QZLEX_VERSION_BLOCK "${block}")

  if(ARG_PSEUDO)
    set_property(GLOBAL APPEND PROPERTY QZLEX_PSEUDO_EDITION_MODULES ${name})
    set_property(GLOBAL APPEND PROPERTY QZLEX_PSEUDO_EDITION_LOCALES ${locale})
  elseif(NOT ARG_FIXTURE)
    set_property(GLOBAL APPEND PROPERTY QZLEX_EDITION_MODULES ${name})
    set_property(GLOBAL APPEND PROPERTY QZLEX_EDITION_LOCALES ${locale})
  endif()
endfunction()

# The PO file of a pseudo edition, made from the master in the build tree
# (catalog/<locale>.po there); its path goes to <out_var>. It waits for the
# check of the whole edition table, as the tables do.
function(_qzlex_pseudo_catalog locale master out_var)
  set(po "${PROJECT_BINARY_DIR}/catalog/${locale}.po")
  add_custom_command(
    OUTPUT "${po}"
    COMMAND qzcc pseudo --master "${master}" --editions "${QZLEX_CATALOG_DIR}/editions.txt" --locale ${locale}
            --output "${po}"
    DEPENDS qzcc "${master}" "${QZLEX_CATALOG_DIR}/editions.txt" "${QZLEX_EDITION_TABLE_STAMP}"
    COMMENT "Making the ${locale} pseudo catalog from the master"
    VERBATIM)
  set(${out_var} "${po}" PARENT_SCOPE)
endfunction()

# The catalog compiler's command that makes the edition's table source;
# its path goes to <out_var>. A fixture's tables need not wait for the
# check of the whole edition table.
function(_qzlex_edition_tables name locale master po fixture out_var)
  set(editions "${QZLEX_CATALOG_DIR}/editions.txt")
  set(tables "${CMAKE_CURRENT_BINARY_DIR}/${name}_tables.cpp")
  set(po_args)
  if(po)
    set(po_args --po "${po}")
  endif()
  set(fixture_args)
  set(table_checked "${QZLEX_EDITION_TABLE_STAMP}")
  if(fixture)
    set(fixture_args --fixture)
    set(table_checked)
  endif()
  add_custom_command(
    OUTPUT "${tables}"
    COMMAND qzcc build --master "${master}" --editions "${editions}" --locale ${locale}
            ${po_args} ${fixture_args} --output "${tables}"
    DEPENDS qzcc "${master}" "${editions}" ${table_checked} ${po}
    COMMENT "Compiling the ${locale} catalog for ${name}"
    VERBATIM)
  set(${out_var} "${tables}" PARENT_SCOPE)
endfunction()

# The edition's version resource, stamped after the build record: the
# block goes to <block_var>, and the source of the .qzversion section that
# carries it on ELF (never loaded) to <section_var>.
function(_qzlex_edition_version_resource name block_var section_var)
  set(file_name "${name}${CMAKE_SHARED_LIBRARY_SUFFIX}")
  foreach(id IN ITEMS name file_name)
    string(LENGTH "${${id}}" length)
    if(length GREATER 24)
      message(FATAL_ERROR "${${id}}: longer than the 24 characters of its version resource slot")
    endif()
  endforeach()
  set(block "${CMAKE_CURRENT_BINARY_DIR}/${name}.qzversion")
  set(section "${CMAKE_CURRENT_BINARY_DIR}/${name}_version_section.cpp")
  add_custom_command(
    OUTPUT "${block}" "${section}"
    COMMAND qzresgen resource --settings "${QZLEX_BUILD_SETTINGS_FILE}"
            --time "${QZLEX_BUILD_TIME_FILE}" --module ${name} --file-name ${file_name}
            --output "${block}" --section-source "${section}"
    DEPENDS qzresgen "${QZLEX_BUILD_SETTINGS_FILE}" "${QZLEX_BUILD_TIME_FILE}"
    COMMENT "Stamping the version resource of ${name}"
    VERBATIM)
  set(${block_var} "${block}" PARENT_SCOPE)
  set(${section_var} "${section}" PARENT_SCOPE)
endfunction()

# An ELF module exports exactly <exports> through a version script, and a
# normal build links no library and no start files. (An instrumented module
# calls into the sanitizer runtime, so it cannot link nothing.)
function(_qzlex_elf_module_link name exports)
  set(export_map "${CMAKE_CURRENT_BINARY_DIR}/${name}.map")
  list(JOIN exports ";\n    " QZLEX_EXPORT_LINES)
  configure_file("${QZLEX_RUNTIME_DIR}/exports.map.in" "${export_map}" @ONLY)
  if(NOT QZLEX_SANITIZE)
    target_link_options(${name} PRIVATE -nostdlib -Wl,-z,defs ${QZLEX_CONTROL_FLOW_LINK_FLAGS})
  endif()
  target_link_options(${name} PRIVATE
    -Wl,--version-script=${export_map}
    -Wl,-z,noexecstack -Wl,-z,relro -Wl,-z,now -Wl,--build-id=sha1)
  set_target_properties(${name} PROPERTIES LINK_DEPENDS "${export_map}")
endfunction()

# qzlex_build_identification() and qzlex_add_build_record().
include("${CMAKE_CURRENT_LIST_DIR}/BuildRecord.cmake")
