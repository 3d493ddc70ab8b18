/*
 * Finds the face fontconfig offers for a family and style, measures it with FreeType and keeps the
 * result for the life of the process. MeasureFace asks fontconfig on each call and only then looks
 * in the cache, which is keyed by file and face index, so family names that resolve to one face
 * share one measurement. When no face is found or it cannot be measured, fixed built-in metrics
 * are returned and not cached, so a later call tries again. One mutex covers the matching, the
 * cache and the adding of font files.
 */
#include "pdf/writer/font_metrics.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <mutex>
#include <utility>

#include "pdf/barcode/font_config.h"
#include "pdf/writer/encoding.h"
#include "platform/text.h"

namespace pdf {
namespace {

std::mutex gMutex;
// Measured faces by file and index; a face file does not change under us.
std::map<std::pair<std::string, int>, std::shared_ptr<const FaceMetrics>> gCache;

// Font units scaled to an em of 1000, halves away from zero: 1229 of 2048 gives 600. unitsPerEm
// must not be zero; Measure checks it first.
int Thousandths(long units, long unitsPerEm) {
  return static_cast<int>(std::lround(static_cast<double>(units) * 1000.0 / static_cast<double>(unitsPerEm)));
}

// Built once and shared: width 500 for codes 32 to 255, 0 below.
std::shared_ptr<const FaceMetrics> BuiltIn() {
  static const auto metrics = [] {
    auto m = std::make_shared<FaceMetrics>();
    for (int c = m->firstChar; c <= m->lastChar; ++c) m->widths[c] = 500;
    return m;
  }();
  return metrics;
}

// The file and face index fontconfig offers for the family and style.
bool Match(std::string_view family, bool bold, bool italic, std::string& file, int& index,
           std::vector<std::string>& families) {
  barcode::LoadFontConfig();
  FcPattern* pattern = FcPatternCreate();
  if (!pattern) return false;
  std::string name(family);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  // Both substitutions must precede FcFontMatch: they apply the configured aliases and fill in the
  // properties the request left open.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch && name; ++i)
      families.emplace_back(reinterpret_cast<const char*>(name));
  }
  FcPatternDestroy(match);
  return found;
}

std::shared_ptr<FaceMetrics> Measure(const std::string& file, int index) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return nullptr;
  FT_Face face = nullptr;
  std::shared_ptr<FaceMetrics> m;
  // A face without an em size, such as a bitmap-only one, has nothing to scale by and yields
  // nullptr.
  if (FT_New_Face(library, file.c_str(), index, &face) == 0 && face->units_per_EM > 0) {
    m = std::make_shared<FaceMetrics>();
    m->file = file;
    const long em = face->units_per_EM;
    // The extent the platform reports for a face: the OS/2 clipping values
    // where the face has them.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Version 0xFFFF is how FreeType marks a face without an OS/2 table.
    if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
      m->ascent = Thousandths(os2->usWinAscent, em);
      m->descent = Thousandths(os2->usWinDescent, em);
    } else {
      m->ascent = Thousandths(face->ascender, em);
      // FreeType gives the descender as a negative number below the baseline; FaceMetrics keeps it
      // positive.
      m->descent = Thousandths(-face->descender, em);
    }
    if (face->charmap == nullptr) FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    int first = 0, last = 0;
    for (int code = 1; code <= 255; ++code) {
      FT_UInt glyph = FT_Get_Char_Index(face, AnsiToUnicode(static_cast<unsigned char>(code)));
      // A symbol face maps its codes into the private area.
      if (glyph == 0 && face->charmap && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        glyph = FT_Get_Char_Index(face, 0xF000 + code);
      FT_Fixed advance = 0;
      // A code without a glyph takes the width of glyph 0, the missing-glyph shape, but does not
      // count towards firstChar and lastChar.
      FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
      m->widths[code] = Thousandths(advance, em);
      if (glyph != 0) {
        if (first == 0) first = code;
        last = code;
      }
    }
    // With no glyph at all the default range 32 to 255 stays.
    if (first != 0) {
      m->firstChar = first;
      m->lastChar = last;
    }
  }
  if (face) FT_Done_Face(face);
  FT_Done_FreeType(library);
  return m;
}

}  // namespace

std::shared_ptr<const FaceMetrics> MeasureFace(std::string_view family, bool bold, bool italic) {
  std::lock_guard lock(gMutex);
  std::string file;
  int index = 0;
  std::vector<std::string> families;
  if (!Match(family, bold, italic, file, index, families)) return BuiltIn();
  auto key = std::make_pair(file, index);
  if (auto it = gCache.find(key); it != gCache.end()) return it->second;
  auto metrics = Measure(file, index);
  if (!metrics) return BuiltIn();
  // Set before the object is shared, since readers outside the lock see it as const.
  metrics->families = std::move(families);
  gCache.emplace(std::move(key), metrics);
  return metrics;
}

std::string MeasuredFaceName(const FaceMetrics& metrics, std::string_view requested) {
  if (metrics.families.empty()) return std::string(requested);
  // Family names match as fontconfig matches them: blanks and letter case aside.
  auto folded = [](std::string_view name) {
    std::string out;
    for (char c : name)
      if (c != ' ') out.push_back(platform::text::FoldAscii(c));
    return out;
  };
  for (const std::string& name : metrics.families)
    if (folded(name) == folded(requested)) return std::string(requested);
  return metrics.families.front();
}

// No cache entry needs clearing: the next MeasureFace matches anew and may arrive at the added
// file.
bool AddProcessFontFile(const std::string& path) {
  barcode::LoadFontConfig();
  std::lock_guard lock(gMutex);
  return FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue;
}

}  // namespace pdf
