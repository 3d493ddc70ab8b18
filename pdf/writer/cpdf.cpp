// cPDF: the document structure (header, information, pages, resources,
// catalog, pages tree, cross-reference table and trailer).
#include "pdf/writer/cpdf.h"

#include <filesystem>

#include "pdf/writer/encoding.h"
#include "pdf/writer/numbers.h"
#include "pdf/writer/output.h"
#include "platform/convert.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/hooks.h"
#include "platform/module.h"

namespace pdf {
namespace {

struct PageSize {
  std::int16_t width, height;
};

// Sizes are in points, 72 to the inch: 595 x 842 is A4 and 612 x 792 is 8.5 x 11 inches. The given
// width and height count only when nSize is none of the four named sizes.
PageSize SizeOf(std::int32_t nSize, std::int16_t nWidth, std::int16_t nHeight) {
  switch (nSize) {
    case A4_Vertical: return {595, 842};
    case A4_Horizontal: return {842, 595};
    case Folio_Vertical: return {612, 792};
    case Folio_Horizontal: return {792, 612};
    default: return {nWidth, nHeight};
  }
}

const std::string kCreateErrorTitle = "Kovel.DLL Active X";

}  // namespace

cPDF::cPDF()
    : fonts_(std::make_shared<cFonts>()),
      bloques_(std::make_shared<cBloques>()),
      creationDate_(platform::Variant::Date(platform::Now())),
      paginas_(std::make_shared<cPaginas>()),
      imagenes_(std::make_shared<cImagenes>()),
      outlines_(std::make_shared<cOutlines>()) {}

// The font list is emptied even when a caller still holds it.
cPDF::~cPDF() {
  if (out_) Output::ClearCurrent(out_.get());
  if (fonts_) fonts_->RemoveAll();
}

// A list set while a document is open is tied to it at once; one set earlier is tied by PDFCreate.
// A null list is accepted, and closing then writes no fonts.
void cPDF::SetFonts(std::shared_ptr<cFonts> v) {
  fonts_ = std::move(v);
  if (fonts_ && out_ && !out_->Closed()) fonts_->SetDocument(out_);
}

// The gate for methods that need an open document: it raises both before PDFCreate and after
// PDFClose, although out_ still exists in the second case.
Output& cPDF::Doc() const {
  if (!out_ || out_->Closed())
    platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "No hay un documento PDF abierto");
  return *out_;
}

cFonts& cPDF::FontList() const {
  if (!fonts_) platform::Raise(platform::err::kObjectVariableNotSet);
  return *fonts_;
}

void cPDF::Line(std::string_view text) { Doc().Write(text); }

std::int16_t cPDF::PageHeight() const { return out_ ? out_->PageHeight() : 0; }
std::int16_t cPDF::PageWidth() const { return out_ ? out_->PageWidth() : 0; }
std::int16_t cPDF::PageCount() const { return static_cast<std::int16_t>(paginas_->Count()); }

bool cPDF::PDFCreate(std::optional<std::string> name) {
  const std::string cFileName = name.value_or("");
  if (!cFileName.empty()) fileName_ = cFileName;
  // A reused writer starts afresh: the previous document, finished or not,
  // keeps nothing of this one.
  if (out_) {
    Output::ClearCurrent(out_.get());
    out_.reset();
  }
  // Skipped on the first call, so blocks put in the list before any document was started are kept.
  if (started_) ForgetDocument();
  started_ = true;
  try {
    // The output stays local until the header and information are written. If either fails, out_
    // remains empty and Doc() raises instead of writing into half a document.
    auto out = cFileName.empty() ? Output::ToMemory() : Output::ToFile(fileName_);
    out->Write("%PDF-1.3");
    // Bytes above 127 in a comment near the top mark the file as binary for programs that move it.
    out->WriteAnsi("%\xE2\xE3\xCF\xD3");
    WriteInformation(*out);
    out_ = std::move(out);
  } catch (const platform::Error& e) {
    if (e.Number == platform::err::kPermissionDenied)
      platform::MessageBox("Error creando " + fileName_ + "\r\nEs probable que el fichero ya se encuentre abierto",
                           kCreateErrorTitle);
    else
      platform::MessageBox(
          "Se ha producido el siguiente error: " + e.Description + " durante la generación del documento PDF",
          kCreateErrorTitle);
    return false;
  }
  Output::SetCurrent(out_);
  if (fonts_) fonts_->SetDocument(out_);
  return true;
}

// The name is copied before the caller's variable is changed, so an empty variable receives
// FileName while the document still goes to memory.
bool cPDF::PDFCreate(platform::Variant* cFileName) {
  std::string name = cFileName ? cFileName->ToString() : std::string();
  if (cFileName && name.empty()) *cFileName = platform::Variant(fileName_);
  return PDFCreate(std::move(name));
}

