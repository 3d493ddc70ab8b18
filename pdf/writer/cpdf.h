// The PDF writer: one document of PDF 1.3, written top to bottom into a file
// or into memory, byte for byte as the system has always written it (CR line
// ends, one byte per character in Windows-1252, "." decimal point).
//
//   cPDF pdf;
//   pdf.PDFCreate("/path/out.pdf");
//   pdf.Fonts()->Add("F1", "Helvetica", Type1);
//   pdf.NewPage(A4_Vertical);
//   pdf.WTextBox(50, 20, 100, 150, "Hola", "F1", 10);
//   pdf.PDFClose();
//
// Positions are points from the top left corner, y growing downwards.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/writer/cfonts.h"
#include "pdf/writer/coutline.h"
#include "pdf/writer/enums.h"
#include "pdf/writer/object_lists.h"
#include "pdf/writer/pictures.h"
#include "platform/automation.h"

namespace pdf {

class Output;

// The largest block file CreaBloque reads: a page's worth of operators is a
// few kilobytes, a letterhead with drawn artwork some hundreds.
inline constexpr std::size_t kMaxBlockFileBytes = 16u << 20;

class cPDF : public platform::Object {
 public:
  cPDF();
  ~cPDF() override;  // a document left open is dropped: nothing of it stays
  const platform::ClassInfo& Class() const override;

  // --- fields ---
  std::shared_ptr<cFonts> Fonts() const { return fonts_; }
  void SetFonts(std::shared_ptr<cFonts> v);
  std::shared_ptr<cBloques> Bloques() const { return bloques_; }
  void SetBloques(std::shared_ptr<cBloques> v) { bloques_ = std::move(v); }
  // The barcode encoders of the dispensing sheet (BarCode128, cPDF417).
  platform::ObjectRef code128() const { return code128_; }
  void Setcode128(platform::ObjectRef v) { code128_ = std::move(v); }
  platform::ObjectRef codepdf417() const { return codepdf417_; }
  void Setcodepdf417(platform::ObjectRef v) { codepdf417_ = std::move(v); }

  const std::string& Author() const { return author_; }
  void SetAuthor(std::string v) { author_ = std::move(v); }
  platform::Variant CreationDate() const { return creationDate_; }
  void SetCreationDate(platform::Variant v) { creationDate_ = std::move(v); }
  const std::string& Creator() const { return creator_; }
  void SetCreator(std::string v) { creator_ = std::move(v); }
  const std::string& Producer() const { return producer_; }
  void SetProducer(std::string v) { producer_ = std::move(v); }
  const std::string& Title() const { return title_; }
  void SetTitle(std::string v) { title_ = std::move(v); }
  const std::string& Subject() const { return subject_; }
  void SetSubject(std::string v) { subject_ = std::move(v); }
  const std::string& Keywords() const { return keywords_; }
  void SetKeywords(std::string v) { keywords_ = std::move(v); }
  const std::string& FileName() const { return fileName_; }
  void SetFileName(std::string v) { fileName_ = std::move(v); }
  std::int32_t TextEncoding() const { return textEncoding_; }
  void SetTextEncoding(std::int32_t v) { textEncoding_ = v; }

  // Size of the current page in points (0 before the document's first page)
  // and the number of pages started.
  std::int16_t PageHeight() const;
  std::int16_t PageCount() const;
  std::int16_t PageWidth() const;

  // --- document ---
  // Starts a document: into the file cFileName (which becomes FileName), or
  // into memory when it is empty. Every call starts afresh, also on a reused
  // object. False after a message box when the file cannot be written.
  bool PDFCreate(std::optional<std::string> cFileName = {});
  // The late-bound form: cFileName is the caller's variable (nullptr when left
  // out); given empty, it receives FileName.
  bool PDFCreate(platform::Variant* cFileName);
  // Page_Size, or any other value for nWidth x nHeight.
  void NewPage(std::int32_t nSize, std::optional<std::int16_t> nWidth = {}, std::optional<std::int16_t> nHeight = {});
  void ClosePage();
  void PDFClose();
  // The document written into memory so far; empty in file mode.
  std::vector<std::uint8_t> GetPDFStream() const;
  // Opens the file with its program; nothing in memory mode.
  void Show();

