// The published enumerations of the PDF writer, with the values callers pass.
#pragma once

#include <cstdint>

namespace pdf {

// The enumerators are unscoped and land directly in namespace pdf, so a new one must not reuse a
// name such as Normal, Symbol or Path.
enum eEncoding : std::int32_t { MacRomanEncoding = 0, MacExpertEncoding = 1, WinAnsiEncoding = 2 };

enum Page_Size : std::int32_t {
  A4_Vertical = 0,
  A4_Horizontal = 1,
  Folio_Vertical = 2,
  Folio_Horizontal = 3,
  UsarAnchoAlto = 4,
};

enum eTextState : std::int32_t {
  BeginText = 0,
  SetFont = 1,
  SetColor = 2,
  SetPos = 3,
  TextShow = 4,
  NewLine = 5,
  CharSpace = 6,
  WordSpace = 7,
  HorizontalScale = 8,
  TextLeading = 9,
  RenderMode = 10,
  TextRise = 11,
  TransformationMatrix = 12,
  EndText = 13,
};

// Cap and join values equal the operands of PDF's J and j operators.
enum eLineCap : std::int32_t { ButtCap = 0, RoundCap = 1, ProyectingSquareCap = 2 };
enum eLineJoin : std::int32_t { MilterJoin = 0, RoundJoin = 1, BevelJoin = 2 };

// Numbered like the operand of PDF's Tr operator: 4 to 7 repeat 0 to 3 and also add the text to
// the clipping path.
enum eRenderMode : std::int32_t {
  FillText = 0,
  StrokeText = 1,
  FillStroke = 2,
  Invisible = 3,
  FillPath = 4,
  StrokePath = 5,
  FillStrokePath = 6,
  Path = 7,
};

enum eType : std::int32_t { TrueType = 0, Type1 = 1 };
// The values combine as bits: Bold 1 | Italic 2 = BoldItalic 3.
enum eStyle : std::int32_t { Normal = 0, Bold = 1, Italic = 2, BoldItalic = 3 };

enum AlignH : std::int32_t { hLeft = 0, hRight = 1, hCenter = 2, hjustify = 3 };
enum AlignV : std::int32_t { vTop = 0, vBottom = 1, vMiddle = 2 };

// For Times, Helvetica and Courier, bold is the regular value plus 4, italic plus 8 and bold
// italic plus 11: Helvetica 1 gives 5, 9 and 12.
enum eBaseFont : std::int32_t {
  Times_Roman = 0,
  Helvetica = 1,
  Courier = 2,
  Symbol = 3,
  Times_Bold = 4,
  Helvetica_Bold = 5,
  Courier_Bold = 6,
  ZapfDingbats = 7,
  Times_Italic = 8,
  Helvetica_Oblique = 9,
  Courier_Oblique = 10,
  Times_BoldItalic = 11,
  Helvetica_BoldOblique = 12,
  Courier_BoldOblique = 13,
};

}  // namespace pdf
