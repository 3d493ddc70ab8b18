#include "pdf/sheet/barcode_font.h"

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

}  // namespace

void PrepareBarcodeFont() {
  const std::string fileName(barcode::kBarcodeFontFileName);
  barcode::tqInstalarFuente installer;  // raises when there is no fonts folder
  const std::string installed = installer.FontsFolder() + "/" + fileName;
  if (!platform::ListedFile(installed)) {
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
