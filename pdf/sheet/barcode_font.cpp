#include "pdf/sheet/barcode_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "pdf/barcode/barcode_font.h"
#include "pdf/barcode/font_installer.h"
#include "pdf/writer/font_metrics.h"
#include "platform/error.h"
#include "platform/module.h"

namespace pdf::sheet {
namespace {

constexpr const char* kSource = "Interface";

// The existence test of a directory listing: hidden (other-execute) and
// system (group-execute) files are not seen.
bool ListedFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & (S_IXOTH | S_IXGRP));
}

void WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) platform::RaiseErrno(errno, kSource, errno == ENOENT);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) {
      const int error = errno;
      ::close(fd);
      platform::RaiseErrno(error, kSource);
    }
    done += static_cast<std::size_t>(put);
  }
  if (::close(fd) != 0) platform::RaiseErrno(errno, kSource);
}

bool ProcessKnowsBarcodeFont() {
  const std::string family(barcode::kBarcodeFontFamily);
  auto metrics = MeasureFace(family, false, false);
  return !metrics->file.empty() && MeasuredFaceName(*metrics, family) == family;
}

}  // namespace

void PrepareBarcodeFont() {
  const auto fontFile = barcode::BarcodeFontFile();
  const std::string fileName(barcode::kBarcodeFontFileName);
  {
    barcode::tqInstalarFuente installer;  // raises when there is no fonts folder
    const std::string fontsFolder = barcode::UserFontsFolder();
    if (fontsFolder.empty())
      platform::Raise(barcode::kErrNoFontsFolder, kSource,
                      "No se ha podido determinar el directorio de fuentes del sistema.");
    if (!ListedFile(fontsFolder + "/" + fileName)) {
      const std::string moduleFolder = platform::ModuleFolder();
      WriteWholeFile(moduleFolder + "/" + fileName, fontFile);
      installer.SetFicheroTTF(fileName);
      installer.SetPathTTF(moduleFolder);
      installer.Instalar();
    }
  }
  if (ProcessKnowsBarcodeFont()) return;
  // Installed earlier, by another process, after this one read its font
  // configuration: the face is added to this process, or the sheet would be
  // measured and named on whatever face stands in for it.
  const std::string installed = barcode::UserFontsFolder() + "/" + fileName;
  if (!AddProcessFontFile(installed) || !ProcessKnowsBarcodeFont())
    platform::Raise(barcode::kErrAddFont, kSource, "Error ejecutando AddFontResource.");
}

}  // namespace pdf::sheet
