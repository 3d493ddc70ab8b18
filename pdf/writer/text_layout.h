// The layout of wrapped text on a table of widths: words, the split of words
// wider than a box, greedy line breaking. Texts here are Windows-1252 bytes;
// widths are 16-bit points, rounded at every character as the layout has
// always measured them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer/font_metrics.h"

namespace pdf {

// Runs of blanks collapsed to one; only character 32 separates words.
std::string CollapseBlanks(std::string_view text);

// The words of a collapsed text, split at blanks: an empty text has none, a
// leading or trailing blank gives an empty first or last word.
std::vector<std::string_view> SplitWords(std::string_view collapsed);

// Words first to last joined by single blanks.
std::string JoinWords(const std::vector<std::string_view>& words, std::size_t first, std::size_t last);

// Width in points: for every character the width at `fontSize` is added and
// rounded half to even, and `extra` is added after every blank. Error 9 for a
// character of code 0, error 6 past the 16-bit range.
std::int16_t TextWidth(std::string_view text, const Widths& widths, std::int16_t fontSize, double extra);

// The text with blanks collapsed and every word wider than `width` broken into
// words, each the longest start of the rest that fits. A single character too
// wide for the box stands as a word of its own, so the split always ends.
// Error 5 for a negative width when the text has words.
std::string SplitWideWords(std::string_view text, const Widths& widths, std::int16_t fontSize,
                           std::int16_t width);

// Lines as word ranges: each line takes words while their width (no extra)
// stays within `width`, and always at least one word.
struct LineRange {
  std::size_t first;
  std::size_t last;
};
std::vector<LineRange> BreakLines(const std::vector<std::string_view>& words, const Widths& widths,
                                  std::int16_t fontSize, std::int16_t width);
// The number of those lines, without keeping them.
std::size_t CountBrokenLines(const std::vector<std::string_view>& words, const Widths& widths, std::int16_t fontSize,
                             std::int16_t width);

}  // namespace pdf
