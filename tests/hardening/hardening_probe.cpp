// What each hardening flag acts on, in a few lines: a local buffer (the
// stack protector guards it) and a bounded libc call into it whose size
// the compiler knows (fortification checks it).
// The probe that shows a lost fortification undoes it here: the build
// would drop a second -U_FORTIFY_SOURCE as a repeated option.
#ifdef QZLEX_PROBE_UNFORTIFIED
#undef _FORTIFY_SOURCE
#endif
#include <cstdio>

int main(int argc, char **argv) {
    char line[64];
    std::snprintf(line, sizeof line, "%d %s", argc, argc > 0 ? argv[0] : "");
    return std::puts(line) < 0;
}
