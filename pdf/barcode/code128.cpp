#include "pdf/barcode/code128.h"

#include <cstdint>

#include "platform/error.h"

namespace barcode {

const std::array<std::string_view, 107> kCode128Patterns = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312",  //   0-7
    "132212", "221213", "221312", "231212", "112232", "122132", "122231", "113222",  //   8-15
    "123122", "123221", "223211", "221132", "221231", "213212", "223112", "312131",  //  16-23
    "311222", "321122", "321221", "312212", "322112", "322211", "212123", "212321",  //  24-31
    "232121", "111323", "131123", "131321", "112313", "132113", "132311", "211313",  //  32-39
    "231113", "231311", "112133", "112331", "132131", "113123", "113321", "133121",  //  40-47
    "313121", "211331", "231131", "213113", "213311", "213131", "311123", "311321",  //  48-55
    "331121", "312113", "312311", "332111", "314111", "221411", "431111", "111224",  //  56-63
    "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",  //  64-71
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111",  //  72-79
    "111242", "121142", "121241", "114212", "124112", "124211", "411212", "421112",  //  80-87
    "421211", "212141", "214121", "412121", "111143", "111341", "131141", "114113",  //  88-95
    "114311", "411113", "411311", "113141", "114131", "311141", "411131", "211412",  //  96-103
    "211214", "211232", "2331112",                                                  // 104-106
};

namespace {

// Values 0 to 94 are the characters from blank to "~".
class StandardTable final : public Code128Table {
 public:
  int FindCharacter(char c, int last) const override {
    int value = static_cast<unsigned char>(c) - 32;
    return value >= 0 && value <= last ? value : -1;
  }
  std::string Pattern(int value) const override { return std::string(kCode128Patterns.at(value)); }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Value of a character in code set A or B by its code; -1 when the set has none.
int ValueInSet(char c, Code128Set set, const Code128Table& table) {
  int code = static_cast<unsigned char>(c);
  if (set == Code128Set::A) {
    if (code >= 32 && code <= 95) return table.FindCharacter(c, 63);
    if (code <= 31) return code + 64;
  } else {
    if (code >= 32 && code <= 126) return table.FindCharacter(c, 94);
  }
  // Codes 127-134 reach the function, shift and code-change symbols.
  if (code >= 127 && code <= 134) return code - 32;
  return -1;
}

int PairValue(char first, char second) { return (first - '0') * 10 + (second - '0'); }

bool PairAt(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && IsDigit(text[i]) && IsDigit(text[i + 1]);
}

// Coming back from code set B costs a switch, which only a run of at least
// two pairs repays.
bool WorthCodeSetC(std::string_view text, std::size_t i) { return PairAt(text, i) && PairAt(text, i + 2); }

// The data symbols and the running check sum, weighted by position.
class DataSymbols {
 public:
  DataSymbols(std::vector<int>& values, std::int32_t seed) : values_(values), sum_(seed) {}

  void Add(int value) {
    if (value < 0) return;
    ++position_;
    // Each weighted value is a 16-bit integer in the check computation.
    std::int32_t product = value * position_;
    if (product > INT16_MAX) platform::Raise(platform::err::kOverflow);
    sum_ += product;
    values_.push_back(value);
  }
  std::int32_t Sum() const { return sum_; }

 private:
  std::vector<int>& values_;
  std::int32_t sum_;
  std::int32_t position_ = 0;
};

}  // namespace

const Code128Table& StandardCode128Table() {
  static const StandardTable table;
  return table;
}

std::vector<int> Code128Values(std::string_view text, Code128Set set, const Code128Table& table) {
  // A symbol without a start symbol cannot be read: unknown sets are code set B.
  if (set != Code128Set::A && set != Code128Set::C) set = Code128Set::B;
  const int start = kCode128StartA + static_cast<int>(set) - 1;

  std::vector<int> values{start};
  values.reserve(text.size() + 4);
  DataSymbols data(values, start);

  if (set == Code128Set::C) {
    // Pairs of digits go out as one symbol each; anything else (a lone last
    // digit, a letter) goes out in code set B, as itself, so that the symbol
    // always reads back as its text.
    bool inSetC = true;
    for (std::size_t i = 0; i < text.size();) {
      if (inSetC && PairAt(text, i)) {
        data.Add(PairValue(text[i], text[i + 1]));
        i += 2;
        continue;
      }
      if (!inSetC && WorthCodeSetC(text, i)) {
        data.Add(kCode128SwitchToC);
        inSetC = true;
        continue;
      }
      const int value = ValueInSet(text[i], Code128Set::B, table);
      ++i;
      if (value < 0) continue;
      if (inSetC) data.Add(kCode128SwitchToB);
      inSetC = false;
      data.Add(value);
    }
  } else {
    for (char c : text) data.Add(ValueInSet(c, set, table));
  }

  values.push_back(data.Sum() % 103);
  values.push_back(kCode128Stop);
  return values;
}

std::string Code128Modules(std::string_view text, Code128Set set, const Code128Table& table) {
  std::string modules;
  for (int value : Code128Values(text, set, table)) modules += table.Pattern(value);
  return modules;
}

}  // namespace barcode
