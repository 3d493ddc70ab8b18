// Small text routines of the platform layer. Names and keys are compared with
// ASCII case folding, never the process locale: under a Turkish locale
// tolower('I') is not 'i', and a member or key would stop matching.
#pragma once

#include <string_view>

namespace platform::text {

// The blanks the INI profile functions trim around names and values.
inline constexpr std::string_view kProfileBlanks = " \t\r\v\f";

constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

constexpr std::string_view Trim(std::string_view s, std::string_view blanks = kProfileBlanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace platform::text