void cPDF::WriteInformation(Output& out) {
  // Values as they stand now; later changes do not reach the file.
  std::string date = platform::FormatDate(creationDate_.ToDate(), "yyyymmddhhnnss");
  // This must be the first number taken, because the trailer names object 1 as the information.
  std::int16_t n = out.NextObjectNumber();
  // In the date pattern above, nn stands for minutes, as mm is already the month.
  ObjectScope scope(out, n);
  out.Write(Whole(n) + " 0 obj");
  out.Write("<<");
  out.WriteAnsi("/Author " + TextString(ToAnsi(author_)));
  out.Write("/CreationDate (D:" + date + ")");
  out.WriteAnsi("/Creator " + TextString(ToAnsi(creator_)));
  out.WriteAnsi("/Producer " + TextString(ToAnsi(producer_)));
  out.WriteAnsi("/Title " + TextString(ToAnsi(title_)));
  out.WriteAnsi("/Subject " + TextString(ToAnsi(subject_)));
  out.WriteAnsi("/Keywords " + TextString(ToAnsi(keywords_)));
  out.Write(">>");
  out.Write("endobj");
}

// Writes the page object whole, then opens its content stream and leaves it open for the drawing
// methods; ClosePage ends it. A page still open is closed first. If the page takes number 5, its
// contents are 6 and its length 7.
void cPDF::NewPage(std::int32_t nSize, std::optional<std::int16_t> nWidth, std::optional<std::int16_t> nHeight) {
  Output& out = Doc();
  if (out.PageOpen()) ClosePage();
  PageSize size = SizeOf(nSize, nWidth.value_or(0), nHeight.value_or(0));
  out.SetPageSize(size.width, size.height);

  std::int16_t n = out.NextObjectNumber();
  auto page = paginas_->Add(size.height, size.width);
  page->SetpdfObj(n);
  // The offset is read right before the object is written, with nothing output in between.
  page->SetOffSet(out.CurrentOffset());
  std::int16_t contents = out.NextObjectNumber();
  // The length object's number is taken now, so that nothing written while
  // the page is open can take it.
  pageLengthObject_ = out.NextObjectNumber();
  {
    ObjectScope scope(out, n);
    out.Write(Whole(n) + " 0 obj");
    out.Write("<<");
    out.Write("/Type /Page");
    out.Write("/Parent 3 0 R");
    out.Write("/MediaBox [ 0 0 " + Whole(size.width) + " " + Whole(size.height) + "]");
    out.Write("/Contents " + Ref(contents));
    out.Write("/Rotate 0");
    out.Write(">>");
    out.Write("endobj");
  }
  ObjectScope scope(out, contents);
  out.Write(Whole(contents) + " 0 obj");
  out.Write("<<");
  // The length is unknown until the page closes, so the stream refers to a separate object that
  // ClosePage writes.
  out.Write("/Length " + Ref(pageLengthObject_));
  out.Write(">>");
  out.WriteStreamKeyword();
  out.BeginPageContent();
}

// Does nothing when no page is open, so a repeated call is harmless and, unlike Doc(), raises no
// error.
void cPDF::ClosePage() {
  if (!out_ || out_->Closed() || !out_->PageOpen()) return;
  Output& out = *out_;
  // Taken before endstream is written, so that the keyword is not counted in the length.
  std::int32_t length = out.EndPageContent();
  out.Write("endstream");
  out.Write("endobj");
  {
    ObjectScope scope(out, pageLengthObject_);
    out.Write(Whole(pageLengthObject_) + " 0 obj");
    out.Write(Whole(length));
    out.Write("endobj");
  }
  out.FlushHeldBack();
}

// The order matters: fonts come before the resources that refer to their object numbers, and the
// cross-reference comes last because it needs every object's offset. out_ is kept after closing,
// so GetPDFStream can still return a document made in memory.
void cPDF::PDFClose() {
  Output& out = Doc();
  if (out.PageOpen()) ClosePage();
  if (fonts_)
    for (const auto& font : fonts_->Items()) font->WriteFont(out);
  WriteResources(out);
  WriteCatalog(out);
  WritePagesTree(out);
  WriteCrossReference(out);
  Output::ClearCurrent(&out);
  out.Close();
}

// One resource dictionary serves the whole document: it has the fixed number 4, and the pages
// inherit it from the pages tree. Images and blocks share the XObject entries, which are left out
// when there are none.
void cPDF::WriteResources(Output& out) {
  std::string fonts;
  if (fonts_)
    for (const auto& font : fonts_->Items()) fonts += PdfName(font->Name()) + " " + Ref(font->pdfObj()) + "\r";
  std::string xobjects;
  for (const auto& image : imagenes_->Items()) xobjects += PdfName(image->Name()) + " " + Ref(image->pdfObj()) + "\r";
  if (bloques_)
    for (const auto& block : bloques_->Items()) xobjects += PdfName(block->Name()) + " " + Ref(block->pdfObj()) + "\r";

  ObjectScope scope(out, 4);
  out.Write("4 0 obj");
  out.Write("<< ");
  out.Write("/Font", false);
  out.Write("<< ");
  out.Write(fonts);
  out.Write(">>");
  if (imagenes_->Count() > 0) out.Write("/ProcSet[/PDF /ImageB /Text]");
  if (!xobjects.empty()) {
    out.Write("/XObject ");
    out.Write("<<");
    out.Write(xobjects);
    out.Write(">>");
  }
  out.Write(">>");
  out.Write("endobj");
}

