// The published classes, called by member name as late-bound callers call them.
#include <gtest/gtest.h>

#include <ostream>

#include <functional>

#include "barcode_support.h"
#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/code128.h"
#include "pdf/barcode/cp1252.h"
#include "pdf/barcode/cpdf417.h"
#include "pdf/barcode/pdf417.h"
#include "platform/collection.h"
#include "tests/support/error_of.h"

namespace barcode {
namespace {

using platform::Variant;
using testsupport::ErrorOf;

// Some expected literals are cut after an escape because a hex escape takes in every hex digit
// that follows: "\xF1" joined to "alver" would swallow the "a", and "\x80" the "5".
TEST(Cp1252, ConvertsBothWays) {
  EXPECT_EQ(Utf8ToCp1252("Peñalver €5 “x”"), "Pe\xF1" "alver \x80" "5 \x93x\x94");
  // Byte 0x81 has no printable character in Windows-1252. It maps to the control code U+0081 and
  // not to a replacement, which lets the round trip over all 256 bytes below come out unchanged.
  EXPECT_EQ(Cp1252ToUtf8("Pe\xF1" "alver \x80" "5 \x81"), "Peñalver €5 \u0081");
  // Each unit that cannot be converted costs exactly one "?": the Greek letter, two bytes of
  // UTF-8; 0xFF, which never starts a sequence; and 0xC3, a lead byte with nothing after it.
  EXPECT_EQ(Utf8ToCp1252("Ω \xFF \xC3"), "? ? ?") << "missing characters and malformed bytes";
  std::string all;
  // Starts at 0, so the string holds a NUL byte too and the converters must go by its length.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

// Member names are matched without regard to case: the value is put as "valor" and read as
// "Valor". It is a 16-bit integer, so 40000, beyond 32767, raises 6 (overflow) and is not cut
// down.
TEST(C128, PropertiesByName) {
  auto c = std::make_shared<C128>();
  c->Put("Patrón", Variant("212222"));
  c->Put("valor", Variant(std::int16_t{7}));
  c->Put("Código", Variant("'"));
  EXPECT_EQ(c->Get("Patrón").ToString(), "212222");
  EXPECT_EQ(c->Get("Valor").ToInteger(), 7);
  EXPECT_EQ(c->Get("Código").ToString(), "'");
  EXPECT_EQ(ErrorOf([&] { c->Put("Valor", Variant(40000)); }), 6);
}

// Add takes a code and an optional key and returns the new entry. Item reads a text as a key and a
// number as a position counted from 1, with an error for each: 5 for an unknown key, 9 for a
// position past the end. A key already in use raises 457.
TEST(ColC128, CollectionOfSymbolCharacters) {
  auto col = std::make_shared<colC128>();
  auto first = col->Call("Add", "A", "ka").As<C128>();
  col->Call("Add", "B", "");
  col->Call("Add", "C");
  EXPECT_EQ(first->Codigo(), "A");
  EXPECT_EQ(col->Get("Count").ToLong(), 3);
  EXPECT_EQ(col->Get("Item", "KA").As<C128>(), first) << "keys without regard to case";
  EXPECT_EQ(col->Get("Item", 3).As<C128>()->Codigo(), "C");
  EXPECT_EQ(ErrorOf([&] { col->Call("Add", "D", "ka"); }), 457);
  EXPECT_EQ(ErrorOf([&] { col->Get("Item", "zz"); }), 5);
  // Position 4 is still out of range, so the refused "D" was not left behind in the collection.
  EXPECT_EQ(ErrorOf([&] { col->Get("Item", 4); }), 9);
  EXPECT_EQ(col->Get("", 3).As<C128>()->Codigo(), "C") << "Item is the default member";
  EXPECT_EQ(col->Call("", "ka").As<C128>(), first);
  col->Call("Remove", 1);
  std::string order;
  for (const Variant& v : *col->Get("NewEnum").As<platform::Collection>()) order += v.As<C128>()->Codigo();
  EXPECT_EQ(order, "BC");
}

// A new encoder already has its table filled. Positions count from 1 and symbol values from 0, so
// an entry stands at its value plus 1.
TEST(BarCode128, TableOfOneHundredAndSevenSymbols) {
  auto bc = std::make_shared<BarCode128>();
  EXPECT_EQ(bc->Get("fuente").ToString(), "PF_C128.ttf");
  auto table = bc->Get("Tabla").As<colC128>();
  ASSERT_EQ(table->Count(), 107);
  for (int value = 0; value < 107; ++value) {
    auto entry = table->Item(Variant(value + 1));
    EXPECT_EQ(entry->Valor(), value);
    EXPECT_EQ(entry->Patron(), kCode128Patterns[static_cast<std::size_t>(value)]);
    // Values 0 to 94 have a character, the one 32 above the value: "A" is character 65, so value
    // 33 at position 34. Values 95 to 106 carry an empty code.
    EXPECT_EQ(entry->Codigo(), value <= 94 ? std::string(1, static_cast<char>(value + 32)) : "");
  }
  EXPECT_EQ(table->Item(Variant(65))->Codigo(), "`");

  // A second set of entries after the first changes nothing that Barras finds.
  const std::string before = bc->Call("Barras", "Ab~").ToString();
  // InicializarTabla appends to the table in place without clearing it: 107 + 107 = 214 entries,
  // seen through the pointer fetched before the call. A lookup by code settles on the earliest
  // match, so the added entries are not reached.
  bc->Call("InicializarTabla");
  EXPECT_EQ(table->Count(), 214);
  EXPECT_EQ(bc->Call("Barras", "Ab~").ToString(), before);
}

// The code set is optional, and leaving it out or passing 0 both give set B. A call without a text
// raises 449, one with a third argument 450.
TEST(BarCode128, BarrasByName) {
  auto bc = std::make_shared<BarCode128>();
  EXPECT_EQ(bc->Call("Barras", "A1").ToString(), Code128Modules("A1", Code128Set::B));
  EXPECT_EQ(bc->Call("Barras", "12345", cC128_C).ToString(), Code128Modules("12345", Code128Set::C));
  EXPECT_EQ(bc->Call("Barras", "ab\x01", cC128_A).ToString(), Code128Modules("ab\x01", Code128Set::A));
  EXPECT_EQ(bc->Call("Barras", "A1", 0).ToString(), Code128Modules("A1", Code128Set::B));
  // Texts arrive as UTF-8 and are encoded as Windows-1252.
  EXPECT_EQ(bc->Call("Barras", "x€").ToString(), Code128Modules("x\x80", Code128Set::B));
  EXPECT_EQ(ErrorOf([&] { bc->Call("Barras"); }), 449);
  EXPECT_EQ(ErrorOf([&] { bc->Call("Barras", "x", 2, 3); }), 450);
}

// Codes "A" and "B" change places while values and patterns stay in order. Looking up "A" then
// finds value 34, so both the bars and the check symbol are those of "B".
TEST(BarCode128, BarrasReadsAReplacedTable) {
  auto bc = std::make_shared<BarCode128>();
  auto swapped = std::make_shared<colC128>();
  for (int value = 0; value < 107; ++value) {
    std::string code = value <= 94 ? std::string(1, static_cast<char>(value + 32)) : "";
    if (value == 33) code = "B";
    if (value == 34) code = "A";
    // No key is given, because the encoder finds entries by code or by position. The order of
    // adding must therefore be the order of values.
    auto entry = swapped->Add(code, std::nullopt);
    entry->SetValor(static_cast<std::int16_t>(value));
    entry->SetPatron(std::string(kCode128Patterns[static_cast<std::size_t>(value)]));
  }
  bc->Put("Tabla", Variant(swapped));
  EXPECT_EQ(bc->Call("Barras", "A").ToString(), Code128Modules("B"));
  EXPECT_EQ(ErrorOf([&] { bc->Put("Tabla", Variant(std::make_shared<C128>())); }), 13);
  // An empty reference is accepted here, unlike an object of another class, and only the next
  // Barras fails, with 91.
  bc->Put("Tabla", Variant(platform::ObjectRef()));
  EXPECT_EQ(ErrorOf([&] { bc->Call("Barras", "A"); }), 91);
}

// A drawing surface that records what is drawn on it.
class Surface : public platform::Object {
 public:
  struct Line {
    double x1, y1, x2, y2;
    std::int32_t colour;
  };

  // The names that late-bound calls go through. The table is built once, on first use, and shared
  // by all surfaces. DrawWidth, FontName and FontSize can be written but not read by name.
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<Surface>("Surface")
                                 .Put("DrawWidth", &Surface::SetDrawWidth)
                                 .Property("CurrentX", &Surface::CurrentX, &Surface::SetCurrentX)
                                 .Property("CurrentY", &Surface::CurrentY, &Surface::SetCurrentY)
                                 .Put("FontName", &Surface::SetFontName)
                                 .Put("FontSize", &Surface::SetFontSize)
                                 .Method("Line", &Surface::DrawLine)
                                 .Method("TextWidth", &Surface::TextWidth)
                                 .Method("Print", &Surface::Print);
    return info;
  }
  void SetDrawWidth(std::int16_t w) { drawWidth = w; }
  double CurrentX() const { return currentX; }
  void SetCurrentX(double v) { currentX = v; }
  double CurrentY() const { return currentY; }
  void SetCurrentY(double v) { currentY = v; }
  void SetFontName(std::string v) { fontName = std::move(v); }
  void SetFontSize(std::int16_t v) { fontSize = v; }
  void DrawLine(double x1, double y1, double x2, double y2, std::int32_t colour) {
    lines.push_back({x1, y1, x2, y2, colour});
  }
  // A fixed 7 units per byte lets the text position be worked out by hand: 15 characters are 105
  // wide.
  double TextWidth(std::string text) const { return 7.0 * static_cast<double>(text.size()); }
  // Records the position current at the moment of the call, so CurrentX and CurrentY must be set
  // before printing.
  void Print(std::string text) { printed.push_back({text, currentX, currentY}); }

  // The modules of the lines drawn, one per line, in drawing order.
  std::vector<std::string> ColoursAsText() const {
    std::vector<std::string> out;
    for (const Line& l : lines) out.push_back(l.colour == 0 ? "bar" : "space");
    return out;
  }

  int drawWidth = 0;
  // The two differ from each other and from the positions passed in below, so a start taken from
  // the surface can be recognised.
  double currentX = 100, currentY = 50;
  std::string fontName;
  int fontSize = 0;
  std::vector<Line> lines;
  struct Printed {
    std::string text;
    double x, y;
  };
  std::vector<Printed> printed;
};

// A surface without a line width or text.
class BareSurface : public platform::Object {
 public:
  // DrawWidth, the font members, TextWidth and Print are left out, and the position can only be
  // read. The encoder has to draw its bars without them.
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<BareSurface>("BareSurface")
                                 .Method("Line", &BareSurface::DrawLine)
                                 .Get("CurrentX", &BareSurface::Zero)
                                 .Get("CurrentY", &BareSurface::Zero);
    return info;
  }
  void DrawLine(double, double, double, double, std::int32_t) { ++lines; }
  double Zero() const { return 0; }
  int lines = 0;
};

TEST(BarCode128, GenerarBarrasDrawsOneLinePerModuleAndReadsBack) {
  auto bc = std::make_shared<BarCode128>();
  auto surface = std::make_shared<Surface>();
  const std::string text = "T12345678901234";
  // X and Y given, density 2, height 40, text printed.
  Variant result = bc->Call("GenerarBarras", text, Variant(surface), cC128_B, 10.0, 20.0, 2.0, 40.0, true, "Arial",
                            std::int16_t{9});
  EXPECT_TRUE(result.ToBool());
  EXPECT_EQ(surface->drawWidth, 1);

  const std::string widths = Code128Modules(text);
  const auto modules = barcode_test::WidthsToModules(widths);
  // Ten white lines follow the symbol's own modules, as many as the blank modules skipped on the
  // left.
  ASSERT_EQ(surface->lines.size(), modules.size() + 10);
  for (std::size_t i = 0; i < surface->lines.size(); ++i) {
    const Surface::Line& l = surface->lines[i];
    // X, ten blank modules, then one module per line: with X 10 and density 2 the first line
    // stands at 10 + 20 = 30 and the next at 32.
    EXPECT_DOUBLE_EQ(l.x1, 10 + 10 * 2 + 2.0 * static_cast<double>(i));
    EXPECT_EQ(l.x1, l.x2);
    EXPECT_EQ(l.y1, 20);
    EXPECT_EQ(l.y2, 60);
    // The index is tested first because the last ten lines lie past the end of modules.
    const bool bar = i < modules.size() && modules[i];
    EXPECT_EQ(l.colour, bar ? 0 : 0xFFFFFF) << i;
  }

  // The recorded bars make a symbol the decoder reads.
  barcode_test::ModuleRow drawn;
  for (const Surface::Line& l : surface->lines) drawn.push_back(l.colour == 0);
  std::string rewidths;
  // Turns the drawn lines back into run widths: i is the start of a run and j the first line of
  // another colour, so the run is written as the digit j - i.
  for (std::size_t i = 0; i < drawn.size();) {
    std::size_t j = i;
    while (j < drawn.size() && drawn[j] == drawn[i]) ++j;
    // The white run that reaches the end is the right-hand margin and is left out. At ten lines it
    // would otherwise be written as the character after "9", which is no digit.
    if (drawn[i] || j < drawn.size()) rewidths += static_cast<char>('0' + (j - i));
    i = j;
  }
  EXPECT_EQ(barcode_test::DecodeCode128(rewidths), text);

  EXPECT_EQ(surface->fontName, "Arial");
  EXPECT_EQ(surface->fontSize, 9);
  ASSERT_EQ(surface->printed.size(), 1u);
  // Where the next line would stand, margin included. The text starts at the left margin of 20
  // plus half of what its width leaves of this end point, and sits where the bars stop, at 20 + 40
  // = 60.
  const double end = 10 + 10 * 2 + 2.0 * static_cast<double>(surface->lines.size());
  EXPECT_DOUBLE_EQ(surface->printed[0].x, 10 * 2 + (end - 7.0 * static_cast<double>(text.size())) / 2);
  EXPECT_DOUBLE_EQ(surface->printed[0].y, 60);
}

// Without options the density is 15 and the height 250: the first line is at 100 + 10 x 15 = 250
// and runs from 50 to 300. Printing the text is off by default.
TEST(BarCode128, GenerarBarrasTakesTheSurfacePositionAndDefaults) {
  auto bc = std::make_shared<BarCode128>();
  auto surface = std::make_shared<Surface>();
  bc->Call("GenerarBarras", "A", Variant(surface));
  ASSERT_FALSE(surface->lines.empty());
  EXPECT_DOUBLE_EQ(surface->lines[0].x1, 100 + 10 * 15);
  EXPECT_DOUBLE_EQ(surface->lines[0].y1, 50);
  EXPECT_DOUBLE_EQ(surface->lines[0].y2, 300);
  EXPECT_TRUE(surface->printed.empty());

  auto bare = std::make_shared<BareSurface>();
  // The missing DrawWidth does not stop the drawing, and every line still arrives. The object
  // itself is required: an empty reference raises 91.
  EXPECT_NO_THROW(bc->Call("GenerarBarras", "A", Variant(bare)));
  EXPECT_EQ(bare->lines, static_cast<int>(barcode_test::WidthsToModules(Code128Modules("A")).size()) + 10);
  EXPECT_EQ(ErrorOf([&] { bc->Call("GenerarBarras", "A", Variant(platform::ObjectRef())); }), 91);
}

// A Y of -1 asks for the surface's current row, whether it comes as a double, an integer or a
// text. The row used is then written back to the caller's variable; a Y of 20 comes back as it
// was.
TEST(BarCode128, GenerarBarrasWritesTheSurfaceRowBackIntoY) {
  auto bc = std::make_shared<BarCode128>();
  auto surface = std::make_shared<Surface>();
  struct Case {
    Variant y;
    double drawnAt;
    Variant after;
  } cases[] = {
      {Variant(-1.0), 50, Variant(50.0)},
      {Variant(std::int16_t{-1}), 50, Variant(50.0)},
      {Variant(20.0), 20, Variant(20.0)},
      {Variant("-1"), 50, Variant(50.0)},
  };
  for (auto& c : cases) {
    surface->lines.clear();
    // Invoke gets an array, so args[4] can be read after the call. The order is text, surface,
    // code set, X, Y.
    Variant args[] = {Variant("A"), Variant(surface), Variant::Missing(), Variant(5.0), c.y};
    bc->Invoke("GenerarBarras", platform::CallKind::Method, args);
    ASSERT_FALSE(surface->lines.empty());
    EXPECT_DOUBLE_EQ(surface->lines[0].y1, c.drawnAt);
    EXPECT_EQ(args[4], c.after) << c.y.ToString();
    EXPECT_DOUBLE_EQ(surface->lines[0].x1, 5 + 10 * 15) << "X is not taken from the surface";
  }
}

TEST(BarCode128, PrinterVariantSaysThereIsNoPrinter) {
  auto bc = std::make_shared<BarCode128>();
  try {
    bc->Call("GenerarBarrasImpresora", "A");
    FAIL();
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 482);
    EXPECT_NE(e.Description.find("GenerarBarras"), std::string::npos);
  }
}

