// cPDF's member table for late-bound callers, in the class's slot order.
#include "pdf/writer/cpdf.h"

namespace pdf {

// The table is one function-local static shared by all cPDF objects: the first call builds it,
// later calls return the same object, and the language makes that first build run once even when
// threads race for it. It must therefore hold nothing that differs between instances; the entries
// name members, and the object to act on comes with the call.
const platform::ClassInfo& cPDF::Class() const {
  // The late-bound forms of the members that C++ callers use otherwise.
  constexpr auto pdfCreate = static_cast<bool (cPDF::*)(platform::Variant*)>(&cPDF::PDFCreate);
  // LoadImage has two overloads, one taking a decoded Picture and one taking a Variant. The cast
  // selects the Variant form, since its address alone would be ambiguous. The parameter list must
  // match the declaration exactly, optionals included, or this line stops compiling.
  constexpr auto loadImage = static_cast<void (cPDF::*)(const platform::Variant&, const std::string&,
                                                        std::optional<bool>, std::optional<bool>)>(&cPDF::LoadImage);
  // Of the two AddOutline overloads this is the one returning void: the page number it settles on
  // goes back through the Variant pointer, whereas the other overload returns it as its result.
  constexpr auto addOutline =
      static_cast<void (cPDF::*)(std::string, std::string, std::optional<std::string>, platform::Variant*,
                                 std::optional<std::int16_t>, std::optional<std::int16_t>,
                                 std::optional<std::int16_t>)>(&cPDF::AddOutline);
  // Each entry ties a text name to a member pointer. The compiler checks the pointer but not the
  // text, so renaming a C++ member leaves the late-bound name as it was, and a misspelt name still
  // compiles. Property takes a getter and a setter; PageHeight, PageCount and PageWidth go through
  // Get with a getter alone and so offer no assignment. New entries have to respect the slot
  // order: one put in the middle moves those after it.
  static const auto info = platform::ClassInfo::Of<cPDF>("cPDF")
                               .Property("Fonts", &cPDF::Fonts, &cPDF::SetFonts)
                               .Property("Bloques", &cPDF::Bloques, &cPDF::SetBloques)
                               .Property("code128", &cPDF::code128, &cPDF::Setcode128)
                               .Property("codepdf417", &cPDF::codepdf417, &cPDF::Setcodepdf417)
                               .Property("Author", &cPDF::Author, &cPDF::SetAuthor)
                               .Property("CreationDate", &cPDF::CreationDate, &cPDF::SetCreationDate)
                               .Property("Creator", &cPDF::Creator, &cPDF::SetCreator)
                               .Property("Producer", &cPDF::Producer, &cPDF::SetProducer)
                               .Property("Title", &cPDF::Title, &cPDF::SetTitle)
                               .Property("Subject", &cPDF::Subject, &cPDF::SetSubject)
                               .Property("Keywords", &cPDF::Keywords, &cPDF::SetKeywords)
                               .Property("FileName", &cPDF::FileName, &cPDF::SetFileName)
                               .Property("TextEncoding", &cPDF::TextEncoding, &cPDF::SetTextEncoding)
                               .Get("PageHeight", &cPDF::PageHeight)
                               .Get("PageCount", &cPDF::PageCount)
                               .Get("PageWidth", &cPDF::PageWidth)
                               .Method("GetTextWidth", &cPDF::GetTextWidth)
                               .Method("GetCellHeight", &cPDF::GetCellHeight)
                               .Method("PDFCreate", pdfCreate)
                               .Method("AddOutline", addOutline)
                               .Method("Show", &cPDF::Show)
                               .Method("NewPage", &cPDF::NewPage)
                               .Method("ClosePage", &cPDF::ClosePage)
                               .Method("PDFClose", &cPDF::PDFClose)
                               .Method("GetPDFStream", &cPDF::GetPDFStream)
                               .Method("SetTextColor", &cPDF::SetTextColor)
                               .Method("WTextCode", &cPDF::WTextCode)
                               .Method("WCode", &cPDF::WCode)
                               .Method("WText", &cPDF::WText)
                               .Method("WGrid", &cPDF::WGrid)
                               .Method("WTextBox", &cPDF::WTextBox)
                               .Method("SetColors", &cPDF::SetColors)
                               .Method("SetLineFormat", &cPDF::SetLineFormat)
                               .Method("MoveTo", &cPDF::MoveTo)
                               .Method("WLineTo", &cPDF::WLineTo)
                               .Method("SaveGraphicState", &cPDF::SaveGraphicState)
                               .Method("RestoreGraphicState", &cPDF::RestoreGraphicState)
                               .Method("LineStroke", &cPDF::LineStroke)
                               .Method("WCurve", &cPDF::WCurve)
                               .Method("WCircle", &cPDF::WCircle)
                               .Method("WRectangle", &cPDF::WRectangle)
                               .Method("LoadImageFromFile", &cPDF::LoadImageFromFile)
                               .Method("LoadImage", loadImage)
                               .Method("WImage", &cPDF::WImage)
                               .Method("CreaBloque", &cPDF::CreaBloque)
                               .Method("WBloque", &cPDF::WBloque)
                               .Method("mostrarPDF", &cPDF::mostrarPDF)
                               .Default("FileName");
  // The reference stays valid after the call because the table has static storage, and it is
  // const, so callers share it without being able to change it.
  return info;
}

}  // namespace pdf
