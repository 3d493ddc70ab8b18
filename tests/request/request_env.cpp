/*
 * Gives the request tests a module of their own. Each ModuleEnv puts a temporary folder in place
 * of the module's, resets the shared namespace text and configuration, and clears the error list
 * when it ends. It must therefore exist before the code under test runs. The free functions supply
 * a filled request and turn collections and XML into values a test can compare.
 */
#include "request_env.h"

#include "common/error_list.h"
#include "interface/config.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace requesttest {

ModuleEnv::ModuleEnv() {
  platform::OverrideModuleFolder(folder_.Path());
  dispensing::strEsquemaXML() = std::string(dispensing::BuiltInNamespaces());
  dispensing::objConfig().SetCodigoDispensacionOk("DISP_OK");
  // Only the path is set; until WriteIni runs there is no such file, which the tests of a missing
  // INI rely on.
  dispensing::objConfig().SetIniFile(folder_ / "Interface.ini");
}

ModuleEnv::~ModuleEnv() { common::objError().ResetErrorsCollection(); }

void ModuleEnv::WriteIni(const std::string& text) const { testsupport::WriteFile(folder_ / "Interface.ini", text); }

std::string ModuleEnv::MessageLog() const { return testsupport::ReadFile(folder_ / "Interface.log"); }

std::shared_ptr<dispensing::CPeticionDispensacion> FilledRequest(const std::string& id, const std::string& pharmacy) {
  auto r = std::make_shared<dispensing::CPeticionDispensacion>();
  r->SetImporte("12.50");
  r->SetImporteAportacion("1.25");
  r->SetIdFarmacia(pharmacy);
  r->SetFechaDispensacion("2024/03/07");
  r->SetIDPrescripcion(id);
  r->SetIdioma("es");
  r->SetIdUsuario("U1");
  r->SetIdFarmaceutico("PH1");
  r->SetClaveUsuario("s3cr3t");
  r->SetEnvasesDispensados("2");
  r->SetNumeroReceta("R9");
  r->SetIdProvincia("48");
  r->SetCodigoDispensado("650671");
  return r;
}

std::vector<std::string> Texts(const std::shared_ptr<platform::Collection>& list) {
  std::vector<std::string> out;
  for (const platform::Variant& item : *list) out.push_back(item.ToString());
  return out;
}

bool WellFormed(const std::string& text) {
  // Needs xmllint on the path: without it the command's exit code is not 0 and every text counts
  // as malformed.
  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "t.xml", text);
  return testsupport::Run("xmllint --noout '" + (folder / "t.xml") + "' 2>/dev/null") == 0;
}

std::string Fixture(const std::string& name) { return std::string(REQUEST_FIXTURES) + "/" + name; }

}  // namespace requesttest
