# Runs the cross-built test programs under wine: CTest (and test discovery)
# start every test program through CMAKE_CROSSCOMPILING_EMULATOR. The prefix
# lives in the build tree, so a build never touches the user's ~/.wine, and
# it is made once at build time: wine processes started in parallel on a
# missing prefix would all try to create it. No display is needed.
find_program(QZLEX_WINE NAMES wine wine64 REQUIRED)
find_program(QZLEX_WINEBOOT NAMES wineboot REQUIRED)
find_program(QZLEX_WINESERVER NAMES wineserver REQUIRED)

set(QZLEX_WINEPREFIX "${PROJECT_BINARY_DIR}/wine-prefix")
# Quiet, and no offer to install the .NET or HTML runtimes into the prefix.
set(QZLEX_WINE_ENV WINEPREFIX=${QZLEX_WINEPREFIX} WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml=")
# run_under_wine.sh starts a program again when wine, not the program, failed the run.
find_program(QZLEX_BASH NAMES bash REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;${QZLEX_WINE_ENV};${QZLEX_BASH};${CMAKE_CURRENT_LIST_DIR}/run_under_wine.sh;${QZLEX_WINE}")

set(prefix_ready "${QZLEX_WINEPREFIX}/system.reg")
add_custom_command(
  OUTPUT "${prefix_ready}"
  COMMAND "${CMAKE_COMMAND}" -E env ${QZLEX_WINE_ENV} "${QZLEX_WINEBOOT}" -i
  # wineboot returns before the prefix is written out; the server's exit
  # means it is complete.
  COMMAND "${CMAKE_COMMAND}" -E env ${QZLEX_WINE_ENV} "${QZLEX_WINESERVER}" -w
  COMMENT "Making the wine prefix for the tests"
  VERBATIM)
add_custom_target(qzlex_wine_prefix DEPENDS "${prefix_ready}")

# qzlex_wine_path(<var> <path>): <path> as a wine program sees it (the
# build machine's root is drive Z:).
function(qzlex_wine_path var path)
  set(${var} "Z:${path}" PARENT_SCOPE)
endfunction()
