# qzlex_harden(<target>...): the hardening a distribution expects of the
# host-side code (qzcat, qzcc, qzresgen, the host kit and the libraries they
# are made of): stack protector, fortified libc calls, control-flow marking,
# and for programs a position-independent executable whose relocations are
# read-only and resolved at start. The modules do not take these: they link
# no libc, so they have no stack protector or fortified calls to lean on,
# and their control-flow flags are set with their other flags
# (cmake/QzlexEdition.cmake).
#
# These are target options, so they come after CFLAGS/CXXFLAGS/LDFLAGS from
# the environment (dpkg-buildflags brings its own set): the same flag twice
# is harmless, and fortification is undefined first so that an outer
# -D_FORTIFY_SOURCE=<n> cannot clash with ours.
#
# QZLEX_HARDENING_FORTIFY tells the artifact test whether fortified calls
# are to be expected.

# Position-independent executables link with -pie only once this is known.
if(NOT WIN32)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES C CXX)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  set(QZLEX_HARDENING_CONTROL_FLOW -fcf-protection=full)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(QZLEX_HARDENING_CONTROL_FLOW -mbranch-protection=standard)
else()
  set(QZLEX_HARDENING_CONTROL_FLOW)
endif()

# glibc fortifies only optimized code, and warns (an error here) when asked
# to without optimization; so the define is given only where the flags in
# effect optimize: the last -O flag decides, as it does for the compiler.
function(qzlex_flags_optimize flags out)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${flags}")
  set(optimized OFF)
  if(levels)
    list(GET levels -1 last)
    string(STRIP "${last}" last)
    if(NOT last STREQUAL "-O0")
      set(optimized ON)
    endif()
  endif()
  set(${out} ${optimized} PARENT_SCOPE)
endfunction()

# Sanitizers check the same faults more closely, and their interceptors do
# not see the fortified entry points: no fortification under them.
set(QZLEX_HARDENING_FORTIFY OFF)
set(QZLEX_HARDENING_FORTIFY_FLAGS)
if(NOT QZLEX_SANITIZE AND NOT WIN32)
  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    # Every configuration but Debug optimizes.
    set(QZLEX_HARDENING_FORTIFY_FLAGS "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
    set(QZLEX_HARDENING_FORTIFY "$<NOT:$<CONFIG:Debug>>")
  else()
    string(TOUPPER "${CMAKE_BUILD_TYPE}" upper)
    qzlex_flags_optimize("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" optimized)
    if(optimized)
      set(QZLEX_HARDENING_FORTIFY_FLAGS -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
      set(QZLEX_HARDENING_FORTIFY ON)
    endif()
  endif()
endif()

function(qzlex_harden)
  # The Windows build keeps what mingw-w64 gives (a relocatable image with
  # non-executable data, marked for shadow stacks where the linker can:
  # cmake/WindowsLink.cmake); these flags are ELF ones.
  if(WIN32)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    target_compile_options(${target} PRIVATE
      -fstack-protector-strong ${QZLEX_HARDENING_FORTIFY_FLAGS} ${QZLEX_HARDENING_CONTROL_FLOW})
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${target} PRIVATE -Wl,-z,relro -Wl,-z,now)
    endif()
  endforeach()
endfunction()
