// The steps of the PDF417 encoder, one per file, and its fixed tables.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace barcode::pdf417 {

inline constexpr int kModulus = 929;  // codewords are numbers 0-928, arithmetic is over GF(929)
inline constexpr int kMaxCodewords = 928;

// Mode latches; a block's mode is the latch that opens it.
inline constexpr int kText = 900;
inline constexpr int kByte = 901;
inline constexpr int kNumeric = 902;
inline constexpr int kShiftToByte = 913;  // one byte inside text compaction
inline constexpr int kByteSix = 924;      // byte compaction of a multiple of six bytes
inline constexpr int kPadding = 900;

// --- blocks (pdf417_blocks.cpp) ------------------------------------------------

struct Block {
  int mode;   // kText, kByte or kNumeric
  int count;  // characters
};

// The text cut into runs of one mode, after the passes that fold short runs
// into their neighbours.
std::vector<Block> SplitIntoBlocks(std::string_view text);

// --- compaction (pdf417_compaction.cpp) ----------------------------------------

// Text sub-modes, as bits so that a character's sub-modes form a mask.
inline constexpr int kUpper = 1;
inline constexpr int kLower = 2;
inline constexpr int kMixed = 4;
inline constexpr int kPunctuation = 8;

struct TextCharacter {
  std::uint8_t mask;   // 0 when text compaction cannot write the character
  std::uint8_t value;  // the same in every sub-mode of the mask
};
TextCharacter TextCompactionOf(unsigned char c);

// The data codewords of the blocks, in order.
std::vector<int> Compact(std::string_view text, std::span<const Block> blocks);

// --- error correction (pdf417_ecc.cpp) -----------------------------------------

// Coefficients a0..a(k-1) of the generator polynomial of level 0-8, lowest order first.
std::span<const int> GeneratorCoefficients(int level);

// The 2^(level+1) error-correction codewords of `data`, in the order they follow it.
std::vector<int> ErrorCorrection(std::span<const int> data, int level);

// --- patterns (pdf417_patterns.cpp) --------------------------------------------

// Bar-space patterns of clusters 0, 3 and 6 (index 0, 1, 2): 17 modules, bar = 1,
// the leftmost module in bit 16.
extern const std::array<std::array<std::uint32_t, 929>, 3> kClusterPatterns;

// The font's 32 letters: bar patterns of five modules, "A" = 00000 ... "z" = 11111.
inline constexpr std::string_view kGlyphAlphabet = "ABCDEFabcdefghijklmnopqrstuvwxyz";

}  // namespace barcode::pdf417
