// The DLL's entry point, named to the linker with --entry. The loader calls
// it for process and thread attach and detach; the module has nothing to set
// up or tear down for any of them, so it answers success and does nothing
// else. Being the entry itself, no C runtime start-up runs before it.
#include <stdint.h>

extern "C" int qzlex_dll_entry(void * /*instance*/, uint32_t /*reason*/, void * /*reserved*/) {
    return 1;
}
