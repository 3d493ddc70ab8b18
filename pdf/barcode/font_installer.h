// Installs a font file for the user: copied into the user's fonts folder, made
// known to this process at once and to other programs through the font cache.
#pragma once

#include <cstdint>
#include <string>

#include "platform/automation.h"
#include "platform/error.h"

namespace barcode {

// Numbers of the installer's errors.
inline constexpr std::int32_t kErrNoFontsFolder = platform::kAutomationErrorBase + 1;
inline constexpr std::int32_t kErrNoFontFileName = platform::kAutomationErrorBase + 3;
inline constexpr std::int32_t kErrNoFontPath = platform::kAutomationErrorBase + 4;
inline constexpr std::int32_t kErrFontFileMissing = platform::kAutomationErrorBase + 5;
inline constexpr std::int32_t kErrAddFont = platform::kAutomationErrorBase + 6;

// platform::DataHome()/fonts: "$XDG_DATA_HOME/fonts", else
// "~/.local/share/fonts" (relative values ignored, the password database's
// home without HOME); "" when the account has no home at all.
std::string UserFontsFolder();

// Library-internal: no ProgID. Raises kErrNoFontsFolder when the fonts folder
// cannot be determined.
class tqInstalarFuente : public platform::Object {
 public:
  tqInstalarFuente();
  const platform::ClassInfo& Class() const override;

  // Both are stored trimmed; PathTTF ends with "/".
  void SetFicheroTTF(std::string value);
  void SetPathTTF(std::string value);

  // Copies PathTTF + FicheroTTF into the fonts folder, replacing a file of that
  // name, adds it to this process's fonts and refreshes the folder's font cache.
  void Instalar();

  const std::string& FicheroTTF() const { return file_; }
  const std::string& PathTTF() const { return folder_; }
  const std::string& FontsFolder() const { return fontsFolder_; }

 private:
  std::string file_;
  std::string folder_;
  std::string fontsFolder_;
};

}  // namespace barcode
