// The thread's common base as a constructed facade leaves it, for tests that
// link the module's classes directly: both logs writing into a folder, the
// error list empty. Header-only: each suite links its own module's copy of
// the common base.
#pragma once

#include <cstdint>
#include <vector>

#include "common/error_item.h"
#include "common/error_list.h"
#include "common/log.h"
#include "temp_app.h"

namespace testsupport {

// Message log and trace on in `folder` (Interface.log, Interface.txt) for the
// life of the object; the thread's error list emptied at the start.
class ModuleLogs {
 public:
  explicit ModuleLogs(const TempFolder& folder) {
    common::objLog().SetFileName(folder / "Interface.log");
    common::objLog().SetHeader("Log envío/recepción mensajes con SOAP ");
    common::objLog().SetOptions(3);
    common::objTrace().SetFileName(folder / "Interface.txt");
    common::objTrace().SetHeader("Log de trazas del ");
    common::objTrace().SetOptions(1);
    common::objError().ResetErrorsCollection();
  }
  ~ModuleLogs() {
    common::objLog().SetOptions(0);
    common::objTrace().SetOptions(0);
  }
  ModuleLogs(const ModuleLogs&) = delete;
  ModuleLogs& operator=(const ModuleLogs&) = delete;
};

// Numbers of the errors registered on the thread so far, in order.
inline std::vector<std::int32_t> ErrorNumbers() {
  std::vector<std::int32_t> numbers;
  for (const platform::Variant& item : *common::objError().Errores())
    numbers.push_back(item.As<common::CErrorItem>()->Number());
  return numbers;
}

}  // namespace testsupport
