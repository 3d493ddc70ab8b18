// A second process for the configuration tests: one operation per run, each
// started together with its siblings by a shared go-file.
//   count <module-folder> <Enviados|Recibidos> <times> <go-file>
//   audit <module-folder> <id> <text|response> <times> <go-file>
// Exit status 0 when every call succeeded; 4 when an audit key was found
// changed behind the writer's back.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "interface/auditor.h"
#include "interface/config.h"
#include "platform/module.h"
#include "platform/profile.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace {

void WaitFor(const std::string& path) {
  while (::access(path.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Count(const std::string& key, int times) {
  dispensing::CConfig& config = dispensing::objConfig();
  config.SetIniFile(dispensing::ModuleIniFile());
  for (int i = 0; i < times; ++i) {
    bool ok = key == "Enviados" ? config.UpdateAndSaveSended() : config.UpdateAndSaveReceived();
    if (!ok) return 2;
  }
  return 0;
}

// Each run owns one key of the section. Before every write it checks that
// its key still holds what it wrote last: a lost update of the other process
// would have put an older value back.
int Audit(const std::string& id, const std::string& mode, int times) {
  dispensing::CAuditor& auditor = dispensing::objAuditor();
  const bool text = mode == "text";
  const char* key = text ? "TEXTO_RESPUESTA" : "RESPUESTA_GENERADA";
  const dispensing::ReceivedTypeEnum cycle[] = {dispensing::rcvService, dispensing::rcvXML, dispensing::rcvInternal};
  std::string last;
  for (int i = 0; i < times; ++i) {
    std::string now = platform::GetProfileString(auditor.OutputFileName(), id, key, "<missing>");
    if (i > 0 && now != last) {
      std::fprintf(stderr, "%s: expected '%s', found '%s'\n", key, last.c_str(), now.c_str());
      return 4;
    }
    bool ok;
    if (text) {
      last = mode + std::to_string(i);
      ok = auditor.Save(id, dispensing::audSetTextResponse, std::nullopt, last);
    } else {
      dispensing::ReceivedTypeEnum source = cycle[i % 3];
      last = std::string(dispensing::ReceivedText(source));
      ok = auditor.Save(id, dispensing::audSetResponse, source);
    }
    if (!ok) return 2;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 5 && a[0] == "count") {
    platform::OverrideModuleFolder(a[1]);
    WaitFor(a[4]);
    return Count(a[2], std::stoi(a[3]));
  }
  if (a.size() == 6 && a[0] == "audit") {
    platform::OverrideModuleFolder(a[1]);
    WaitFor(a[5]);
    return Audit(a[2], a[3], std::stoi(a[4]));
  }
  std::fprintf(stderr, "usage: see the source\n");
  return 1;
}
