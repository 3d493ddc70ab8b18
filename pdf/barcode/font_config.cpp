#include "pdf/barcode/font_config.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"
#include "platform/user_folders.h"

namespace barcode {
namespace {

namespace fs = std::filesystem;

// Far above the cache of any font folder; a larger file is dropped, not copied.
constexpr std::size_t kMaxCacheFileBytes = std::size_t{64} << 20;

// Serialises the folders' upkeep with the loads and refreshes that write into them.
std::mutex gCacheMutex;

// The cache folders of `config` (nullptr: the current one) that lie in the user's own cache folder.
std::vector<std::string> OwnCacheFolders(FcConfig* config) {
  std::vector<std::string> folders;
  const std::string cache = platform::CacheHome();
  if (cache.empty()) return folders;
  FcStrList* dirs = FcConfigGetCacheDirs(config);
  if (!dirs) return folders;
  while (const FcChar8* dir = FcStrListNext(dirs)) {
    std::string folder = reinterpret_cast<const char*>(dir);
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (folder.rfind(cache + "/", 0) == 0) folders.push_back(folder);
  }
  FcStrListDone(dirs);
  return folders;
}

// fontconfig's own files of a write in progress (another process of the user's).
bool InFlight(std::string_view name) {
  return name.ends_with(".LCK") || name.ends_with(".NEW") || name.find(".TMP-") != std::string_view::npos;
}

enum class Found { Private, ReadableByOthers, WritableByOthers, NotOurs };

Found Examine(const std::string& path) {
  const platform::Ownership owner = platform::OwnershipOf(path);
  if (owner == platform::Ownership::Missing) return Found::Private;
  if (owner != platform::Ownership::OwnFile) return Found::NotOurs;
  std::error_code ec;
  const fs::perms perms = fs::symlink_status(path, ec).permissions();
  if (ec) return Found::NotOurs;
  constexpr fs::perms kOthersWrite = fs::perms::group_write | fs::perms::others_write;
  constexpr fs::perms kOthersRead = fs::perms::group_read | fs::perms::others_read;
  if ((perms & kOthersWrite) != fs::perms::none) return Found::WritableByOthers;
  if ((perms & kOthersRead) != fs::perms::none) return Found::ReadableByOthers;
  return Found::Private;
}

// The same content under the same name in a new file that only the user can
// open: a handle on the old one reaches nothing fontconfig reads.
void ReplaceByOwnerOnlyCopy(const std::string& path) {
  try {
    platform::WriteFileAtomically(path, platform::ReadOwnFile(path, kMaxCacheFileBytes), 0600);
  } catch (const platform::Error&) {
    platform::RemoveQuietly(path);  // a cache is rebuilt by whoever needs it next
  }
}

// Before fontconfig writes: each folder exists and is the user's alone, and
// nothing in it that someone else could have written is left for it to read.
void PrepareCacheFolders(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    try {
      platform::MkDirsOwnerOnly(folder);
      if (platform::MakeOwnerOnly(folder) == platform::OwnerOnly::Refused) continue;  // not the user's: left alone
      for (const std::string& name : platform::FolderEntries(folder)) {
        const std::string path = folder + "/" + name;
        const Found found = Examine(path);
        if (found == Found::WritableByOthers || found == Found::NotOurs) platform::RemoveQuietly(path);
        else if (found == Found::ReadableByOthers) ReplaceByOwnerOnlyCopy(path);
      }
    } catch (const platform::Error&) {
      // A folder that cannot be made: fontconfig finds no cache folder to write and writes none.
    }
  }
}

// After fontconfig wrote: its new files, made in a folder that was already
// the user's alone, are given their owner-only copies.
void KeepCacheFilesOwnerOnly(const std::vector<std::string>& folders) {
  for (const std::string& folder : folders) {
    if (platform::MakeOwnerOnly(folder) == platform::OwnerOnly::Refused) continue;
    std::vector<std::string> names;
    try {
      names = platform::FolderEntries(folder);
    } catch (const platform::Error&) {
      continue;
    }
    for (const std::string& name : names) {
      const std::string path = folder + "/" + name;
      if (InFlight(name)) continue;
      const Found found = Examine(path);
      if (found == Found::ReadableByOthers || found == Found::WritableByOthers) ReplaceByOwnerOnlyCopy(path);
    }
  }
}

}  // namespace

void LoadFontConfig() {
  static std::once_flag once;
  std::call_once(once, [] {
    std::lock_guard lock(gCacheMutex);
    // The configuration alone (no font folder scanned, nothing written) names the cache folders.
    std::vector<std::string> folders;
    if (FcConfig* probe = FcInitLoadConfig()) {
      folders = OwnCacheFolders(probe);
      FcConfigDestroy(probe);
    }
    PrepareCacheFolders(folders);  // before fontconfig's first load writes into them
    FcInit();
    KeepCacheFilesOwnerOnly(folders);
  });
}

void RefreshFontFolderCache(const std::string& folder) {
  LoadFontConfig();
  std::lock_guard lock(gCacheMutex);
  const std::vector<std::string> folders = OwnCacheFolders(nullptr);
  PrepareCacheFolders(folders);
  if (FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(folder.c_str()), FcTrue, nullptr))
    FcDirCacheUnload(cache);
  KeepCacheFilesOwnerOnly(folders);
}

}  // namespace barcode