// The check and end numbers are written as character codes, without the shift of 32 that the table
// uses: 65 gives "A" and 106 gives "j". Without a code set Texto uses A, unlike Barras, and "ab"
// gives (203 + 65 + 66 x 2) mod 103 = 91, the "[".
TEST(BarCode128, TextoForABarcodeFont) {
  // In set C a pair is weighted by the place of its first digit in the text, so 1, then 3: "1234"
  // gives (205 + 12 x 1 + 34 x 3) mod 103 = 319 mod 103 = 10, the line feed expected last.
  auto bc = std::make_shared<BarCode128>();
  // Start 204, the kept characters, check (204 + 33 + 17 x 2) mod 103 = 65, then 106.
  EXPECT_EQ(bc->Call("Texto", "A1", cC128_B).ToString(), Cp1252ToUtf8("\xCC" "A1" "Aj"));
  // Code set A keeps only values below 64; the check still counts "a" (65) and "b" (66).
  EXPECT_EQ(bc->Call("Texto", "ab").ToString(), Cp1252ToUtf8("\xCB" "[j"));
  // Code set C: the characters of values 12 and 34.
  EXPECT_EQ(bc->Call("Texto", "1234", cC128_C).ToString(), Cp1252ToUtf8("\xCD" ",B\nj"));
}

