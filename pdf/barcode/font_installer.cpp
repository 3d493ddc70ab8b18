#include "pdf/barcode/font_installer.h"

#include <fontconfig/fontconfig.h>

#include <cstdlib>
#include <filesystem>

#include "pdf/barcode/font_config.h"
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

// The copy appears whole or not at all, the user's alone like the folder
// that holds it: the user's programs are all that read it.
void CopyReplacing(const std::string& from, const std::string& to) {
  try {
    platform::FileCopy(from, to, 0600);
  } catch (platform::Error& e) {
    e.Source = kSource;
    throw;
  }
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

  LoadFontConfig();
  if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(installed.c_str())))
    platform::Raise(kErrAddFont, kSource, "Error ejecutando AddFontResource.");

  // Other programs find the font through the folder's cache; a cache that cannot
  // be written only makes them scan the folder themselves.
  RefreshFontFolderCache(fontsFolder_);
}

}  // namespace barcode
