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
};

std::shared_ptr<const FaceMetrics> MeasureFace(std::string_view family, bool bold, bool italic);

}  // namespace pdf
