// The user's own folders: home, and the XDG base folders for configuration,
// data and cache. A relative HOME or XDG_* value names nothing anyone can rely on
// (it depends on the working folder), so it is ignored; without a usable
// HOME, the account's home from the password database. Empty when the
// account has no home at all: callers must then refuse rather than fall
// back to a shared folder. Never trailing slashes.
#pragma once

#include <string>

namespace platform {

// $HOME when absolute, else the password database's home for this account.
std::string HomeFolder();
// $XDG_CONFIG_HOME when absolute, else HomeFolder()/.config.
std::string ConfigHome();
// $XDG_DATA_HOME when absolute, else HomeFolder()/.local/share.
std::string DataHome();
// $XDG_CACHE_HOME when absolute, else HomeFolder()/.cache.
std::string CacheHome();

}  // namespace platform
