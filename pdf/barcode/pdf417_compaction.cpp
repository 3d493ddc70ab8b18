// Text, byte and numeric compaction: the blocks of the text become data codewords.
#include <algorithm>
#include <array>
#include <string>

#include "pdf/barcode/pdf417_internal.h"

namespace barcode::pdf417 {
namespace {

// The characters of each text sub-mode by value. Values not listed (25-29 of
// upper and lower, 25 and 27-29 of mixed, 29 of punctuation) are latches and
// shifts; "\x01" holds the place of the one inside the mixed row.
constexpr std::string_view kUpperRow = "ABCDEFGHIJKLMNOPQRSTUVWXYZ ";
constexpr std::string_view kLowerRow = "abcdefghijklmnopqrstuvwxyz ";
constexpr std::string_view kMixedRow = "0123456789&\r\t,:#-.$/+%*=^\x01 ";
constexpr std::string_view kPunctuationRow = ";<>@[\\]_`~!\r\t,:\n-.$/\"|*()?{}'";

// Shifts change the sub-mode for the next character only.
constexpr int kShiftUpper = 27;        // written in lower
constexpr int kShiftPunctuation = 29;  // written in upper, lower and mixed; also fills an odd count

// The values that latch from one sub-mode to another (-1: nothing more).
struct Latch {
  int from, to;
  int values[2];
};
constexpr Latch kLatches[] = {
    {kUpper, kLower, {27, -1}},        {kUpper, kMixed, {28, -1}},  {kUpper, kPunctuation, {28, 25}},
    {kLower, kUpper, {28, 28}},        {kLower, kMixed, {28, -1}},  {kLower, kPunctuation, {28, 25}},
    {kMixed, kUpper, {28, -1}},        {kMixed, kLower, {27, -1}},  {kMixed, kPunctuation, {25, -1}},
    {kPunctuation, kUpper, {29, -1}},  {kPunctuation, kLower, {29, 27}}, {kPunctuation, kMixed, {29, 28}},
};

constexpr std::array<TextCharacter, 256> BuildTextTable() {
  std::array<TextCharacter, 256> table{};
  auto add = [&table](std::string_view row, int submode) {
    for (std::size_t value = 0; value < row.size(); ++value) {
      auto c = static_cast<unsigned char>(row[value]);
      if (c == 0x01) continue;
      table[c].mask = static_cast<std::uint8_t>(table[c].mask | submode);
      table[c].value = static_cast<std::uint8_t>(value);
    }
  };
  add(kUpperRow, kUpper);
  add(kLowerRow, kLower);
  add(kMixedRow, kMixed);
  add(kPunctuationRow, kPunctuation);
  return table;
}
constexpr std::array<TextCharacter, 256> kTextTable = BuildTextTable();

int SubmodeOfMask(int mask) {
  switch (mask) {
    case 6: case 10: case 14: return kLower;
    case 12: return kMixed;
    case 1: case 2: case 4: case 8: return mask;
    default: return kUpper;  // 3, 5, 7, 9, 11, 13, 15
  }
}

void AppendLatch(int from, int to, std::vector<int>& values) {
  for (const Latch& latch : kLatches)
    if (latch.from == from && latch.to == to)
      for (int v : latch.values)
        if (v >= 0) values.push_back(v);
}

void AppendText(std::string_view chars, bool latch, std::vector<int>& out) {
  if (latch) out.push_back(kText);
  std::vector<int> values;
  int submode = kUpper;
  for (std::size_t j = 0; j < chars.size(); ++j) {
    const TextCharacter ch = TextCompactionOf(static_cast<unsigned char>(chars[j]));
    if (ch.mask & submode) {
      values.push_back(ch.value);
      continue;
    }
    const bool last = j + 1 == chars.size();
    const int nextMask = last ? 0 : TextCompactionOf(static_cast<unsigned char>(chars[j + 1])).mask;
    // A character whose neighbour does not share its sub-mode is shifted to, not latched to.
    const bool shiftCandidate = last || (ch.mask & nextMask) == 0;
    if (shiftCandidate && (ch.mask & kUpper) && submode == kLower) {
      values.insert(values.end(), {kShiftUpper, ch.value});
    } else if (shiftCandidate && (ch.mask & kPunctuation)) {
      values.insert(values.end(), {kShiftPunctuation, ch.value});
    } else {
      int shared = last ? 0 : ch.mask & nextMask;
      int target = SubmodeOfMask(shared ? shared : ch.mask);
      AppendLatch(submode, target, values);
      submode = target;
      values.push_back(ch.value);
    }
  }
  if (values.size() % 2) values.push_back(kShiftPunctuation);
  for (std::size_t i = 0; i < values.size(); i += 2) out.push_back(30 * values[i] + values[i + 1]);
}

// `inText`: the decoder is in text compaction here, where one byte may be shifted to.
void AppendBytes(std::string_view bytes, bool inText, std::vector<int>& out) {
  auto code = [](char c) { return static_cast<int>(static_cast<unsigned char>(c)); };
  if (bytes.size() == 1) {
    out.insert(out.end(), {inText ? kShiftToByte : kByte, code(bytes[0])});
    return;
  }
  out.push_back(bytes.size() % 6 == 0 ? kByteSix : kByte);
  std::size_t i = 0;
  for (; bytes.size() - i >= 6; i += 6) {
    // Six bytes, a 48-bit number, are exactly five base-900 digits.
    std::uint64_t number = 0;
    for (std::size_t k = 0; k < 6; ++k) number = (number << 8) | static_cast<std::uint64_t>(code(bytes[i + k]));
    int digits[5];
    for (int k = 4; k >= 0; --k) {
      digits[k] = static_cast<int>(number % 900);
      number /= 900;
    }
    out.insert(out.end(), digits, digits + 5);
  }
  for (; i < bytes.size(); ++i) out.push_back(code(bytes[i]));
}

// A decimal number of up to 45 digits in base 900, most significant first, by
// long division on the decimal digits, in place.
void AppendBase900(std::string_view decimal, std::vector<int>& out) {
  std::array<int, 45> number{};
  const std::size_t length = std::min(decimal.size(), number.size());
  for (std::size_t i = 0; i < length; ++i) number[i] = decimal[i] - '0';
  std::array<int, 16> reversed{};  // 900^16 > 10^45
  std::size_t count = 0;
  for (std::size_t first = 0; first < length && count < reversed.size();) {
    int remainder = 0;
    std::size_t next = length;
    for (std::size_t i = first; i < length; ++i) {
      remainder = remainder * 10 + number[i];
      number[i] = remainder / 900;
      remainder %= 900;
      if (number[i] != 0 && next == length) next = i;
    }
    reversed[count++] = remainder;
    first = next;
  }
  for (std::size_t i = count; i > 0; --i) out.push_back(reversed[i - 1]);
}

void AppendNumeric(std::string_view digits, std::vector<int>& out) {
  out.push_back(kNumeric);
  for (std::size_t i = 0; i < digits.size(); i += 44) {
    std::string group(1, '1');  // the leading 1 keeps the group's leading zeros
    group.append(digits.substr(i, 44));
    AppendBase900(group, out);
  }
}

}  // namespace

TextCharacter TextCompactionOf(unsigned char c) { return kTextTable[c]; }

std::vector<int> Compact(std::string_view text, std::span<const Block> blocks) {
  std::vector<int> out;
  std::size_t position = 0;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::string_view chars = text.substr(position, static_cast<std::size_t>(blocks[i].count));
    position += chars.size();
    // A symbol starts in text compaction.
    const bool inText = i == 0 || blocks[i - 1].mode == kText;
    switch (blocks[i].mode) {
      case kText: AppendText(chars, i != 0, out); break;
      case kByte: AppendBytes(chars, inText, out); break;
      default: AppendNumeric(chars, out); break;
    }
  }
  return out;
}

}  // namespace barcode::pdf417