  // --- bookmarks ---
  // Adds a bookmark, written at close. A Page left out (or -1) is the page
  // being written; the result is the page used. A Name already held (in any
  // case) adds nothing.
  std::int16_t AddOutline(const std::string& Name, const std::string& Text, std::optional<std::string> Parent = {},
                          std::optional<std::int16_t> Page = {}, std::optional<std::int16_t> PosY = {},
                          std::optional<std::int16_t> PosX = {}, std::optional<std::int16_t> PercentZoom = {});
  // The late-bound form: Page is the caller's variable and receives the page used.
  void AddOutline(std::string Name, std::string Text, std::optional<std::string> Parent, platform::Variant* Page,
                  std::optional<std::int16_t> PosY, std::optional<std::int16_t> PosX,
                  std::optional<std::int16_t> PercentZoom);

  // --- reusable blocks ---
  // Writes the whole content of the file Archivo (page operators) as a form
  // named Name. The file is read first: a missing (53) or empty (62) file,
  // one that is no regular file (70) or is larger than kMaxBlockFileBytes (7)
  // leaves the document as it was.
  void CreaBloque(const std::string& Name, const std::string& Archivo);
  // Places a block on the open page; the name is not looked up.
  platform::Variant WBloque(const std::string& Name);

  // --- the dispensing sheet ---
  // Writes the sheet of a batch (a CListadoDispensaciones, read by member
  // name) as <title>.pdf beside the module and opens it. A document that
  // cannot be created returns quietly after its message box; every other
  // failure is raised, with the document closed, its file removed and the
  // writer ready for the next one.
  platform::Variant mostrarPDF(platform::ObjectRef objListaDispensaciones);

  // --- measuring ---
  double GetTextWidth(const std::string& Text, const std::string& FontName, std::int16_t FontSize);
  double GetCellHeight(const std::string& Text, const std::string& FontName, std::int16_t FontSize,
                       std::int16_t CellWidth);

  // --- text ---
  void SetTextColor(std::optional<std::int32_t> Color = {}) { textColor_ = Color.value_or(0); }
  void WTextCode(std::int32_t Code, const std::vector<platform::Variant>& vData);
  void WCode(const std::string& Text);
  void WText(std::int16_t Top, std::int16_t Left, const std::string& Text, const std::string& FontName,
             std::int16_t FontSize, std::optional<double> Rotation = {});
  void WTextBox(std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width, const std::string& Text,
                const std::string& FontName, std::int16_t FontSize, std::optional<std::int32_t> hAlign = {},
                std::optional<std::int32_t> vAlign = {}, std::optional<std::int32_t> TextColor = {},
                std::optional<std::int16_t> Border = {}, std::optional<std::int32_t> BorderColor = {},
                std::optional<bool> FillBox = {}, std::optional<std::int16_t> TextMargin = {});

  // --- paths and graphics state ---
  void SetColors(std::optional<std::int32_t> ForeColor = {}, std::optional<std::int32_t> FillColor = {});
  // LineWidth is a byte: 0 to 255, else error 6.
  void SetLineFormat(std::optional<std::int16_t> LineWidth = {}, std::optional<std::int32_t> LineCap = {},
                     std::optional<std::int32_t> LineJoin = {}, std::optional<std::int16_t> DashPhase = {},
                     std::optional<std::string> DashArray = {});
  void MoveTo(double X, double Y);
  void WLineTo(double X, double Y, std::optional<double> StartX = {}, std::optional<double> StartY = {});
  void SaveGraphicState();
  void RestoreGraphicState();
  void LineStroke();
  void WCurve(double X, double Y, std::optional<std::int16_t> ControlX1 = {}, std::optional<std::int16_t> ControlY1 = {},
              std::optional<std::int16_t> ControlX2 = {}, std::optional<std::int16_t> ControlY2 = {},
              std::optional<double> StartX = {}, std::optional<double> StartY = {});
  void WCircle(double X, double Y, double Radio);
  void WRectangle(std::int16_t Top, std::int16_t Left, std::int16_t Height, std::int16_t Width,
                  std::optional<std::int16_t> Border = {}, std::optional<std::int32_t> BorderColor = {},
                  std::optional<bool> Fill = {});
  void WGrid();

