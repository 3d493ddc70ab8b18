// The registry of ProgIDs: an INI file whose section [ProgID] maps each
// "Library.Class" to the path of the module that creates it.
//
// Its place: $VELMORA_REGISTRY when set, else ConfigHome()/velmora/registry.ini
// (default ~/.config/velmora/registry.ini; a relative HOME or XDG_CONFIG_HOME
// is ignored, and without HOME the account's home from the password database
// is used). Never a shared folder: without any home, RegistryFile() is empty
// and creating or registering raises 429.
//
// The registry decides which library a process loads, so it is read only
// when it is a regular file (no link) owned by this user or root that no one
// else can write, in a folder of this user or root that no one else can
// write; otherwise creating or registering raises 429 saying why. Folders
// made for it are 0700 whatever the umask.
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

// The module path recorded for a ProgID; empty when unknown or when the
// registry cannot be trusted. Never raises.
std::string LookUpProgId(const std::string& progId);

// The address of `symbol` in the module at `path`, loaded as CreateObject
// loads it and never unloaded; null when either is missing.
void* ModuleSymbol(const std::string& path, const char* symbol);

}  // namespace platform