// A refused name leaves the old font in place. Case and outer blanks are ignored in the
// comparison, but an accepted name is stored as it was given. Liberation Sans must be installed
// where this runs.
TEST(BarCode128, FontChoice) {
  auto bc = std::make_shared<BarCode128>();
  EXPECT_FALSE(bc->Call("AsignarFuente", "No Such Family 4711").ToBool());
  EXPECT_EQ(bc->Get("fuente").ToString(), "PF_C128.ttf");
  EXPECT_TRUE(bc->Call("AsignarFuente", "  liberation SANS ").ToBool());
  EXPECT_EQ(bc->Get("fuente").ToString(), "  liberation SANS ");
}

// An object with a font list.
class FontHolder : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override {
    static const auto info = platform::ClassInfo::Of<FontHolder>("FontHolder")
                                 .Get("FontCount", &FontHolder::FontCount)
                                 .Get("Fonts", &FontHolder::Fonts)
                                 .Put("FontName", &FontHolder::SetFontName);
    return info;
  }
  std::int32_t FontCount() const { return static_cast<std::int32_t>(fonts.size()); }
  // Counts from 0, unlike the positions of the symbol table. An index outside the list throws
  // std::out_of_range.
  std::string Fonts(std::int32_t i) const { return fonts.at(static_cast<std::size_t>(i)); }
  void SetFontName(std::string v) { fontName = std::move(v); }
  std::vector<std::string> fonts;
  std::string fontName;
};

