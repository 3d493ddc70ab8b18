#include "pdf/barcode/font_installer.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace barcode {
namespace {

constexpr const char* kSource = "tqInstalarFuente";

std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Closes a descriptor on every way out.
struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

void MakeFolder(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) platform::RaiseErrno(ec.value(), kSource, true);
}

// The copy appears whole or not at all: written under a temporary name, then renamed.
void CopyReplacing(const std::string& from, const std::string& to) {
  FileDescriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) platform::RaiseErrno(errno, kSource);

  std::string temporary = to + ".XXXXXX";
  FileDescriptor out{::mkostemp(temporary.data(), O_CLOEXEC)};
  if (out.fd < 0) platform::RaiseErrno(errno, kSource);
  auto fail = [&](int err) {
    ::unlink(temporary.c_str());
    platform::RaiseErrno(err, kSource);
  };

  std::vector<char> buffer(64 * 1024);
  for (;;) {
    ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) fail(errno);
    if (got == 0) break;
    for (ssize_t done = 0; done < got;) {
      ssize_t put = ::write(out.fd, buffer.data() + done, static_cast<std::size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put < 0) fail(errno);
      done += put;
    }
  }
  // Fonts are read by every program of the user.
  if (::fchmod(out.fd, 0644) != 0 || ::fsync(out.fd) != 0) fail(errno);
  if (::close(out.fd) != 0) {
    out.fd = -1;
    fail(errno);
  }
  out.fd = -1;
  if (::rename(temporary.c_str(), to.c_str()) != 0) fail(errno);
}

}  // namespace

std::string UserFontsFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); IsAbsolute(data))
    return WithoutTrailingSlashes(data) + "/fonts";
  if (const char* home = std::getenv("HOME"); IsAbsolute(home))
    return WithoutTrailingSlashes(home) + "/.local/share/fonts";
  return {};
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
    platform::Raise(52, kSource);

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
  // be written only makes them scan the folder themselves.
  if (FcCache* cache = FcDirCacheRead(reinterpret_cast<const FcChar8*>(fontsFolder_.c_str()), FcTrue, nullptr))
    FcDirCacheUnload(cache);
}

}  // namespace barcode
