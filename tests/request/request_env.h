// A fresh module folder per test, with the logs on and the thread's error
// list, namespace text and configuration set as a constructed facade leaves them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/peticion_dispensacion.h"
#include "module_logs.h"
#include "platform/collection.h"
#include "temp_app.h"

namespace requesttest {

class ModuleEnv {
 public:
  ModuleEnv();
  ~ModuleEnv();
  const std::string& Folder() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }

  // Writes Interface.ini beside the module with `text` and points the configuration at it.
  void WriteIni(const std::string& text) const;
  std::string MessageLog() const;

 private:
  testsupport::TempFolder folder_;
  testsupport::ModuleLogs logs_{folder_};
};

using testsupport::ErrorNumbers;

// A request with every field a plain dispensing carries: pharmacy `pharmacy`,
// user U1 (password "s3cr3t"), product 650671, two packs, form R9.
std::shared_ptr<dispensing::CPeticionDispensacion> FilledRequest(const std::string& id,
                                                                 const std::string& pharmacy = "F001");

// The texts a collection holds, in order.
std::vector<std::string> Texts(const std::shared_ptr<platform::Collection>& list);

// Runs xmllint --noout over a text; true when it is well formed.
bool WellFormed(const std::string& text);

std::string Fixture(const std::string& name);  // path of tests/request/fixtures/<name>

}  // namespace requesttest
