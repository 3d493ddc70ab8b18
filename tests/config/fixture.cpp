/*
 * Points the module folder and the shared configuration at a temporary folder while a ModuleFolder
 * lives, and reads that folder's message log back.
 */
#include "fixture.h"

#include <regex>
#include <sstream>

#include "interface/config.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace configtest {

ModuleFolder::ModuleFolder() {
  platform::OverrideModuleFolder(Path());
  dispensing::objConfig().SetIniFile(Ini());
}

ModuleFolder::~ModuleFolder() { platform::OverrideModuleFolder(""); }

std::vector<std::string> ModuleFolder::LogLines() const {
  static const std::regex dated(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*)$)");
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(Log()));
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines without a date prefix are dropped, and so is the CInterface start-up line, so tests
    // count only what their own calls logged.
    if (std::regex_match(line, m, dated) && m[1] != " Iniciando la clase CInterface") lines.push_back(m[1]);
  }
  return lines;
}

}  // namespace configtest
