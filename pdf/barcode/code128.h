// Code 128 (ISO/IEC 15417): text to the symbol's module-width string.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace barcode {

// Code sets, numbered as the published enumeration numbers them. Any other
// number is taken as code set B.
enum class Code128Set : int { A = 1, B = 2, C = 3 };

// Symbol values with a meaning of their own.
inline constexpr int kCode128SwitchToC = 99;   // "Code C" in code sets A and B
inline constexpr int kCode128SwitchToB = 100;  // "Code B" in code sets A and C
inline constexpr int kCode128StartA = 103;
inline constexpr int kCode128Stop = 106;

// Bar and space widths of the 107 symbol characters, by value, bar first: six
// widths over 11 modules, seven over 13 for the stop symbol.
extern const std::array<std::string_view, 107> kCode128Patterns;

// The symbol characters the encoder reads. The published encoder lets callers
// replace its table; everything else uses the standard one.
class Code128Table {
 public:
  virtual ~Code128Table() = default;
  // The value of the first entry among values 0..`last` whose character is `c`; -1 when none.
  virtual int FindCharacter(char c, int last) const = 0;
  // The pattern of the symbol character of value `value`.
  virtual std::string Pattern(int value) const = 0;
};

const Code128Table& StandardCode128Table();

// The symbol values of `text` (Windows-1252): start, data, check and stop.
// A character without a value in the set is left out; in code set C whatever is
// not a pair of digits goes out in code set B after a switch. Error 6 (overflow) when a
// data value times its position exceeds 32767 (texts of about 320 symbols).
std::vector<int> Code128Values(std::string_view text, Code128Set set = Code128Set::B,
                               const Code128Table& table = StandardCode128Table());

// The module-width string: one digit 1-4 per bar and space, bar first, without
// quiet zones.
std::string Code128Modules(std::string_view text, Code128Set set = Code128Set::B,
                           const Code128Table& table = StandardCode128Table());

}  // namespace barcode
