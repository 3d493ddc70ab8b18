// The writer's tests run as the Interface library would.
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

// fontconfig keeps blocks of the configuration it parses on first use and
// never frees them (the short stacks of the fast unwinder stop inside it).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
