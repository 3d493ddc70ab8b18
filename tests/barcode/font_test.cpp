// The barcode font read back with FreeType: names, metrics, character maps and glyphs.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_TABLES_H
#include FT_OUTLINE_H
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <tuple>

#include "barcode_support.h"
#include "pdf/barcode/barcode_font.h"

namespace barcode {
namespace {

// Every test opens its own FreeType library and face over the bytes in font_. FreeType does not
// copy a memory font, so those bytes have to stay valid until the face is closed.
class FontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // FreeType returns zero for success, hence ASSERT_FALSE. When one of these fails, googletest
    // skips the test body but still runs TearDown, so both handles start as null.
    font_ = BarcodeFontFile();
    ASSERT_FALSE(FT_Init_FreeType(&library_));
    ASSERT_FALSE(FT_New_Memory_Face(library_, font_.data(), static_cast<FT_Long>(font_.size()), 0, &face_));
  }
  void TearDown() override {
    // The face goes first: FT_Done_FreeType also destroys the faces of its library, and closing
    // one after that would touch freed memory.
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }

  std::string GlyphName(FT_UInt index) const {
    // The buffer starts zeroed, so a failed lookup gives an empty name and a plain mismatch in the
    // test.
    char name[64] = {};
    FT_Get_Glyph_Name(face_, index, name, sizeof name);
    return name;
  }

  // Every code a character map maps, with the glyph it maps to.
  std::map<FT_ULong, std::string> MapOf(int platform, int encoding) const {
    // Stays empty when the font has no map with this platform and encoding, which then shows up as
    // a difference from the expected map.
    std::map<FT_ULong, std::string> out;
    for (int i = 0; i < face_->num_charmaps; ++i) {
      FT_CharMap cm = face_->charmaps[i];
      if (cm->platform_id != platform || cm->encoding_id != encoding) continue;
      // The walk below reads whichever map is selected in the face, so the selection has to come
      // first.
      FT_Set_Charmap(face_, cm);
      FT_UInt index = 0;
      // FreeType ends the walk by setting the index to 0, so codes without a glyph do not appear
      // in the result.
      for (FT_ULong code = FT_Get_First_Char(face_, &index); index != 0; code = FT_Get_Next_Char(face_, code, &index))
        out[code] = GlyphName(index);
    }
    return out;
  }

  std::span<const unsigned char> font_;
  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// The position of a letter is the five-bit value it draws: "A" is 0, "F" is 5, "a" is 6 and "z" is
// 31. Glyph order, character maps and bars are all checked against this one string, so its order
// matters.
const std::string kLetters = "ABCDEFabcdefghijklmnopqrstuvwxyz";

TEST_F(FontTest, IsATrueTypeFileWithItsTables) {
  ASSERT_GE(font_.size(), 12u);
  EXPECT_EQ(std::vector<unsigned char>(font_.begin(), font_.begin() + 4), (std::vector<unsigned char>{0, 1, 0, 0}));
  // The table count is big-endian in bytes 4 and 5. The 16-byte table records follow the 12-byte
  // header, each beginning with its tag, so the third tag is at 12 + 32 = 44.
  const int tables = font_[4] << 8 | font_[5];
  std::set<std::string> tags;
  for (int i = 0; i < tables; ++i) tags.insert(std::string(reinterpret_cast<const char*>(&font_[12 + 16 * i]), 4));
  EXPECT_EQ(tags, (std::set<std::string>{"OS/2", "cmap", "gasp", "glyf", "head", "hhea", "hmtx", "loca", "maxp",
                                         "name", "post"}));
}

TEST_F(FontTest, Metrics) {
  auto* head = static_cast<TT_Header*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HEAD));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face_, FT_SFNT_HHEA));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
  // The tables belong to the face and are null when absent, so this has to hold before the fields
  // are read.
  ASSERT_TRUE(head && hhea && os2);
  EXPECT_EQ(head->Units_Per_EM, 2048);
  // A module is 200 units wide. The hyphen glyph reaches furthest right: its last bar is module
  // 16, which ends at 17 x 200 = 3400.
  EXPECT_EQ(std::make_tuple(head->xMin, head->yMin, head->xMax, head->yMax), std::make_tuple(0, 0, 3400, 1280));
  EXPECT_EQ(std::make_tuple(hhea->Ascender, hhea->Descender, hhea->Line_Gap), std::make_tuple(600, 0, 50));
  EXPECT_EQ(std::make_tuple(os2->sTypoAscender, os2->sTypoDescender, os2->sTypoLineGap), std::make_tuple(600, 0, 50));
  EXPECT_EQ(os2->usWinAscent, 600);
  EXPECT_EQ(os2->usWinDescent, 0);
  EXPECT_EQ(os2->usWeightClass, 400);
  EXPECT_EQ(os2->usWidthClass, 5);
  EXPECT_EQ(os2->fsType, 0);
  // The mask keeps the italic (0x01), bold (0x20) and regular (0x40) bits; the rest of the field
  // is not checked.
  EXPECT_EQ(os2->fsSelection & 0x61, 0x40) << "regular, neither italic nor bold";
  EXPECT_EQ(head->Mac_Style, 0);
  // These are the blank and "z" at their symbol codes, 0xF000 + 0x20 and 0xF000 + 0x7A.
  EXPECT_EQ(os2->usFirstCharIndex, 0xF020);
  EXPECT_EQ(os2->usLastCharIndex, 0xF07A);
  EXPECT_EQ(os2->ulCodePageRange1, 0x80000000u) << "symbol character set only";
  EXPECT_EQ(os2->ulCodePageRange2, 0u);
  // Seven glyphs with names of their own and the 32 letters.
  EXPECT_EQ(face_->num_glyphs, 39);
}

