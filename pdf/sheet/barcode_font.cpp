#include "pdf/sheet/barcode_font.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "pdf/barcode/barcode_font.h"
#include "pdf/barcode/font_installer.h"
#include "pdf/writer/font_metrics.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/module.h"

namespace pdf::sheet {
namespace {

constexpr const char* kSource = "Interface";

bool ProcessKnowsBarcodeFont() {
  const std::string family(barcode::kBarcodeFontFamily);
  auto metrics = MeasureFace(family, false, false);
  return !metrics->file.empty() && MeasuredFaceName(*metrics, family) == family;
}

// A file of our name may be anything: left by an aborted copy, another
// program's font, an empty file. Only our own bytes count as installed.
bool InstalledFileIsOurs(const std::string& installed) {
  const auto ours = barcode::BarcodeFontFile();
  if (!platform::ListedFile(installed) || platform::RegularFileSize(installed) != std::int64_t(ours.size()))
    return false;
  try {
    const std::string bytes = platform::ReadRegularFile(installed, ours.size());
    return std::equal(bytes.begin(), bytes.end(), ours.begin(), ours.end(),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
  } catch (const platform::Error&) {
    return false;  // unreadable: installed afresh
  }
}

}  // namespace

void PrepareBarcodeFont() {
  const std::string fileName(barcode::kBarcodeFontFileName);
  barcode::tqInstalarFuente installer;  // raises when there is no fonts folder
  const std::string installed = installer.FontsFolder() + "/" + fileName;
  if (!InstalledFileIsOurs(installed)) {
    const auto fontFile = barcode::BarcodeFontFile();
    const std::string moduleFolder = platform::ModuleFolder();
    platform::WriteFileAtomically(moduleFolder + "/" + fileName,
                                  {reinterpret_cast<const char*>(fontFile.data()), fontFile.size()}, 0644);
    installer.SetFicheroTTF(fileName);
    installer.SetPathTTF(moduleFolder);
    installer.Instalar();
  }
  if (ProcessKnowsBarcodeFont()) return;
  // Installed earlier, by another process, after this one read its font
  // configuration: the face is added to this process, or the sheet would be
  // measured and named on whatever face stands in for it.
  if (!AddProcessFontFile(installed) || !ProcessKnowsBarcodeFont())
    platform::Raise(barcode::kErrAddFont, kSource, "Error ejecutando AddFontResource.");
}

}  // namespace pdf::sheet
