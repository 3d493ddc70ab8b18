/*
 * Checks the module's folder and rethrows a refusal only after clearing both logs' options, so a
 * handler reporting it writes nothing there.
 */
#include "common/module_folder.h"

#include "common/log.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/module.h"

namespace common {

std::optional<unsigned> RequireModuleFolderClosed(const std::string& source) {
  try {
    return platform::RequireFolderClosedToOthers(platform::ModuleFolder(), source);
  } catch (const platform::Error&) {
    objLog().SetOptions(0);
    objTrace().SetOptions(0);
    throw;
  }
}

}  // namespace common
