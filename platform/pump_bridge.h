// A host's message pump, installed inside a loaded module. Each module keeps
// its own copy of the platform's hooks, so a host that wants its windows kept
// alive while a module waits hands its pump to that module through the
// module's exported entry point.
#pragma once

#include <string_view>

#include "platform/hooks.h"
#include "platform/module.h"

namespace platform {

inline constexpr const char* kMessagePumpEntryPoint = "VelmoraSetMessagePump";

// Host side: makes `pump` the calling thread's message pump inside the module
// that serves `progId` (an empty function removes it). False when the ProgID
// is unknown or its module has no such entry point.
bool InstallModuleMessagePump(std::string_view progId, MessagePump pump);

}  // namespace platform

// In a module's module.cpp, beside VELMORA_MODULE: the entry point above.
#define VELMORA_MESSAGE_PUMP_ENTRY()                                                                   \
  VELMORA_EXPORT void VelmoraSetMessagePump(void (*pump)(void*), void* context) {                      \
    platform::SetMessagePump(pump ? platform::MessagePump([pump, context] { pump(context); })          \
                                  : platform::MessagePump());                                          \
  }
