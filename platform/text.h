// Small text routines of the platform layer. Names and keys are compared with
// Unicode's simple case folding, never the process locale: under a Turkish
// locale tolower('I') is not 'i', and a member or key would stop matching.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::text {

// The blanks the INI profile functions trim around names and values.
inline constexpr std::string_view kProfileBlanks = " \t\r\v\f";

constexpr char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The text with its ASCII letters in lower or upper case; every other byte,
// UTF-8 included, as it stands.
std::string LowerAscii(std::string_view s);
std::string UpperAscii(std::string_view s);

// UTF-8 text with every character replaced by its simple case folding
// (Unicode's CaseFolding.txt, status C and S), the same in every locale:
// "ŁÓDŹ" gives "łódź", "Ñ" "ñ", while "İ" stays, having no simple folding.
// Bytes that are not valid UTF-8 stay as they are.
std::string FoldCase(std::string_view s);

// Equal without regard to letter case: the same text after FoldCase. The one
// comparison of keys and names everywhere (collections, INI sections and keys,
// member names).
bool EqualNoCase(std::string_view a, std::string_view b);

constexpr std::string_view Trim(std::string_view s, std::string_view blanks = kProfileBlanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// The first `maxChars` characters of UTF-8 text, never half of one: every
// byte but a continuation byte starts a character.
std::string_view CutToChars(std::string_view s, std::size_t maxChars);

// How EscapeXml treats the double quote: text content needs only "&", "<"
// and ">" written as references; a value between double quotes needs '"' too.
enum class Quotes { Kept, Escaped };

// `value` with "&", "<", ">" (and '"' when asked) as entity references;
// everything else, apostrophes and control characters included, as it stands.
std::string EscapeXml(std::string_view value, Quotes quotes = Quotes::Kept);

}  // namespace platform::text
