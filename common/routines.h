// Small routines both modules share: paths, collections and INI values.
#pragma once

#include <string>
#include <string_view>

#include "platform/collection.h"
#include "platform/profile.h"

namespace common {

// The path with exactly one trailing "/" (kept or added); "" gives "/".
std::string AddBackslash(std::string path);

// Empties the collection, first item first. Failures reach the caller.
void ClearCollection(platform::Collection& collection);

// One INI value as the profile functions read it (255-character buffer, empty
// default), traced in and out; the value of key `Password` is never traced.
std::string GetPrivateProfileStringEx(const std::string& file, std::string_view section, std::string_view key);
// The same from a file read once for many keys.
std::string GetPrivateProfileStringEx(const platform::ProfileReading& ini, std::string_view section,
                                      std::string_view key);

// `<module folder>/<file>`.
std::string BesideModule(std::string_view file);

}  // namespace common
