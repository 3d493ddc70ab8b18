// The module's own folder, where each module writes its logs, settings and
// exchanges, is used only when no one else can write it.
#pragma once

#include <optional>
#include <string>

namespace common {

// platform::RequireFolderClosedToOthers on the module's folder: one of this
// user's found open is closed, and its mode as found is returned for the
// caller's log line; one that stays open raises 70 from `source`, having
// turned the thread's message and trace logs off, since they too would be
// written there.
std::optional<unsigned> RequireModuleFolderClosed(const std::string& source);

}  // namespace common
