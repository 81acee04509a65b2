// How the module marks its four exports. Everything else is hidden: the
// build compiles with -fvisibility=hidden and links with a version script.
#pragma once

#if defined(_WIN32)
// A DLL exports what its .def file lists, each at its fixed ordinal. An
// export directive in an object as well would let a linker (LLVM's does)
// take the directive first and give the export a number of its own choosing.
#define QZLEX_EXPORT extern "C"
#else
#define QZLEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// Data one source of the module defines and another reads. Marked hidden
// where it is declared, not only where it is defined, so that the code
// addresses it directly: otherwise every access goes through the GOT, which
// the x86-64 linker relaxes away but the aarch64 one does not.
#if defined(_WIN32)
#define QZLEX_HIDDEN
#else
#define QZLEX_HIDDEN __attribute__((visibility("hidden")))
#endif
