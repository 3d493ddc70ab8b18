#include "pdf/barcode/font_installer.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"
#include "platform/user_folders.h"

namespace barcode {
namespace {

constexpr const char* kSource = "tqInstalarFuente";

std::string Trim(std::string_view s) { return std::string(platform::text::Trim(s, " ")); }

// Every folder made on the way is the user's alone, whatever the umask: a
// folder others may write would let them swap the fonts the user's programs load.
void MakeFolder(const std::string& folder) {
  try {
    platform::MkDirsOwnerOnly(folder);
  } catch (platform::Error& e) {
    e.Source = kSource;
    throw;
  }
}

// The copy appears whole or not at all; fonts are read by every program of the user.
void CopyReplacing(const std::string& from, const std::string& to) {
  try {
    platform::FileCopy(from, to, 0644);
  } catch (platform::Error& e) {
    e.Source = kSource;
    throw;
  }
}

// The cache folders fontconfig may write that lie in the user's own cache
// folder (the system's, such as /var/cache/fontconfig, are not ours to make).
void MakeOwnCacheFolders() {
  const std::string cache = platform::CacheHome();
  if (cache.empty()) return;
  FcStrList* dirs = FcConfigGetCacheDirs(nullptr);
  if (!dirs) return;
  while (const FcChar8* dir = FcStrListNext(dirs)) {
    const std::string folder = reinterpret_cast<const char*>(dir);
    if (folder.rfind(cache + "/", 0) != 0) continue;
    try {
      platform::MkDirsOwnerOnly(folder);
    } catch (const platform::Error&) {
      // Left to fontconfig as before: the font is installed whether or not a cache is written.
    }
  }
  FcStrListDone(dirs);
}

}  // namespace

std::string UserFontsFolder() {
  const std::string data = platform::DataHome();
  return data.empty() ? std::string() : data + "/fonts";
}

tqInstalarFuente::tqInstalarFuente() : fontsFolder_(UserFontsFolder()) {
  if (fontsFolder_.empty())
    platform::Raise(kErrNoFontsFolder, kSource, "No se ha podido determinar el directorio de fuentes del sistema.");
}

const platform::ClassInfo& tqInstalarFuente::Class() const {
  static const auto info = platform::ClassInfo::Of<tqInstalarFuente>("tqInstalarFuente")
                               .Put("FicheroTTF", &tqInstalarFuente::SetFicheroTTF)
                               .Put("PathTTF", &tqInstalarFuente::SetPathTTF)
                               .Method("Instalar", &tqInstalarFuente::Instalar);
  return info;
}

void tqInstalarFuente::SetFicheroTTF(std::string value) { file_ = Trim(value); }

void tqInstalarFuente::SetPathTTF(std::string value) {
  folder_ = Trim(value);
  // An empty path stays empty, so that Instalar reports it rather than look in "/".
  if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
}

void tqInstalarFuente::Instalar() {
  if (file_.empty())
    platform::Raise(kErrNoFontFileName, kSource, "No se ha introducido el nombre del fichero que contiene la fuente.");
  if (folder_.empty())
    platform::Raise(kErrNoFontPath, kSource, "No se ha introducido el path del fichero que contiene la fuente.");
  // The name is a name, not a path: it must not lead the copy out of the fonts folder.
  if (file_.find('/') != std::string::npos || file_ == "." || file_ == "..")
    platform::Raise(platform::err::kBadFileNameOrNumber, kSource);

  const std::string source = folder_ + file_;
  std::error_code ec;
  if (!std::filesystem::exists(source, ec))
    platform::Raise(kErrFontFileMissing, kSource, "No se ha podido encontrar el fichero " + source + ".");

  MakeFolder(fontsFolder_);
  const std::string installed = fontsFolder_ + "/" + file_;
  CopyReplacing(source, installed);

  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(installed.c_str())))
    platform::Raise(kErrAddFont, kSource, "Error ejecutando AddFontResource.");

  // Other programs find the font through the folder's cache; a cache that cannot
  // be written only makes them scan the folder themselves. fontconfig writes its
  // cache files as the umask leaves them (0666 under umask 000), and a cache
  // others can write names the fonts the user's programs load: the user's own
  // cache folders are made owner-only first, so no one else reaches those files.
  MakeOwnCacheFolders();
  if (FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(fontsFolder_.c_str()), FcTrue, nullptr))
    FcDirCacheUnload(cache);
}

}  // namespace barcode
