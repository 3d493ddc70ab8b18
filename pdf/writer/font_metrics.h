// Metrics of an installed face, found by family name and style through
// fontconfig and measured with FreeType in thousandths of the em. A family
// that is not installed resolves to the face fontconfig offers in its place,
// or to built-in metrics when no face is found at all: measuring never fails.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Advance widths by Windows-1252 code, thousandths of the em.
using Widths = std::array<std::int32_t, 256>;

struct FaceMetrics {
  int firstChar = 32;  // lowest and highest code the face has a glyph for
  int lastChar = 255;
  int ascent = 800;  // above the baseline
  int descent = 200;  // below the baseline, positive
  Widths widths{};
  std::string file;  // the face file measured; empty for the built-in metrics
  std::vector<std::string> families;  // the face's family names, as fontconfig reports them
};

std::shared_ptr<const FaceMetrics> MeasureFace(std::string_view family, bool bold, bool italic);

// The name of the face that was measured for a request of `requested`: the
// requested name when the face answers to it, else the face's own (first)
// family name, so a face offered in place of a missing one is never named
// after the missing one. The built-in metrics keep the requested name.
std::string MeasuredFaceName(const FaceMetrics& metrics, std::string_view requested);

// Makes a font file known to this process's font matching (a font installed
// after the process read its font configuration). False when it cannot be read.
bool AddProcessFontFile(const std::string& path);

}  // namespace pdf
