// A fresh module folder per test, with the logs on and the thread's error
// list, namespace text and configuration set as a constructed facade leaves them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
};

// Numbers of the errors registered on the thread so far.
std::vector<std::int32_t> ErrorNumbers();

// Runs xmllint --noout over a text; true when it is well formed.
bool WellFormed(const std::string& text);

std::string Fixture(const std::string& name);  // path of tests/request/fixtures/<name>

}  // namespace requesttest
