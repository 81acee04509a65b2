# QZLEX_SANITIZE: a list of sanitizers for -fsanitize= ("address,undefined",
# "thread"), empty for a normal build. Everything is instrumented, the
# modules included, so that the suite checks the module code itself; any
# report ends the program with a failure instead of carrying on.
set(QZLEX_SANITIZE "" CACHE STRING "Sanitizers to build everything with, e.g. address,undefined or thread")
if(QZLEX_SANITIZE)
  add_compile_options(-fsanitize=${QZLEX_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${QZLEX_SANITIZE})
  # The test host hands out odd-aligned blocks on purpose, to prove that the
  # module stores into them byte-safely; the tests then read the handle's
  # slots through that pointer, which x86-64 allows and -fsanitize=alignment
  # would stop at. The module itself never reads a host block as a struct.
  add_compile_options(-fno-sanitize=alignment)
  # GCC's instrumentation makes -Wmaybe-uninitialized fire inside the
  # standard library (std::regex, std::function); those are not our faults.
  add_compile_options($<$<CXX_COMPILER_ID:GNU>:-Wno-maybe-uninitialized>)
endif()
