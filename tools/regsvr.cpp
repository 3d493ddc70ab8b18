// regsvr [-u] MODULE...: registers (or unregisters) the classes of each module
// in the ProgID registry, as regsvr32 does for in-process servers.
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/module.h"
#include "platform/registry.h"

VELMORA_PROGRAM("regsvr", 1, 0)

int main(int argc, char** argv) {
  bool unregister = false;
  int first = 1;
  if (argc > 1 && std::strcmp(argv[1], "-u") == 0) unregister = true, first = 2;
  if (first >= argc) {
    std::fprintf(stderr, "usage: regsvr [-u] MODULE...\nregistry: %s\n", platform::RegistryFile().c_str());
    return 2;
  }
  int status = 0;
  for (int i = first; i < argc; ++i) {
    try {
      auto progIds = unregister ? platform::UnregisterModule(argv[i]) : platform::RegisterModule(argv[i]);
      for (const auto& id : progIds) std::printf("%s %s\n", unregister ? "-" : "+", id.c_str());
    } catch (const platform::Error& e) {
      std::fprintf(stderr, "regsvr: %s: (%d) %s\n", argv[i], e.Number, e.Description.c_str());
      status = 1;
    }
  }
  return status;
}
