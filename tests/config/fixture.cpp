#include "fixture.h"

#include <regex>
#include <sstream>

#include "common/error_item.h"
#include "common/log.h"
#include "interface/config.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace configtest {

ModuleFolder::ModuleFolder() {
  platform::OverrideModuleFolder(Path());
  common::objLog().SetFileName(Log());
  common::objLog().SetHeader("Log envío/recepción mensajes con SOAP ");
  common::objLog().SetOptions(3);
  common::objTrace().SetFileName(folder_ / "Interface.txt");
  common::objTrace().SetHeader("Log de trazas del ");
  common::objTrace().SetOptions(1);
  common::objError().ResetErrorsCollection();
  dispensing::objConfig().SetIniFile(Ini());
}

ModuleFolder::~ModuleFolder() {
  common::objLog().SetOptions(0);
  common::objTrace().SetOptions(0);
  platform::OverrideModuleFolder("");
}

std::vector<std::string> ModuleFolder::LogLines() const {
  static const std::regex dated(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2} (.*)$)");
  std::vector<std::string> lines;
  std::istringstream in(testsupport::ReadFile(Log()));
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_match(line, m, dated) && m[1] != " Iniciando la clase CInterface") lines.push_back(m[1]);
  }
  return lines;
}

std::vector<int> RegisteredErrors() {
  std::vector<int> numbers;
  auto errores = common::objError().Errores();
  for (std::int32_t i = 1; i <= errores->Count(); ++i)
    numbers.push_back(errores->Item(platform::Variant(i)).As<common::CErrorItem>()->Number());
  return numbers;
}

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : static_cast<mode_t>(-1);
}

}  // namespace configtest
