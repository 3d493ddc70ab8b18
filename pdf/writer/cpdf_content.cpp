// cPDF: the page content operators and the text measuring members.
#include <algorithm>
#include <cmath>

#include "pdf/writer/cpdf.h"
#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "platform/convert.h"
#include "platform/error.h"

namespace pdf {
namespace {

// A caller may pass fewer operands than its text code needs. The check turns that into a subscript
// error instead of a read past the vector, and since WTextCode fetches its operands before it
// writes, no partial operator reaches the page.
const platform::Variant& Arg(const std::vector<platform::Variant>& data, std::size_t index) {
  if (index >= data.size()) platform::Raise(platform::err::kSubscriptOutOfRange);
  return data[index];
}

// The text of an operand: a number in the general form, a text unchanged.
std::string Operand(const platform::Variant& v) {
  // Numeric variants go through General so that they all get one spelling; a text such as a font
  // name, or a number already given as text, falls to the default and is not reformatted.
  switch (v.Type()) {
    case platform::VarType::Integer:
    case platform::VarType::Long:
    case platform::VarType::Double: return General(v.ToDouble());
    default: return v.ToString();
  }
}

// Characters become single bytes before the hexadecimal step, so each takes two digits: "Añ" gives
// the bytes 41 F1 and the result "<41F1> Tj", operator included.
std::string HexText(std::string_view utf8) { return HexShow(ToAnsi(utf8)); }

// cos a, sin a, -sin a, cos a with a = degrees x 3.1415 / 180, as "0.0000".
std::string Rotation(double degrees) {
  // At 90 degrees a is 1.57075, which at four decimals gives "0.0000 1.0000 -1.0000 0.0000". These
  // are the first four numbers of a PDF matrix; the caller adds the two for the position.
  double a = degrees * 3.1415 / 180;
  return Fixed(std::cos(a), 4) + " " + Fixed(std::sin(a), 4) + " " + Fixed(-std::sin(a), 4) + " " +
         Fixed(std::cos(a), 4);
}

}  // namespace

double cPDF::GetTextWidth(const std::string& Text, const std::string& FontName, std::int16_t FontSize) {
  return FontList().Key(FontName)->TextWidth(Text, FontSize, 1.0);
}

// The height is the number of lines the text wraps to in CellWidth, times the font size with no
// extra leading: three lines at size 12 give 36.
double cPDF::GetCellHeight(const std::string& Text, const std::string& FontName, std::int16_t FontSize,
                           std::int16_t CellWidth) {
  auto font = FontList().Key(FontName);
  // lastCellFont_ carries the font name over from the previous call. A change of font goes through
  // CountLinesWithMetrics, a repeat of the same one through CountLines, so calls alternating
  // between two fonts take the first way each time.
  std::int16_t lines = FontName == lastCellFont_ ? font->CountLines(Text, FontSize, CellWidth)
                                                 : font->CountLinesWithMetrics(Text, FontSize, CellWidth);
  lastCellFont_ = FontName;
  // The product is formed in double and then narrowed, so a height beyond 16 bits is an error and
  // does not wrap.
  return platform::ToInteger(static_cast<double>(lines) * FontSize);
}

void cPDF::WTextCode(std::int32_t Code, const std::vector<platform::Variant>& vData) {
  // Outside an open text object every code but BeginText is dropped silently, before its operands
  // are looked at. BeginText and EndText keep textOpen_, which WText reads as well.
  if (Code != BeginText && !textOpen_) return;
  switch (Code) {
    case BeginText:
      Line("BT");
      textOpen_ = true;
      break;
    case SetFont: {
      Line(PdfName(Operand(Arg(vData, 0))) + " " + Operand(Arg(vData, 1)) + " Tf");
      break;
    }
    case SetColor: Line(ColorComponents(Arg(vData, 0).ToLong()) + " rg"); break;
    case SetPos: {
      const platform::Variant& x = Arg(vData, 0);
      // Callers count y down from the top of the page while PDF counts up from the bottom: on a
      // page 842 high, 100 becomes 742.
      double y = PageHeight() - Arg(vData, 1).ToDouble();
      Line(Operand(x) + " " + General(y) + " Td");
      break;
    }
    case TextShow: Doc().WriteAnsi(HexText(Arg(vData, 0).ToString())); break;
    case NewLine: Line("T*"); break;
    case CharSpace: Line(Operand(Arg(vData, 0)) + " Tc"); break;
    case WordSpace: Line(Operand(Arg(vData, 0)) + " Tw"); break;
    case HorizontalScale: Line(Operand(Arg(vData, 0)) + " Tz"); break;
    case TextLeading: Line(Operand(Arg(vData, 0)) + " TL"); break;
    case RenderMode: Line(Operand(Arg(vData, 0)) + " Tr"); break;
    case TextRise: Line(Operand(Arg(vData, 0)) + " Ts"); break;
    // All six numbers are gathered before the line is written, so a missing one raises with
    // nothing on the page. Unlike SetPos, the vertical position is not turned round here: it
    // counts from the bottom.
    case TransformationMatrix: {
      std::string m;
      for (std::size_t i = 0; i < 6; ++i) m += Fixed(Arg(vData, i).ToDouble(), 4) + " ";
      Line(m + "Tm");
      break;
    }
    case EndText:
      Line("ET");
      textOpen_ = false;
      break;
    default: break;
  }
}

// The text reaches the page as it stands, so the caller answers for valid operators and for
// matching each q with a Q.
void cPDF::WCode(const std::string& Text) { Line(Text); }

void cPDF::WText(std::int16_t Top, std::int16_t Left, const std::string& Text, const std::string& FontName,
                 std::int16_t FontSize, std::optional<double> Rotation) {
  // The result is not used; the lookup stands before the first write so that an error raised by it
  // leaves the page content untouched.
  FontList().Key(FontName);
  Output& out = Doc();
  std::int16_t y = platform::ToInteger(static_cast<double>(PageHeight()) - Top);
  out.Write("q");
  if (!textOpen_) out.Write("BT");
  out.Write(PdfName(FontName) + " " + Whole(FontSize) + " Tf");
  // The parameter Rotation hides the function of that name, hence the pdf:: prefix.
  out.Write(pdf::Rotation(Rotation.value_or(0)) + " " + Fixed(Left, 4) + " " + Fixed(y, 4) + " Tm");
  out.Write(ColorComponents(textColor_) + " rg");
  out.WriteAnsi(HexText(Text));
  if (!textOpen_) out.Write("ET");
  out.Write("Q");
}

void cPDF::WTextBox(std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width,
                    const std::string& Text, const std::string& FontName, std::int16_t FontSize,
                    std::optional<std::int32_t> hAlign, std::optional<std::int32_t> vAlign,
                    std::optional<std::int32_t> TextColor, std::optional<std::int16_t> Border,
                    std::optional<std::int32_t> BorderColor, std::optional<bool> FillBox,
                    std::optional<std::int16_t> margin) {
  auto font = FontList().Key(FontName);
  Output& out = Doc();
  const std::int16_t border = Border.value_or(0), TextMargin = margin.value_or(0);
  // The frame uses the outer box and comes before BT, because path operators are not allowed
  // inside a text object; the text is then painted over any fill. With no border the rectangle is
  // skipped altogether, whatever FillBox says.
  if (border > 0) WRectangle(Top, Left, Height, Width, border, BorderColor.value_or(0), FillBox.value_or(false));
  if (TextMargin > 0) {
    Top = platform::ToInteger(static_cast<double>(Top) + TextMargin);
    Left = platform::ToInteger(static_cast<double>(Left) + TextMargin);
    // The margin is taken off both sides, but neither side drops below the font size: height 12
    // with margin 5 and size 10 would leave 2 and is raised to 10.
    Height = std::max(platform::ToInteger(static_cast<double>(Height) - 2.0 * TextMargin), FontSize);
    Width = std::max(platform::ToInteger(static_cast<double>(Width) - 2.0 * TextMargin), FontSize);
  }
  out.Write("BT");
  out.Write(PdfName(FontName) + " " + Whole(FontSize) + " Tf");
  out.Write(ColorComponents(TextColor.value_or(0)) + " rg");
  // WriteTextBox takes the vertical alignment before the horizontal one, the reverse of this
  // method's own parameters.
  font->WriteTextBox(out, Top, Left, Height, Width, Text, FontSize, vAlign.value_or(vTop), hAlign.value_or(hLeft),
                     FontName);
  out.Write("ET");
}

void cPDF::SetColors(std::optional<std::int32_t> ForeColor, std::optional<std::int32_t> FillColor) {
  // -1 stands for a colour left out, and that colour of the graphics state stays as it was. The
  // fill colour also paints text; RG sets only the stroke.
  const std::int32_t fore = ForeColor.value_or(-1), fill = FillColor.value_or(-1);
  if (fill != -1) Line(ColorComponents(fill) + " rg");
  if (fore != -1) Line(ColorComponents(fore) + " RG");
}

void cPDF::SetLineFormat(std::optional<std::int16_t> LineWidth, std::optional<std::int32_t> LineCap,
                         std::optional<std::int32_t> LineJoin, std::optional<std::int16_t> DashPhase,
                         std::optional<std::string> DashArray) {
  // The width is checked before the first line is written. All four settings are written on every
  // call, so one left out returns to its default and does not keep its earlier value.
  const std::int16_t width = LineWidth.value_or(1);
  if (width < 0 || width > 255) platform::Raise(platform::err::kOverflow);
  Line(Whole(width) + " w");
  Line(Whole(LineCap.value_or(ButtCap)) + " J");
  Line(Whole(LineJoin.value_or(BevelJoin)) + " j");
  Line(DashArray.value_or("[]") + " " + Whole(DashPhase.value_or(0)) + " d");
}

void cPDF::MoveTo(double X, double Y) { Line(Fixed(X, 2) + " " + Fixed(PageHeight() - Y, 2) + " m"); }

void cPDF::WLineTo(double X, double Y, std::optional<double> startX, std::optional<double> startY) {
  const double StartX = startX.value_or(0), StartY = startY.value_or(0);
  // A start whose coordinates add up to 0, as when both are left out, writes no move, and the line
  // continues from the current point of the path.
  if (StartX + StartY != 0) MoveTo(StartX, StartY);
  Line(General(X) + " " + Rounded(PageHeight() - Y) + " l");
}

void cPDF::SaveGraphicState() { Line("q"); }
void cPDF::RestoreGraphicState() { Line("Q"); }
void cPDF::LineStroke() { Line("S"); }

void cPDF::WCurve(double X, double Y, std::optional<std::int16_t> cx1, std::optional<std::int16_t> cy1,
                  std::optional<std::int16_t> cx2, std::optional<std::int16_t> cy2, std::optional<double> startX,
                  std::optional<double> startY) {
  const std::int16_t height = PageHeight();
  const std::int16_t ControlX1 = cx1.value_or(0), ControlY1 = cy1.value_or(0), ControlX2 = cx2.value_or(0),
                     ControlY2 = cy2.value_or(0);
  const double StartX = startX.value_or(0), StartY = startY.value_or(0);
  // The control values are 16-bit integers, and so is every sum and difference
  // of them: leaving that range is error 6, never a wrapped number.
  auto add = [](std::int32_t a, std::int32_t b) { return platform::ToInteger(static_cast<double>(a) + b); };
  if (StartX + StartY != 0) MoveTo(StartX, StartY);
  // Without control points the curve is a straight line. Each sum goes through add, so large
  // values raise an overflow instead of passing for 0.
  if (add(add(add(ControlX1, ControlY1), ControlX2), ControlY2) == 0) {
    WLineTo(X, Y, StartX, StartY);
    return;
  }
  std::string end = General(X) + " " + Rounded(height - Y);
  // The control heights are turned round like y elsewhere, but within 16 bits: page height 842 and
  // ControlY1 100 give 742.
  std::string c1 = Whole(ControlX1) + " " + Whole(add(height, -ControlY1));
  std::string c2 = Whole(ControlX2) + " " + Whole(add(height, -ControlY2));
  if (add(ControlX2, ControlY2) == 0)
    Line(c1 + " " + end + " v");
  else if (add(ControlX1, ControlY1) == 0)
    Line(c2 + " " + end + " y");
  else
    Line(c1 + " " + c2 + " " + end + " c");
}

void cPDF::WCircle(double X, double Y, double Radio) {
  // Four Bézier curves make the circle, each covering a quarter, with control points at distance k
  // along the tangents: radius 100 gives k 55.2. The path starts at the right and runs over the
  // top, the left and the bottom; each curve begins where the last one ended, so their order
  // matters.
  const double r = Radio, k = 0.552 * r, y = PageHeight() - Y;
  auto pt = [](double a, double b) { return Fixed(a, 2) + " " + Fixed(b, 2); };
  Line("q");
  Line(pt(X + r, y) + " m");
  Line(pt(X + r, y + k) + " " + pt(X + k, y + r) + " " + pt(X, y + r) + " c");
  Line(pt(X - k, y + r) + " " + pt(X - r, y + k) + " " + pt(X - r, y) + " c");
  Line(pt(X - r, y - k) + " " + pt(X - k, y - r) + " " + pt(X, y - r) + " c");
  Line(pt(X + k, y - r) + " " + pt(X + r, y - k) + " " + pt(X + r, y) + " c");
  // The small s closes the path before stroking it, which joins the end to the start without a
  // gap.
  Line("s");
  Line("Q");
}

void cPDF::WRectangle(std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width,
                      std::optional<std::int16_t> Border, std::optional<std::int32_t> borderColor,
                      std::optional<bool> Fill) {
  const std::int32_t BorderColor = borderColor.value_or(0);
  std::int16_t y = platform::ToInteger(static_cast<double>(PageHeight()) - Top);
  Line("q");
  Line(Whole(Border.value_or(1)) + " w");
  Line(ColorComponents(BorderColor) + " RG");
  // The corner given is the upper left one, so the height is negative to make the rectangle extend
  // downwards: Top 100 and Height 50 on a page 842 high span 742 down to 692.
  Line(Whole(Left) + " " + Whole(y) + " " + Whole(Width) + " " + Whole(-Height) + " re");
  if (Fill.value_or(false)) {
    // There is no separate fill colour: the inside takes the border's.
    Line(ColorComponents(BorderColor) + " rg");
    Line("f");
  }
  Line("S");
  Line("Q");
}

void cPDF::WGrid() {
  const std::int32_t height = PageHeight(), width = PageWidth();
  Line("q");
  // The first line of each loop starts at 0, 0, for which WLineTo writes no move. This one gives
  // it its starting point; without it the path would begin with a line operator.
  MoveTo(0, 0);
  // Lines lie 10 units apart, and a remainder at the edge gets none: height 842 ends at 840. The
  // single S after both loops strokes them all. The 32-bit counter can step past a 16-bit height
  // without overflowing.
  for (std::int32_t y = 0; y <= height; y += 10) WLineTo(width, y, 0, y);
  MoveTo(0, 0);
  for (std::int32_t x = 0; x <= width; x += 10) WLineTo(x, height, x, 0);
  Line("S");
  Line("Q");
}

}  // namespace pdf
