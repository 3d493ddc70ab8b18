#include "pdf/writer/text_layout.h"

#include "platform/convert.h"
#include "platform/error.h"

namespace pdf {
namespace {

// Continues a width from `w` over `text`; every step is a 16-bit integer,
// the sum rounded half to even.
std::int16_t Extend(std::int16_t w, std::string_view text, const Widths& widths, std::int16_t fontSize,
                    double extra) {
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if (c == 0) platform::Raise(platform::err::kSubscriptOutOfRange);
    w = platform::ToInteger(w + static_cast<double>(widths[c]) * fontSize / 1000.0);
    if (c == ' ') w = platform::ToInteger(w + extra);
  }
  return w;
}

}  // namespace

std::string CollapseBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out.push_back(c);
  return out;
}

std::vector<std::string_view> SplitWords(std::string_view collapsed) {
  std::vector<std::string_view> words;
  if (collapsed.empty()) return words;
  std::size_t start = 0;
  for (;;) {
    std::size_t blank = collapsed.find(' ', start);
    if (blank == std::string_view::npos) {
      words.push_back(collapsed.substr(start));
      return words;
    }
    words.push_back(collapsed.substr(start, blank - start));
    start = blank + 1;
  }
}

std::string JoinWords(const std::vector<std::string_view>& words, std::size_t first, std::size_t last) {
  std::string out;
  for (std::size_t i = first; i <= last && i < words.size(); ++i) {
    if (i > first) out.push_back(' ');
    out.append(words[i]);
  }
  return out;
}

std::int16_t TextWidth(std::string_view text, const Widths& widths, std::int16_t fontSize, double extra) {
  return Extend(0, text, widths, fontSize, extra);
}

std::string SplitWideWords(std::string_view text, const Widths& widths, std::int16_t fontSize,
                           std::int16_t width) {
  std::string current = CollapseBlanks(text);
  if (width < 0 && !current.empty()) platform::Raise(platform::err::kInvalidProcedureCall);
  for (;;) {
    auto words = SplitWords(current);
    std::size_t wide = 0;
    while (wide < words.size() &&
           (words[wide].size() < 2 || TextWidth(words[wide], widths, fontSize, 1.0) <= width))
      ++wide;
    if (wide == words.size()) return current;
    std::string_view word = words[wide];
    std::size_t head = word.size() - 1;
    while (head > 1 && TextWidth(word.substr(0, head), widths, fontSize, 1.0) > width) --head;
    std::string rebuilt = wide > 0 ? JoinWords(words, 0, wide - 1) : std::string();
    rebuilt.push_back(' ');
    rebuilt.append(word.substr(0, head));
    rebuilt.push_back(' ');
    rebuilt.append(word.substr(head));
    if (wide + 1 < words.size()) {
      rebuilt.push_back(' ');
      rebuilt += JoinWords(words, wide + 1, words.size() - 1);
    }
    current = CollapseBlanks(rebuilt);
  }
}

std::vector<LineRange> BreakLines(const std::vector<std::string_view>& words, const Widths& widths,
                                  std::int16_t fontSize, std::int16_t width) {
  std::vector<LineRange> lines;
  std::size_t s = 0;
  while (s < words.size()) {
    std::size_t e = s;
    std::int16_t w = TextWidth(words[s], widths, fontSize, 0.0);
    while (e + 1 < words.size()) {
      std::int16_t next = Extend(Extend(w, " ", widths, fontSize, 0.0), words[e + 1], widths, fontSize, 0.0);
      if (next > width) break;
      w = next;
      ++e;
    }
    lines.push_back({s, e});
    s = e + 1;
  }
  return lines;
}

}  // namespace pdf
