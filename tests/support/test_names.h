// Readable, stable names for the rows of parameterised tests. GoogleTest
// otherwise names a row by its index and ctest adds the row printed as raw
// bytes (heap addresses included), so names change from build to build.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, Code128ValuesTest, ::testing::Values(...),
//                            testsupport::NameBy<ValuesCase>([](const ValuesCase& c) { return c.text; }));
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

// A text as a test name: letters and digits stay, every other character
// becomes a word ("P 1" -> "P_blank_1", "\xE9" -> "xE9"); at most `limit`
// characters; "empty" for an empty text.
inline std::string ReadableName(std::string_view text, std::size_t limit = 48) {
  static const std::pair<char, const char*> kWords[] = {
      {' ', "blank"},  {'\t', "tab"},    {'\r', "cr"},     {'\n', "lf"},     {'.', "dot"},    {',', "comma"},
      {'/', "slash"},  {'\\', "backslash"}, {':', "colon"}, {';', "semicolon"}, {'-', "dash"}, {'_', "_"},
      {'[', "open"},   {']', "close"},   {'(', "paren"},   {')', "paren"},   {'<', "lt"},     {'>', "gt"},
      {'&', "amp"},    {'"', "quote"},   {'\'', "apostrophe"}, {'*', "star"}, {'?', "question"}, {'|', "bar"},
      {'!', "bang"},   {'=', "equals"},  {'+', "plus"},    {'#', "hash"},    {'%', "percent"}, {'~', "tilde"},
      {'`', "backtick"}, {'@', "at"},    {'$', "dollar"},  {'^', "caret"},   {'{', "brace"},  {'}', "brace"}};
  std::string out;
  auto word = [&out](std::string_view w) {
    if (!out.empty() && out.back() != '_') out += '_';
    out += w;
    out += '_';
  };
  for (const char c : text) {
    if (out.size() >= limit) break;
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      out += c;
      continue;
    }
    const char* known = nullptr;
    for (const auto& [ch, w] : kWords)
      if (ch == c) known = w;
    if (known && std::string_view(known) == "_") {
      if (!out.empty() && out.back() != '_') out += '_';
    } else if (known) {
      word(known);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "x%02X", byte);
      word(hex);
    }
  }
  while (!out.empty() && out.back() == '_') out.pop_back();
  if (out.size() > limit) out.resize(limit);
  while (!out.empty() && out.back() == '_') out.pop_back();
  return out.empty() ? "empty" : out;
}

// A name generator for INSTANTIATE_TEST_SUITE_P: the row's name is
// ReadableName(nameOf(row)); a name already given in the same instantiation
// gets "_2", "_3"..., so rows added to a table never collide.
template <class Param, class NameOf>
auto NameBy(NameOf nameOf) {
  auto used = std::make_shared<std::set<std::string>>();
  return [nameOf, used](const ::testing::TestParamInfo<Param>& info) {
    const std::string base = ReadableName(nameOf(info.param));
    std::string name = base;
    for (int n = 2; !used->insert(name).second; ++n) name = base + "_" + std::to_string(n);
    return name;
  };
}

}  // namespace testsupport