TEST_F(FontTest, Names) {
  // (platform, language, name id) -> text; Macintosh names are bytes, Windows names UTF-16BE.
  std::map<std::tuple<int, int, int>, std::string> names;
  for (FT_UInt i = 0; i < FT_Get_Sfnt_Name_Count(face_); ++i) {
    FT_SfntName n;
    ASSERT_FALSE(FT_Get_Sfnt_Name(face_, i, &n));
    std::string text;
    // Keeping the second byte of each UTF-16BE pair is enough for names whose characters are below
    // 256. The record's bytes have no terminating zero, so its length bounds both branches.
    if (n.platform_id == 3)
      for (FT_UInt k = 1; k < n.string_len; k += 2) text += static_cast<char>(n.string[k]);
    else
      text.assign(reinterpret_cast<const char*>(n.string), n.string_len);
    names[{n.platform_id, n.language_id, n.name_id}] = text;
  }
  const std::map<int, std::string> english = {{1, "Code PDF417"},
                                              {2, "Regular"},
                                              {3, "Code PDF417:1,10"},
                                              {4, "Code PDF417"},
                                              {5, "1,10 January 29, 2007"},
                                              {6, "CodePDF417"}};
  // English is language 0 for Macintosh names and 0x409 for Windows ones. A missing record is read
  // as an empty string, because operator[] inserts one.
  for (auto [platform, language] : {std::pair{1, 0}, std::pair{3, 0x409}}) {
    for (const auto& [id, text] : english) EXPECT_EQ((names[{platform, language, id}]), text) << platform << " " << id;
    EXPECT_FALSE((names[{platform, language, 0}]).empty()) << "notice";
  }
  // French, language 1 on Macintosh and 0x40C on Windows, has its own style name.
  EXPECT_EQ((names[{1, 1, 2}]), "Normal");
  EXPECT_EQ((names[{3, 0x40C, 2}]), "Normal");
  EXPECT_STREQ(face_->family_name, "Code PDF417");
}

