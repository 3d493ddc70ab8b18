/*
 * Finds the user's folders from the environment, falling back on the password database for home.
 * ConfigHome, DataHome and CacheHome differ only in what they pass to BaseFolder, which asks
 * HomeFolder when the variable gives nothing usable. The environment is read at each call, and no
 * folder is created or looked for on disk.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace platform {
namespace {

// An absolute folder without its trailing slashes ("/" stays "/"); empty
// for anything relative or unset.
std::string Absolute(const char* value) {
  if (value == nullptr || value[0] != '/') return {};
  std::string folder = value;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string AccountHome() {
  const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no size.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A missing account is not an error code: the call returns 0 and leaves `found` null.
  if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
  // pw_dir points into `buffer`, so it has to be copied before the function returns.
  return Absolute(found->pw_dir);
}

// `xdg` when absolute, else `underHome` below the home folder.
std::string BaseFolder(const char* xdg, const char* underHome) {
  if (std::string chosen = Absolute(std::getenv(xdg)); !chosen.empty()) return chosen;
  const std::string home = HomeFolder();
  if (home.empty()) return {};
  // A home of "/" is dropped here, giving "/.config" and not "//.config".
  return (home == "/" ? std::string() : home) + underHome;
}

}  // namespace

std::string HomeFolder() {
  if (std::string home = Absolute(std::getenv("HOME")); !home.empty()) return home;
  return AccountHome();
}

std::string ConfigHome() { return BaseFolder("XDG_CONFIG_HOME", "/.config"); }

std::string DataHome() { return BaseFolder("XDG_DATA_HOME", "/.local/share"); }

std::string CacheHome() { return BaseFolder("XDG_CACHE_HOME", "/.cache"); }

}  // namespace platform