  // --- images ---
  // Loads the picture of a file and writes it as an image named Name; nothing
  // when no visible file is there.
  void LoadImageFromFile(const std::string& FileName, const std::string& Name, std::optional<bool> GrayScale = {},
                         std::optional<bool> Zipped = {});
  void LoadImage(const Picture& Image, const std::string& Name, bool GrayScale = false, bool Zipped = false);
  // The late-bound form: Image is a byte array holding a picture file (BMP,
  // PNG, JPEG, GIF), or an object whose default member gives one, as a picture
  // control does. Error 481 when the bytes hold no picture.
  void LoadImage(const platform::Variant& Image, const std::string& Name, std::optional<bool> GrayScale = {},
                 std::optional<bool> Zipped = {});
  // Places a loaded image; Top is the image's lower edge from the page top.
  void WImage(std::int32_t Top, std::int32_t Left, std::int32_t Height, std::int32_t Width,
              const std::string& ImageName, std::optional<double> Rotation = {});

  // --- library-internal ---
  std::shared_ptr<cPaginas> Paginas() const { return paginas_; }
  std::shared_ptr<cImagenes> Imagenes() const { return imagenes_; }
  std::shared_ptr<cOutlines> Outlines() const { return outlines_; }
  // Ends an unfinished document: its file is closed and removed and the
  // writer keeps nothing of it.
  void Abandon();
  // The sheet's fonts, logo and pages into the open document, whose font list
  // must be empty (mostrarPDF without the file, the font and the showing).
  void WriteSheet(platform::Object& list);
  // The open document's output; error 5 before PDFCreate and after PDFClose.
  Output& Doc() const;
  // The font list; error 91 when a caller has set it to Nothing.
  cFonts& FontList() const;
  // Whether a PDF417 symbol's rows (the encoder's rows, one text each, as
  // the sheet draws them in font "F5" of the open document) read where a
  // slot puts them beside an identifier barcode of `identifierModules`
  // modules: each row one line in its box, and no more codewords lost to
  // what the slot paints across them than the symbol's level corrects
  // (pdf/sheet/symbol_fit.h).
  bool SymbolReadsInItsSlot(const std::vector<std::string>& rows, int identifierModules);
  // What a slot paints near its symbol, at page y (the slot's offset added);
  // open to callers so that a symbol the check refuses can still be drawn
  // and tried with a reader.
  void DrawRule(std::int16_t y);
  void DrawBoxRow(std::int16_t Top);
  void DrawBarPattern(const std::string& pattern, std::int16_t x, std::int16_t y);
  // The rows of a PDF417 symbol, row k at top + 2k in the box at x 300, 200 wide.
  void DrawSymbolRows(const std::vector<std::string>& rows, std::int16_t top);

 private:
  // Drops the pages, images, bookmarks and blocks of the last document and the
  // object numbers its fonts were given, so that the next starts afresh.
  void ForgetDocument();
  void AddImage(const Picture& image, const std::string& name, bool grayScale, bool zipped);
  void WriteInformation(Output& out);
  void WriteResources(Output& out);
  void WriteCatalog(Output& out);
  void WriteOutlines(Output& out, std::int16_t root);
  void DrawHeaderRules();
  void WritePagesTree(Output& out);
  void WriteCrossReference(Output& out);
  void Line(std::string_view text);  // one content line into the open document

  std::shared_ptr<cFonts> fonts_;
  std::shared_ptr<cBloques> bloques_;
  platform::ObjectRef code128_;
  platform::ObjectRef codepdf417_;
  std::string author_ = "Desconocido";
  platform::Variant creationDate_;
  std::string creator_ = "Desconocido";
  std::string producer_ = "Kovel Writer";
  std::string title_ = "Desconocido";
  std::string subject_ = "Desconocido";
  std::string keywords_ = "---";
  std::string fileName_;
  std::int32_t textEncoding_ = WinAnsiEncoding;

  std::shared_ptr<cPaginas> paginas_;
  std::shared_ptr<cImagenes> imagenes_;
  std::shared_ptr<cOutlines> outlines_;
  std::string blockText_;  // the text of the last block read
  std::shared_ptr<Output> out_;
  bool started_ = false;
  std::int16_t pageLengthObject_ = 0;
  bool textOpen_ = false;
  std::int32_t textColor_ = 0;
  std::string lastCellFont_;
};

}  // namespace pdf