TEST_F(FontTest, CharacterMaps) {
  std::map<FT_ULong, std::string> plain = {{' ', "space"}, {'*', "asterisk"}, {'+', "plus"}, {'-', "hyphen"}};
  for (char c : kLetters) plain[static_cast<unsigned char>(c)] = std::string(1, c);
  // Line ends draw nothing in every map.
  plain['\r'] = plain['\n'] = "nonmarkingreturn";

  std::map<FT_ULong, std::string> symbol;
  // The symbol map holds the same glyphs moved up by 0xF000, so "A" (0x41) is found at 0xF041.
  for (const auto& [code, name] : plain) symbol[0xF000 + code] = name;
  std::map<FT_ULong, std::string> mac = plain;
  mac[0] = mac[8] = mac[29] = ".null";
  mac[9] = "nonmarkingreturn";

  std::set<std::pair<int, int>> maps;
  for (int i = 0; i < face_->num_charmaps; ++i) maps.insert({face_->charmaps[i]->platform_id, face_->charmaps[i]->encoding_id});
  EXPECT_EQ(maps, (std::set<std::pair<int, int>>{{0, 3}, {1, 0}, {3, 0}}));
  EXPECT_EQ(MapOf(3, 0), symbol);
  EXPECT_EQ(MapOf(0, 3), plain);
  EXPECT_EQ(MapOf(1, 0), mac);
}

TEST_F(FontTest, GlyphOrderAndAdvances) {
  std::vector<std::string> order = {".notdef", ".null", "nonmarkingreturn", "space", "asterisk", "plus", "hyphen"};
  for (char c : kLetters) order.emplace_back(1, c);
  // Advances in font units. Glyphs not listed here are the letters, whose 1000 units are five
  // modules of 200.
  std::map<std::string, long> advance = {{".notdef", 800}, {".null", 0},      {"nonmarkingreturn", 800}, {"space", 800},
                                         {"asterisk", 400}, {"plus", 3600}, {"hyphen", 3800}};
  ASSERT_EQ(face_->num_glyphs, static_cast<FT_Long>(order.size()));
  for (FT_UInt i = 0; i < order.size(); ++i) {
    EXPECT_EQ(GlyphName(i), order[i]);
    ASSERT_FALSE(FT_Load_Glyph(face_, i, FT_LOAD_NO_SCALE));
    EXPECT_EQ(face_->glyph->metrics.horiAdvance, advance.count(order[i]) ? advance[order[i]] : 1000) << order[i];
  }
  // .notdef: a hollow rectangle.
  ASSERT_FALSE(FT_Load_Glyph(face_, 0, FT_LOAD_NO_SCALE));
  FT_BBox box;
  FT_Outline_Get_CBox(&face_->glyph->outline, &box);
  // One contour is the outer edge and the other the hole.
  EXPECT_EQ(face_->glyph->outline.n_contours, 2);
  EXPECT_EQ(std::make_tuple(box.xMin, box.yMin, box.xMax, box.yMax), std::make_tuple(85, 0, 722, 1280));
}

TEST_F(FontTest, GlyphsDrawTheirBars) {
  const barcode_test::FontGlyphs glyphs(font_);
  auto bars = [](std::size_t size, std::set<std::size_t> on) {
    barcode_test::ModuleRow row(size, false);
    for (std::size_t m : on) row[m] = true;
    return row;
  };
  // The first module stands for the highest of the five bits. "f" is at position 11, binary 01011,
  // so its bars are modules 1, 3 and 4.
  for (std::size_t v = 0; v < kLetters.size(); ++v) {
    std::set<std::size_t> on;
    for (std::size_t k = 0; k < 5; ++k)
      if (v >> (4 - k) & 1) on.insert(k);
    EXPECT_EQ(glyphs.Of(kLetters[v]), bars(5, on)) << kLetters[v];
  }
  // The asterisk joins neighbours: its blank ends one 17-module pattern and its bar starts the
  // next, with three letters giving the 15 modules between (1 + 15 + 1).
  EXPECT_EQ(glyphs.Of('*'), bars(2, {1}));
  // Two quiet modules come first, then the start pattern without its last blank, which the
  // following asterisk supplies. The hyphen likewise lacks the first bar module of the stop
  // pattern and ends in two quiet modules.
  EXPECT_EQ(glyphs.Of('+'), bars(18, {2, 3, 4, 5, 6, 7, 8, 9, 11, 13, 15}));
  EXPECT_EQ(glyphs.Of('-'), bars(19, {0, 1, 2, 3, 4, 5, 7, 11, 13, 16}));
  for (char blank : {' ', '\r', '\n'}) EXPECT_EQ(glyphs.Of(blank), bars(4, {})) << int(blank);
}

}  // namespace
}  // namespace barcode