TEST(BarCode128, PonerFuenteGivesTheStoredFontWhenListed) {
  auto bc = std::make_shared<BarCode128>();
  auto holder = std::make_shared<FontHolder>();
  holder->fonts = {"Arial", " pf_c128.TTF "};
  EXPECT_TRUE(bc->Call("PonerFuente", Variant(holder)).ToBool());
  // The holder gets the encoder's stored spelling, not the one in its own list.
  EXPECT_EQ(holder->fontName, "PF_C128.ttf");

  holder->fonts = {"Arial"};
  // Cleared so that an assignment made by the second call would show.
  holder->fontName.clear();
  EXPECT_FALSE(bc->Call("PonerFuente", Variant(holder)).ToBool());
  EXPECT_EQ(holder->fontName, "");
  // Errors are swallowed: an object without fonts, or none at all.
  EXPECT_FALSE(bc->Call("PonerFuente", Variant(std::make_shared<C128>())).ToBool());
  EXPECT_FALSE(bc->Call("PonerFuente", Variant(platform::ObjectRef())).ToBool());
}

// The text becomes Windows-1252 before it is encoded, so "é" is the single byte 0xE9. Two thousand
// characters are more than a PDF417 symbol holds, and the answer is an empty text, not an error.
TEST(CPDF417, CodigoPDFByName) {
  auto pdf = std::make_shared<cPDF417>();
  EXPECT_EQ(pdf->Call("CodigoPDF", "AB").ToString(), Pdf417Rows("AB"));
  EXPECT_EQ(pdf->Call("CodigoPDF", "é").ToString(), Pdf417Rows("\xE9"));
  EXPECT_EQ(pdf->Call("CodigoPDF", "").ToString(), "");
  EXPECT_EQ(pdf->Call("CodigoPDF", std::string(2000, 'Q')).ToString(), "");
  // Rows or the empty text: always a text, never Empty.
  for (const char* text : {"AB", ""}) EXPECT_EQ(pdf->Call("CodigoPDF", text).Type(), platform::VarType::String) << text;
}

