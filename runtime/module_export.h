// How the module marks its four exports. Everything else is hidden: the
// build compiles with -fvisibility=hidden and links with a version script.
#pragma once

#if defined(_WIN32)
#define QZLEX_EXPORT extern "C" __declspec(dllexport)
#else
#define QZLEX_EXPORT extern "C" __attribute__((visibility("default")))
#endif
