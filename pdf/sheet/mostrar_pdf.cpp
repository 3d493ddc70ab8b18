// cPDF: the dispensing sheet of a batch. Every request of the list repeats its
// product and identifier in text and as barcodes (Code 128 for the identifier,
// PDF417 for the dispensation payload), four to an A4 page under a header with
// the patient's TIS (text and Code 128), name and the logo.
//
// The list and its requests are read by member name, as any automation caller
// would, so the writer needs nothing of the dispensing classes.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/cpdf417.h"
#include "pdf/barcode/pdf417.h"
#include "pdf/sheet/barcode_font.h"
#include "pdf/sheet/logo.h"
#include "pdf/sheet/payload.h"
#include "pdf/sheet/slot_layout.h"
#include "pdf/sheet/symbol_fit.h"
#include "pdf/writer/cpdf.h"
#include "platform/error.h"
#include "platform/module.h"

namespace pdf {
namespace {

constexpr std::int32_t kBlack = 0;
constexpr std::int32_t kWhite = 0xFFFFFF;

std::string Text(platform::Object& item, std::string_view member) { return item.Get(member).ToString(); }

platform::ObjectRef ObjectOf(const platform::Variant& value) {
  platform::ObjectRef object = value.ToObject();
  if (!object) platform::Raise(platform::err::kObjectVariableNotSet, "Interface");
  return object;
}

// The modules of a module-width string: its digits added up.
int PatternModules(const std::string& pattern) {
  int modules = 0;
  for (char c : pattern) modules += c >= '0' && c <= '9' ? c - '0' : 0;
  return modules;
}

}  // namespace

platform::Variant cPDF::mostrarPDF(platform::ObjectRef objListaDispensaciones) {
  sheet::PrepareBarcodeFont();

  std::string file = platform::ModuleFolder();
  if (file.empty() || file.back() != '/') file += '/';
  file += std::string(platform::CurrentModule().title) + ".pdf";
  // The sheet's five fonts are its own: a writer used before starts clean.
  SetFonts(std::make_shared<cFonts>());
  if (!PDFCreate(file)) return {};  // its message box has been shown
  try {
    if (!objListaDispensaciones) platform::Raise(platform::err::kObjectVariableNotSet, "Interface");
    WriteSheet(*objListaDispensaciones);
    PDFClose();
  } catch (...) {
    // A half-written sheet is neither shown nor left open: the next one
    // starts from nothing.
    Abandon();
    throw;
  }
  Show();
  return {};
}

void cPDF::WriteSheet(platform::Object& list) {
  code128_ = std::make_shared<barcode::BarCode128>();
  codepdf417_ = std::make_shared<barcode::cPDF417>();
  fonts_->Add("F1", "Times New Roman", TrueType, Italic, WinAnsiEncoding);
  fonts_->Add("F2", "Helvetica", Type1, Normal, WinAnsiEncoding);
  fonts_->Add("F3", "Palace Script MT", TrueType, Normal, WinAnsiEncoding);
  fonts_->Add("F4", "Arial", TrueType, Normal, WinAnsiEncoding);
  fonts_->Add("F5", "Code PDF417", TrueType, Normal, WinAnsiEncoding);
  LoadImage(platform::Variant(platform::ObjectRef(std::make_shared<sheet::LogoControl>())), "logoTarvo", true, false);

  auto& code128 = static_cast<barcode::BarCode128&>(*code128_);
  auto& codepdf417 = static_cast<barcode::cPDF417&>(*codepdf417_);
  platform::ObjectRef requests = ObjectOf(list.Get("Dispensaciones"));
  platform::ObjectRef first = ObjectOf(requests->Get("Item", std::int32_t{1}));
  const std::string tis = Text(*first, "Tis");
  const std::string patient = Text(*first, "NombrePaciente");
  const std::string headerPattern = code128.Barras(tis, barcode::cC128_B);
  const std::int16_t count = requests->Get("Count").ToInteger();

  for (std::int16_t i = 1; i <= count; ++i) {
    const std::int16_t place = static_cast<std::int16_t>((i - 1) % sheet::slot::kPerPage);
    if (place == 0) {
      NewPage(A4_Vertical);
      DrawBarPattern(headerPattern, 60, 20);
      DrawHeaderRules();
      WImage(40, 460, 25, 80, "logoTarvo", 0);
      WTextBox(50, 20, 100, 150, "TIS: ", "F4", 10);
      WTextBox(50, 60, 100, 150, tis, "F1", 10);
      WTextBox(50, 200, 100, 150, "Paciente: ", "F4", 10);
      WTextBox(50, 280, 100, 300, patient, "F1", 10);
    }
    const std::int16_t b = static_cast<std::int16_t>(sheet::slot::kHeight * place);
    platform::ObjectRef request = ObjectOf(requests->Get("Item", std::int32_t{i}));
    platform::Object& item = *request;

    const std::string payload = sheet::DispensationPayload({Text(item, "FechaPrescripcion"),
                                                             Text(item, "CodigoColegiadoPrescriptor"),
                                                             Text(item, "CodigoDispensado"),
                                                             Text(item, "EnvasesDispensados"), tis});
    const std::string identifier =
        sheet::RegimeLetter(item.Get("RegimenReceta").ToLong()) + Text(item, "IDPrescripcion");
    const std::vector<std::string> rows = sheet::SymbolRows(codepdf417.CodigoPDF(payload).ToString());
    const std::string identifierPattern = code128.Barras(identifier, barcode::cC128_B);
    // A sheet whose request lacks its symbol, or carries one that no reader
    // can decode, would pass for a complete one.
    if (!SymbolReadsInItsSlot(rows, PatternModules(identifierPattern)))
      platform::Raise(platform::err::kInvalidProcedureCall, "Interface",
                      "No se puede codificar en PDF417 la dispensación " + identifier);
    DrawSymbolRows(rows, static_cast<std::int16_t>(b + sheet::slot::kSymbolTop));
    DrawBoxRow(static_cast<std::int16_t>(b + sheet::slot::kBoxRowTop));
    DrawRule(static_cast<std::int16_t>(b + sheet::slot::kRuleY));
    WTextBox(static_cast<std::int16_t>(b + 190), 50, 100, 150,
             Text(item, "CodigoDispensado") + " - " + Text(item, "NombreMedicamento"), "F4", 10);
    DrawBarPattern(identifierPattern, sheet::slot::kIdentifierBarsLeft,
                   static_cast<std::int16_t>(b + sheet::slot::kIdentifierBarsTop));
    WTextBox(static_cast<std::int16_t>(b + 225), 50, 100, 150, identifier, "F1", 10);
  }
}

void cPDF::DrawHeaderRules() {
  SetColors(kBlack, -1);
  SetLineFormat();
  MoveTo(20, 50);
  WLineTo(560, 50);
  LineStroke();
  SetLineFormat();
  MoveTo(20, 70);
  WLineTo(560, 70);
  LineStroke();
}

void cPDF::DrawRule(std::int16_t y) {
  SetColors(kBlack, -1);
  SetLineFormat(sheet::slot::kLineWidth);
  MoveTo(sheet::slot::kRuleLeft, y);
  WLineTo(sheet::slot::kRuleRight, y);
  LineStroke();
}

void cPDF::DrawBoxRow(std::int16_t Top) {
  SetColors(kBlack, -1);
  for (std::int16_t left : sheet::slot::kBoxLefts)
    WTextBox(Top, left, sheet::slot::kBoxHeight, sheet::slot::kBoxWidth, "", "F1", 10, hRight, vTop, kBlack,
             sheet::slot::kLineWidth, kBlack, false, 0);
}

bool cPDF::SymbolReadsInItsSlot(const std::vector<std::string>& rows, int identifierModules) {
  // The shape a reader finds in the rows' indicators, its level above all.
  const std::optional<barcode::Pdf417Shape> shape = barcode::ReadPdf417Shape(rows);
  if (!shape) return false;
  for (const std::string& row : rows) {
    // Laid out as its text box will lay it out: one line, or its end lands on the rows below.
    if (GetCellHeight(row, "F5", sheet::slot::kSymbolFontSize, sheet::slot::kSymbolBoxWidth) !=
        sheet::slot::kSymbolFontSize)
      return false;
  }
  return sheet::RowsReadInTheSlot(*shape, identifierModules);
}

void cPDF::DrawSymbolRows(const std::vector<std::string>& rows, std::int16_t top) {
  std::int16_t k = 0;
  for (const std::string& row : rows) {
    ++k;
    WTextBox(static_cast<std::int16_t>(top + sheet::slot::kRowPitch * k), sheet::slot::kSymbolLeft, 100,
             sheet::slot::kSymbolBoxWidth, row, "F5", sheet::slot::kSymbolFontSize);
  }
}

// The bars' height, the quiet zone and the lines' width and spacing are the
// layout's, which the check that a symbol reads beside them also weighs.
void cPDF::DrawBarPattern(const std::string& pattern, std::int16_t x, std::int16_t y) {
  auto line = [&](std::int32_t colour) {
    SetColors(colour, -1);
    SetLineFormat(sheet::slot::kLineWidth);
    MoveTo(x, y);
    WLineTo(x, y + sheet::slot::kBarHeight);
    LineStroke();
    x = static_cast<std::int16_t>(x + sheet::slot::kLineWidth);
  };
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const char c = pattern[p];
    const int modules = c >= '0' && c <= '9' ? c - '0' : 0;
    // Positions count from 1: odd ones are bars, even ones spaces.
    for (int m = 0; m < modules; ++m) line(p % 2 == 0 ? kBlack : kWhite);
  }
  for (int m = 0; m < sheet::slot::kQuietZone; ++m) line(kWhite);  // the quiet zone
}

}  // namespace pdf
