#include "pdf/writer/text_layout.h"

#include <algorithm>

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
  // One allocation of the exact size: a text of thousands of words would
  // otherwise copy its list at every doubling.
  words.reserve(static_cast<std::size_t>(std::count(collapsed.begin(), collapsed.end(), ' ')) + 1);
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
  const std::string collapsed = CollapseBlanks(text);
  if (width < 0 && !collapsed.empty()) platform::Raise(platform::err::kInvalidProcedureCall);
  const std::vector<std::string_view> words = SplitWords(collapsed);
  // Each piece is measured once, prefix by prefix, and only as far as the box
  // reaches: the split is linear in the length of the text.
  auto wide = [&](std::string_view word) {
    return word.size() >= 2 && TextWidth(word, widths, fontSize, 1.0) > width;
  };
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out.push_back(' ');
    std::string_view rest = words[i];
    if (!wide(rest)) {
      out.append(rest);
      continue;
    }
    // A split first word leaves an empty word in front, as rebuilding the text
    // with a blank before the head always did.
    if (i == 0) out.push_back(' ');
    for (;;) {
      // The longest head (at most all but the last character, at least one) that fits.
      std::size_t head = 0;
      std::int16_t w = 0;
      while (head < rest.size()) {
        w = Extend(w, rest.substr(head, 1), widths, fontSize, 1.0);
        if (w > width) break;
        ++head;
      }
      if (head == rest.size() || rest.size() < 2) {
        out.append(rest);
        break;
      }
      head = std::clamp<std::size_t>(head, 1, rest.size() - 1);
      out.append(rest.substr(0, head));
      out.push_back(' ');
      rest.remove_prefix(head);
    }
  }
  return out;
}

namespace {

// The last word of the line that starts at word `s`.
std::size_t LineEnd(const std::vector<std::string_view>& words, std::size_t s, const Widths& widths,
                    std::int16_t fontSize, std::int16_t width) {
  std::size_t e = s;
  std::int16_t w = TextWidth(words[s], widths, fontSize, 0.0);
  while (e + 1 < words.size()) {
    std::int16_t next = Extend(Extend(w, " ", widths, fontSize, 0.0), words[e + 1], widths, fontSize, 0.0);
    if (next > width) break;
    w = next;
    ++e;
  }
  return e;
}

}  // namespace

std::vector<LineRange> BreakLines(const std::vector<std::string_view>& words, const Widths& widths,
                                  std::int16_t fontSize, std::int16_t width) {
  std::vector<LineRange> lines;
  for (std::size_t s = 0; s < words.size();) {
    const std::size_t e = LineEnd(words, s, widths, fontSize, width);
    lines.push_back({s, e});
    s = e + 1;
  }
  return lines;
}

std::size_t CountBrokenLines(const std::vector<std::string_view>& words, const Widths& widths, std::int16_t fontSize,
                             std::int16_t width) {
  std::size_t lines = 0;
  for (std::size_t s = 0; s < words.size(); ++lines) s = LineEnd(words, s, widths, fontSize, width) + 1;
  return lines;
}

}  // namespace pdf
