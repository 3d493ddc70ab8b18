// Prints one dispensing sheet in a process of its own, so that the process's
// first use of fontconfig (and what it writes for the user) is the sheet's.
// Usage: print_sheet MODULE_FOLDER. Exits 0 when the sheet was written.
#include <cstdio>
#include <string>

#include "pdf/writer/cpdf.h"
#include "platform/error.h"
#include "platform/hooks.h"
#include "platform/module.h"
#include "sheet_batch.h"

VELMORA_PROGRAM("Interface", 2, 1)

// fontconfig keeps blocks of the configuration it parses on first use and
// never frees them.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::OverrideModuleFolder(argv[1]);
  platform::SetOpenDocumentHook([](const std::string&) {});
  try {
    pdf::cPDF().mostrarPDF(sheettest::MakeList({{"U-1"}}));
  } catch (const platform::Error& e) {
    std::fprintf(stderr, "%d %s\n", e.Number, e.Description.c_str());
    return 1;
  }
  return 0;
}
