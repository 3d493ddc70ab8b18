// The registry of ProgIDs: an INI file whose section [ProgID] maps each
// "Library.Class" to the path of the module that creates it.
//
// Its place: $VELMORA_REGISTRY when set, else $XDG_CONFIG_HOME/velmora/registry.ini
// (default ~/.config/velmora/registry.ini; without HOME, the account's home
// from the password database). Never a shared folder: without any home,
// RegistryFile() is empty and creating or registering raises 429.
#pragma once

#include <string>
#include <vector>

namespace platform {

std::string RegistryFile();

// Loads the module and records every class it publishes under its title.
// Returns the ProgIDs written. Raises 48 when the module cannot be loaded.
std::vector<std::string> RegisterModule(const std::string& modulePath);

// Removes every ProgID that points at this module.
std::vector<std::string> UnregisterModule(const std::string& modulePath);

// The module path recorded for a ProgID, empty when unknown.
std::string LookUpProgId(const std::string& progId);

// The address of `symbol` in the module at `path`, loaded as CreateObject
// loads it and never unloaded; null when either is missing.
void* ModuleSymbol(const std::string& path, const char* symbol);

}  // namespace platform