// Calls a late-bound caller makes on the encoder, row by row: the runtime
// error each ends in (0 for none); a row may check what it got as well.
struct EncoderCase {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::function<void(BarCode128&)> call;
  std::int32_t error;
};

// Listings name the row, never its bytes.
void PrintTo(const EncoderCase& row, std::ostream* out) { *out << row.name; }

class PublishedEncoder : public ::testing::TestWithParam<EncoderCase> {};

TEST_P(PublishedEncoder, EndsInItsRuntimeError) {
  // A new encoder for each row, because rows change its table.
  auto bc = std::make_shared<BarCode128>();
  EXPECT_EQ(ErrorOf([&] { GetParam().call(*bc); }), GetParam().error);
}

// The entry of a table position, as a caller reaches it.
std::shared_ptr<platform::Object> Entry(BarCode128& bc, std::int32_t position) {
  // The table's own entry comes back, not a copy: a Put on it changes what Barras returns. The
  // position is the symbol value plus 1.
  return bc.Get("Tabla").As<platform::Object>()->Get("Item", position).As<platform::Object>();
}

// The overflow rows turn on single products, not on the sum: 94 x 348 = 32712 still fits 16 bits,
// although the sum of all 348 products is far larger. Pairs of "99" pass the limit at weight 331,
// 99 x 331 = 32769. A blank has value 0, so its product stays 0 at any length.
INSTANTIATE_TEST_SUITE_P(
    Fixups, PublishedEncoder,
    ::testing::Values(
        // Each weighted value of the check is a 16-bit integer, as in the encoder: "~" (94) x 349 > 32767.
        EncoderCase{"TextoCheckPastSixteenBits", [](BarCode128& bc) { bc.Call("Texto", std::string(7000, '~'), cC128_B); }, 6},
        EncoderCase{"TextoCheckAtTheLimit", [](BarCode128& bc) { bc.Call("Texto", std::string(348, '~'), cC128_B); }, 0},
        EncoderCase{"TextoPairsPastSixteenBits", [](BarCode128& bc) { bc.Call("Texto", std::string(7000, '9'), cC128_C); }, 6},
        EncoderCase{"TextoBlanksNeverOverflow", [](BarCode128& bc) { bc.Call("Texto", std::string(40000, ' '), cC128_B); }, 0},
        EncoderCase{"GenerarBarrasTrueOnceDrawn",
                    [](BarCode128& bc) {
                      auto surface = std::make_shared<BareSurface>();
                      EXPECT_TRUE(bc.Call("GenerarBarras", "A1", Variant(surface)).ToBool());
                      EXPECT_GT(surface->lines, 0);
                    },
                    0},
        // The encoder reads the table as it stands, after every change.
        EncoderCase{"BarrasSeesAnEditedEntry",
                    [](BarCode128& bc) {
                      EXPECT_EQ(bc.Call("Barras", "Z").ToString(), Code128Modules("Z"));
                      // The table's own "Z" stands at position 59 (90 - 32 + 1), so the edited
                      // entry at 34 is met first.
                      Entry(bc, 34)->Put("Código", Variant("Z"));  // the entry of "A", value 33
                      EXPECT_EQ(bc.Call("Barras", "Z").ToString(), Code128Modules("A"));
                      // No entry has the code "A" now. Such a character is left out, and the bars
                      // equal those of an empty text.
                      EXPECT_EQ(bc.Call("Barras", "A").ToString(), Code128Modules(""));
                      // Position 107 is value 106, the stop symbol, whose pattern closes the bars.
                      Entry(bc, 107)->Put("Patrón", Variant("1111111"));
                      EXPECT_TRUE(bc.Call("Barras", "").ToString().ends_with("1111111"));
                    },
                    0},
        EncoderCase{"BarrasSeesARemovedEntry",
                    [](BarCode128& bc) {
                      // The stop symbol is fetched by its position, so without the last entry even
                      // a plain text ends in 9.
                      bc.Get("Tabla").As<platform::Object>()->Call("Remove", 107);
                      bc.Call("Barras", "A");
                    },
                    9},
        EncoderCase{"BarrasSeesTheSecondTableOfAnotherInit",
                    [](BarCode128& bc) {
                      bc.Call("InicializarTabla");
                      EXPECT_EQ(bc.Get("Tabla").As<platform::Object>()->Get("Count").ToLong(), 214);
                      EXPECT_EQ(bc.Call("Barras", "A1").ToString(), Code128Modules("A1"));
                    },
                    0},
        EncoderCase{"EnumerationLeavesTheTableAlone",
                    [](BarCode128& bc) {
                      auto items = bc.Get("Tabla").As<platform::Object>()->Get("NewEnum").As<platform::Collection>();
                      // NewEnum hands out a separate collection: taking item 34, the "A", out of
                      // it leaves Tabla whole.
                      items->Remove(Variant(std::int32_t{34}));
                      EXPECT_EQ(bc.Call("Barras", "A").ToString(), Code128Modules("A"));
                    },
                    0}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace barcode