void cPDF::WriteCatalog(Output& out) {
  // Held in an optional so that the catalog's scope can end before the bookmarks open objects of
  // their own.
  std::optional<ObjectScope> scope(std::in_place, out, 2);
  out.Write("2 0 obj");
  out.Write("<<");
  out.Write("/Type /Catalog");
  out.Write("/Pages 3 0 R");
  std::int16_t root = 0;
  if (outlines_->Count() > 0) {
    // The root's number is reserved here because the catalog must name it before the bookmarks are
    // written.
    root = out.NextObjectNumber();
    out.Write("/Outlines " + Ref(root));
    out.Write("/PageMode /UseOutlines");
  }
  out.Write(">>");
  out.Write("endobj");
  scope.reset();
  // The tree follows the catalog that names its root.
  if (root != 0) WriteOutlines(out, root);
}

// Number 3 is fixed because each page already named it as its Parent. Kids follow the order in
// which pages were started, for example "5 0 R 8 0 R ".
void cPDF::WritePagesTree(Output& out) {
  std::string kids;
  for (const auto& page : paginas_->Items()) kids += Ref(page->pdfObj()) + " ";
  ObjectScope scope(out, 3);
  out.Write("3 0 obj");
  out.Write("<<");
  out.Write("/Type /Pages");
  out.Write("/Count " + Whole(paginas_->Count()));
  out.Write("/Kids [ " + kids + "]");
  out.Write("/Resources 4 0 R");
  out.Write(">>");
  out.Write("endobj");
}

void cPDF::WriteCrossReference(Output& out) {
  // Read before the xref keyword is written, since startxref must point at that keyword.
  std::int32_t xref = out.CurrentOffset();
  // This number is taken only to learn the table size and gets no object. With 12 objects it is
  // 13, which also counts entry 0, the head of the free list.
  std::int16_t size = out.NextObjectNumber();
  const cObjetos& objects = out.Objetos();
  // Every number handed out must have been written: a gap would give the
  // table a wrong entry.
  if (objects.Count() != size - 1)
    platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "Faltan objetos en el documento PDF");
  out.Write("xref");
  out.Write("0 " + Whole(size));
  out.Write("0000000000 65535 f ");
  for (std::int16_t i = 1; i < size; ++i) {
    auto entry = objects.FindNumber(i);
    if (!entry) platform::Raise(platform::err::kInvalidProcedureCall, "Interface", "Faltan objetos en el documento PDF");
    std::string offset = Whole(entry->OffSet());
    // Each entry must be exactly 20 bytes, as readers jump to it by number. Offset 1234 becomes
    // "0000001234 00000 n ", 19 characters, and the line end adds the last one.
    out.Write(std::string(10 - std::min<std::size_t>(10, offset.size()), '0') + offset + " 00000 n ");
  }
  out.Write("trailer");
  out.Write("<<");
  out.Write("/Size " + Whole(size));
  out.Write("/Root 2 0 R");
  out.Write("/Info 1 0 R");
  out.Write(">>");
  out.Write("startxref");
  out.Write(Whole(xref));
  out.Write("%%EOF", false);
}

// Returns a copy, which is a complete PDF only after PDFClose; without a document it is empty.
std::vector<std::uint8_t> cPDF::GetPDFStream() const {
  if (!out_ || !out_->MemoryMode()) return {};
  return out_->Bytes();
}

void cPDF::Abandon() {
  if (out_) {
    // A document never completed leaves nothing; a previous file stays whole.
    Output::ClearCurrent(out_.get());
    out_->Discard();
    out_.reset();
  }
  ForgetDocument();
}

// Pages, images and bookmarks get new lists, so a caller holding an old one keeps its contents.
// Fonts stay listed for the next document and only lose their object numbers, which belonged to
// the last one.
void cPDF::ForgetDocument() {
  paginas_ = std::make_shared<cPaginas>();
  imagenes_ = std::make_shared<cImagenes>();
  outlines_ = std::make_shared<cOutlines>();
  if (bloques_) bloques_->RemoveAll();
  if (fonts_)
    for (const auto& font : fonts_->Items()) font->SetpdfObj(0);
  textOpen_ = false;
  pageLengthObject_ = 0;
}

void cPDF::Show() {
  if (!out_ || out_->MemoryMode()) return;
  try {
    // The program opens it from the library's folder, so the path must not
    // depend on the caller's working folder.
    std::error_code ec;
    const auto path = std::filesystem::absolute(fileName_, ec);
    // If the absolute path cannot be worked out, the name is passed as it stands.
    platform::OpenDocument(ec ? fileName_ : path.string(), platform::ModuleFolder());
  } catch (const platform::Error&) {
    // The desktop's failure to open the file is not the document's.
  }
}

}  // namespace pdf
