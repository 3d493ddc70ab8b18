// A fresh module folder per test, with the thread's logs writing into it.
#pragma once

#include <string>
#include <vector>

#include "module_logs.h"
#include "temp_app.h"

namespace configtest {

class ModuleFolder {
 public:
  ModuleFolder();
  ~ModuleFolder();
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(const std::string& name) const { return folder_ / name; }
  std::string Ini() const { return folder_ / "Interface.ini"; }
  std::string Log() const { return folder_ / "Interface.log"; }
  // The message log's lines without their date prefix.
  std::vector<std::string> LogLines() const;

 private:
  testsupport::TempFolder folder_;
  testsupport::ModuleLogs logs_{folder_};
};

using testsupport::ErrorNumbers;
using testsupport::ModeOf;

}  // namespace configtest
