#include "platform/pump_bridge.h"

#include <map>
#include <memory>
#include <string>

#include "platform/registry.h"

namespace platform {
namespace {

using Entry = void (*)(void (*)(void*), void*);

void RunPump(void* pump) { (*static_cast<MessagePump*>(pump))(); }

// The pumps handed to each module by this thread, kept alive while installed.
thread_local std::map<std::string, std::unique_ptr<MessagePump>> tInstalled;

}  // namespace

bool InstallModuleMessagePump(std::string_view progId, MessagePump pump) {
  const std::string path = LookUpProgId(std::string(progId));
  if (path.empty()) return false;
  // The same file as CreateObject loads, so the same module.
  auto entry = reinterpret_cast<Entry>(ModuleSymbol(path, kMessagePumpEntryPoint));
  if (!entry) return false;
  if (!pump) {
    entry(nullptr, nullptr);
    tInstalled.erase(path);
    return true;
  }
  auto kept = std::make_unique<MessagePump>(std::move(pump));
  entry(&RunPump, kept.get());
  tInstalled[path] = std::move(kept);
  return true;
}

}  // namespace platform
