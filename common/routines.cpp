/*
 * Path, collection and INI helpers; the INI overload taking a file name builds a ProfileReading
 * and passes it to the other, which does the tracing.
 */
#include "common/routines.h"

#include "common/log.h"
#include "platform/module.h"
#include "platform/profile.h"

namespace common {

std::string AddBackslash(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

void ClearCollection(platform::Collection& collection) {
  while (collection.Count() > 0) collection.Remove(platform::Variant(std::int32_t{1}));
}

std::string GetPrivateProfileStringEx(const std::string& file, std::string_view section, std::string_view key) {
  try {
    // The other overload swallows its own failures, so the catch here mainly serves a file that
    // cannot be read.
    return GetPrivateProfileStringEx(platform::ProfileReading(file), section, key);
  } catch (...) {
    return {};
  }
}

std::string GetPrivateProfileStringEx(const platform::ProfileReading& ini, std::string_view section,
                                      std::string_view key) {
  constexpr const char* kName = "modGlobal.GetPrivateProfileStringEx";
  // Declared outside the try so that a value already read is still returned if tracing it throws.
  std::string value;
  try {
    objTrace().Trace(true, kName);
    value = ini.Get(section, key, {}, 255);
    objTrace().Trace(false, kName, platform::NamesEqual(key, "Password") ? std::string_view() : value);
  } catch (...) {
  }
  return value;
}

std::string BesideModule(std::string_view file) { return AddBackslash(platform::ModuleFolder()) + std::string(file); }

}  // namespace common
