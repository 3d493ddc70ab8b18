// Where the sheet draws a request's slot: points from the page's top-left
// corner, y growing downward, for a slot at offset 0 (a slot at place s of
// its page lies kHeight × s lower). The drawing and the check that a symbol
// reads where it is drawn both take their places from here.
#pragma once

#include <array>
#include <cstdint>

namespace pdf::sheet::slot {

inline constexpr std::int16_t kHeight = 180;
inline constexpr int kPerPage = 4;

// Four empty bordered boxes in a row.
inline constexpr std::int16_t kBoxRowTop = 80;
inline constexpr std::int16_t kBoxWidth = 120;
inline constexpr std::int16_t kBoxHeight = 90;
inline constexpr std::array<std::int16_t, 4> kBoxLefts{25, 160, 295, 430};

// The PDF417 rows: row k (from 1) is a text box at kSymbolTop + kRowPitch × k.
inline constexpr std::int16_t kSymbolTop = 170;
inline constexpr std::int16_t kRowPitch = 2;
inline constexpr std::int16_t kSymbolLeft = 300;
inline constexpr std::int16_t kSymbolBoxWidth = 200;
inline constexpr std::int16_t kSymbolFontSize = 8;

// The rule that closes the slot.
inline constexpr std::int16_t kRuleY = 240;
inline constexpr std::int16_t kRuleLeft = 20;
inline constexpr std::int16_t kRuleRight = 560;

// The identifier's Code 128: one line per module, bars black and spaces
// white, then a white quiet zone of kQuietZone lines. The header's TIS is
// drawn the same way.
inline constexpr std::int16_t kIdentifierBarsLeft = 50;
inline constexpr std::int16_t kIdentifierBarsTop = 203;
inline constexpr std::int16_t kBarHeight = 23;
inline constexpr std::int16_t kQuietZone = 10;

// Every rule, box border and bar line is one point wide; a bar pattern's
// lines stand one line width apart, so its modules abut.
inline constexpr std::int16_t kLineWidth = 1;

}  // namespace pdf::sheet::slot
