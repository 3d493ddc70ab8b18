#include "request_env.h"

#include "common/error_list.h"
#include "common/log.h"
#include "interface/config.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace requesttest {

ModuleEnv::ModuleEnv() {
  platform::OverrideModuleFolder(folder_.Path());
  common::objLog().SetFileName(folder_ / "Interface.log");
  common::objLog().SetHeader("Log envío/recepción mensajes con SOAP ");
  common::objLog().SetOptions(3);
  common::objTrace().SetFileName(folder_ / "Interface.txt");
  common::objTrace().SetHeader("Log de trazas del ");
  common::objTrace().SetOptions(1);
  common::objError().ResetErrorsCollection();
  dispensing::strEsquemaXML() = std::string(dispensing::BuiltInNamespaces());
  dispensing::objConfig().SetCodigoDispensacionOk("DISP_OK");
  dispensing::objConfig().SetIniFile(folder_ / "Interface.ini");
}

ModuleEnv::~ModuleEnv() {
  common::objLog().SetOptions(0);
  common::objTrace().SetOptions(0);
  common::objError().ResetErrorsCollection();
}

void ModuleEnv::WriteIni(const std::string& text) const { testsupport::WriteFile(folder_ / "Interface.ini", text); }

std::string ModuleEnv::MessageLog() const { return testsupport::ReadFile(folder_ / "Interface.log"); }

std::vector<std::int32_t> ErrorNumbers() {
  std::vector<std::int32_t> numbers;
  for (const platform::Variant& item : *common::objError().Errores())
    numbers.push_back(item.As<common::CErrorItem>()->Number());
  return numbers;
}

bool WellFormed(const std::string& text) {
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "t.xml", text);
  return testsupport::Run("xmllint --noout '" + (folder / "t.xml") + "' 2>/dev/null") == 0;
}

std::string Fixture(const std::string& name) { return std::string(REQUEST_FIXTURES) + "/" + name; }

}  // namespace requesttest
