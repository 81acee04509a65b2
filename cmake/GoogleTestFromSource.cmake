# GoogleTest built for the target from its sources (Debian's googletest
# package ships them in /usr/src/googletest); its own build names the
# targets GTest::gtest and GTest::gtest_main, as find_package(GTest) would.
function(qzlex_add_googletest_from_source)
  set(QZLEX_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH "GoogleTest sources for a cross build")
  if(NOT EXISTS "${QZLEX_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${QZLEX_GOOGLETEST_SOURCE_DIR} "
      "(install googletest, or set QZLEX_GOOGLETEST_SOURCE_DIR)")
  endif()
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory("${QZLEX_GOOGLETEST_SOURCE_DIR}" "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
endfunction()
