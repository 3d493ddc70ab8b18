/*
 * Works out the folder of the file holding this code, which a mutex-guarded override can replace
 * at run time, and formats the module's version.
 */
#include "platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>

namespace platform {
namespace {

std::mutex overrideMutex;
// Hands out a reference, so callers hold overrideMutex while they use it.
std::string& OverriddenFolder() {
  static std::string folder;
  return folder;
}

// Any symbol of this module will do: dladdr names the file that holds it.
void Anchor() {}

std::string FileOfThisCode() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&Anchor), &info) && info.dli_fname && *info.dli_fname) {
    std::error_code ec;
    // Follows symbolic links: a linked module reports the folder of its real file.
    auto path = std::filesystem::canonical(info.dli_fname, ec);
    if (!ec) return path.string();
  }
  std::error_code ec;
  return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

}  // namespace

std::string ModuleFolder() {
  {
    std::lock_guard lock(overrideMutex);
    // Checked before the cached folder on each call, so an override works even late; an empty one
    // restores the real folder.
    if (!OverriddenFolder().empty()) return OverriddenFolder();
  }
  static const std::string folder = std::filesystem::path(FileOfThisCode()).parent_path().string();
  return folder;
}

// "/tmp/x//" is stored as "/tmp/x", while "/" stays.
void OverrideModuleFolder(std::string folder) {
  std::lock_guard lock(overrideMutex);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  OverriddenFolder() = std::move(folder);
}

std::string VersionText() {
  const ModuleInfo& info = CurrentModule();
  return std::to_string(info.major) + "." + std::to_string(info.minor);
}

}  // namespace platform
