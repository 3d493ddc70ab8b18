// Document structure: the bytes of whole documents, numbering, cross-reference
// table, file and memory output, reuse and the failures that must not break a
// file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/convert.h"
#include "platform/hooks.h"

using pdf::cPDF;
using pdftest::CheckPdf;
using pdftest::CheckPdfBytes;
using pdftest::ReadBytes;

namespace {

// Builds whole documents with cPDF and checks their raw bytes, object numbers and cross-reference
// table, in memory and on disk. The usual path is FixDate, PDFCreate, fonts and pages, PDFClose,
// and only then Bytes or ReadBytes. Comparisons with a golden file or between two documents need
// FixDate, since the creation date would otherwise differ from run to run. ExpectConsistentXref
// follows the table's offsets back to the objects, and outside tools judge the file as a reader
// would. Tests that replace a platform hook put the previous one back, because the hook is shared
// by later tests.
const std::string kGolden = VELMORA_SOURCE_DIR "/tests/pdf/golden/";

// Meant for a closed memory document; one written to a file leaves its stream empty and has to be
// read from disk. The string keeps zero bytes, since it is built from a range and not from a C
// string.
std::string Bytes(const cPDF& doc) {
  auto v = doc.GetPDFStream();
  return std::string(v.begin(), v.end());
}

void FixDate(cPDF& doc) {
  doc.SetCreationDate(platform::Variant::Date(*platform::MakeDate({2024, 3, 5, 14, 7, 9})));
}

// Every cross-reference entry points at "<n> 0 obj", entries are 20 bytes,
// startxref names the table and /Size matches the header count.
void ExpectConsistentXref(const std::string& pdf) {
  // A failed ASSERT leaves only this helper, and the calling test carries on with its next line.
  ASSERT_TRUE(pdf.ends_with("%%EOF"));
  // Searched from the end, because the same word could occur earlier inside a stream. The 10 added
  // below is the length of "startxref\r", and stoul stops at the line end after the number.
  std::size_t sx = pdf.rfind("startxref\r");
  std::size_t xref = std::stoul(pdf.substr(sx + 10));
  ASSERT_EQ(pdf.compare(xref, 5, "xref\r"), 0);
  std::size_t p = xref + 5;
  std::size_t eol = pdf.find('\r', p);
  // The header reads "0 12\r" for eleven objects: skipping two characters leaves 12, which counts
  // the free entry 0 as well.
  int count = std::stoi(pdf.substr(p + 2, eol - p - 2));
  p = eol + 1;
  ASSERT_EQ(pdf.substr(p, 20), "0000000000 65535 f \r");
  for (int i = 1; i < count; ++i) {
    // Entries have a fixed width of 20 bytes (10 digits, a space, 5 digits, a space, a letter, a
    // space and the line end), so the one for object i is found by multiplication alone.
    std::string entry = pdf.substr(p + 20 * i, 20);
    ASSERT_TRUE(entry.ends_with(" 00000 n \r")) << entry;
    std::size_t offset = std::stoul(entry.substr(0, 10));
    std::string head = std::to_string(i) + " 0 obj\r";
    // Compared exactly at the offset, so being one byte off fails. An offset past the end of the
    // file makes compare throw, which fails the test too.
    EXPECT_EQ(pdf.compare(offset, head.size(), head), 0) << "object " << i;
  }
  EXPECT_NE(pdf.find("/Size " + std::to_string(count) + "\r"), std::string::npos);
}

// Collects message boxes as "title|text" while it lives. The hook holds this object's address, so
// the recorder must stay where it was built and must not be copied; the destructor puts the
// earlier hook back before the list goes away.
struct MessageRecorder {
  MessageRecorder() {
    previous = platform::SetMessageBoxHook([this](const std::string& text, const std::string& title) {
      messages.push_back(title + "|" + text);
    });
  }
  ~MessageRecorder() { platform::SetMessageBoxHook(previous); }
  platform::MessageBoxHook previous;
  std::vector<std::string> messages;
};

}  // namespace

TEST(PdfDocument, EmptyDocumentMatchesHandWorkedGolden) {
  cPDF doc;
  FixDate(doc);
  ASSERT_TRUE(doc.PDFCreate());
  doc.PDFClose();
  EXPECT_EQ(Bytes(doc), ReadBytes(kGolden + "empty.pdf"));
  // A document without pages is what it was asked to be; only qpdf accepts
  // a page tree with no kids, the viewers want a page.
  auto qpdf = pdftest::RunTool({"qpdf", "--check", kGolden + "empty.pdf"});
  EXPECT_EQ(qpdf.status, 0) << qpdf.out;
}

TEST(PdfDocument, OnePageWithType1FontMatchesGoldenInMemoryAndFile) {
  pdftest::TempDir dir;
  // One golden file serves both rounds, so the place the bytes go to must not change them.
  for (bool memory : {true, false}) {
    cPDF doc;
    FixDate(doc);
    ASSERT_TRUE(doc.PDFCreate(memory ? "" : dir / "one.pdf"));
    doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
    doc.NewPage(pdf::A4_Vertical);
    doc.SaveGraphicState();
    doc.PDFClose();
    std::string bytes = memory ? Bytes(doc) : ReadBytes(dir / "one.pdf");
    EXPECT_EQ(bytes, ReadBytes(kGolden + "one_page_type1.pdf")) << (memory ? "memory" : "file");
    EXPECT_EQ(CheckPdfBytes(bytes), "");
  }
}

TEST(PdfDocument, MemoryAndFileGiveTheSameBytes) {
  pdftest::TempDir dir;
  // Both documents run through the same steps, so a difference in bytes can only come from where
  // they are written.
  auto write = [](cPDF& doc) {
    // Comes after PDFCreate and must not reach the file: the /Author expected below is still the
    // one set before it.
    doc.SetAuthor("changed after the start");
    doc.Fonts()->Add("F1", "Times New Roman", pdf::TrueType, pdf::Italic);
    doc.Fonts()->Add("F2", "Helvetica", pdf::Type1);
    // Two pixels in one row with three bytes each, hence six values.
    doc.LoadImage(pdf::Picture{2, 1, {255, 0, 0, 0, 0, 255}}, "img", false, true);
    for (int i = 0; i < 3; ++i) {
      doc.NewPage(i == 1 ? pdf::A4_Horizontal : pdf::A4_Vertical);
      doc.WTextBox(50, 20, 100, 150, "Paciente: José Ñúñez", "F1", 10);
      doc.WImage(100, 100, 20, 40, "img");
      doc.MoveTo(20, 50);
      doc.WLineTo(560, 50);
      doc.LineStroke();
    }
    doc.PDFClose();
  };
  cPDF inMemory, inFile;
  for (cPDF* doc : {&inMemory, &inFile}) {
    FixDate(*doc);
    // Parentheses and backslashes have a meaning of their own in PDF strings, and the accent lies
    // outside ASCII, so one name tries both the escaping and the encoding.
    doc->SetAuthor("Pérez (Farmacia) \\ \"x\"");
  }
  ASSERT_TRUE(inMemory.PDFCreate());
  write(inMemory);
  ASSERT_TRUE(inFile.PDFCreate(dir / "doc.pdf"));
  write(inFile);
  std::string bytes = Bytes(inMemory);
  EXPECT_EQ(bytes, ReadBytes(dir / "doc.pdf"));
  EXPECT_TRUE(inFile.GetPDFStream().empty());
  ExpectConsistentXref(bytes);
  EXPECT_EQ(CheckPdf(dir / "doc.pdf"), "");
  // Outside ASCII the author is written in UTF-16 for the readers.
  EXPECT_NE(bytes.find("/Author <FEFF005000E900720065007A00200028004600610072006D006100630069006100290020005C0020002200780022>\r"), std::string::npos);
  auto info = pdftest::RunTool({"pdfinfo", "-enc", "UTF-8", dir / "doc.pdf"});
  EXPECT_NE(info.out.find("Pérez (Farmacia) \\ \"x\""), std::string::npos) << info.out;
}

TEST(PdfDocument, NumbersFollowAllocationOrder) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  // Added first but numbered last: the font gets 11 because it receives its number at the close,
  // after both pages have taken theirs.
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc.NewPage(pdf::A4_Vertical);
  doc.NewPage(pdf::A4_Vertical);  // closes the first page
  doc.PDFClose();                 // closes the second
  std::string bytes = Bytes(doc);
  // pages 5 (6, 7) and 8 (9, 10), the font 11; then 4, 2, 3.
  std::vector<std::string> order;
  // Matches object headers only; references end in R, and "endobj" has no number before it. The
  // matches come in file order, which differs from numeric order here, as 4, 2 and 3 are written
  // last.
  std::regex obj("(\\d+) 0 obj\r");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), obj); it != std::sregex_iterator(); ++it)
    order.push_back((*it)[1]);
  EXPECT_EQ(order, (std::vector<std::string>{"1", "5", "6", "7", "8", "9", "10", "11", "4", "2", "3"}));
  EXPECT_NE(bytes.find("/Kids [ 5 0 R 8 0 R ]\r"), std::string::npos);
  EXPECT_NE(bytes.find("xref\r0 12\r"), std::string::npos);
  EXPECT_NE(bytes.find("7 0 obj\r0\rendobj\r"), std::string::npos);  // an empty page has length 0
  EXPECT_EQ(doc.PageCount(), 2);
  ExpectConsistentXref(bytes);
  EXPECT_EQ(CheckPdfBytes(bytes), "");
}

TEST(PdfDocument, PageSizes) {
  // Named sizes ignore width and height, given as 0 here. The unknown codes 7 and -1 behave like
  // UsarAnchoAlto and take the page size from the two arguments.
  struct Case {
    std::int32_t size;
    std::int16_t width, height;
    const char* box;
  } cases[] = {
      {pdf::A4_Vertical, 0, 0, "[ 0 0 595 842]"},     {pdf::A4_Horizontal, 0, 0, "[ 0 0 842 595]"},
      {pdf::Folio_Vertical, 0, 0, "[ 0 0 612 792]"},  {pdf::Folio_Horizontal, 0, 0, "[ 0 0 792 612]"},
      {pdf::UsarAnchoAlto, 300, 200, "[ 0 0 300 200]"}, {7, 300, 200, "[ 0 0 300 200]"},
      {-1, 300, 200, "[ 0 0 300 200]"},
  };
  for (const auto& c : cases) {
    cPDF doc;
    ASSERT_TRUE(doc.PDFCreate());
    doc.NewPage(c.size, c.width, c.height);
    std::string box(c.box);
    // Reads the width at position 6 and the height at position 10 of "[ 0 0 595 842]", so a new
    // row needs three-digit sizes.
    EXPECT_EQ(doc.PageWidth(), std::stoi(box.substr(6, 3)));
    EXPECT_EQ(doc.PageHeight(), std::stoi(box.substr(10, 3)));
    doc.PDFClose();
    std::string bytes = Bytes(doc);
    EXPECT_NE(bytes.find("/MediaBox " + box + "\r"), std::string::npos) << c.size;
    EXPECT_EQ(CheckPdfBytes(bytes), "") << c.size;
  }
}

TEST(PdfDocument, ReusedWriterStartsAFreshDocument) {
  cPDF doc;
  // Added once, before the first PDFCreate, and used in all three documents: starting a new
  // document keeps the font list.
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  std::string first;
  for (int round = 0; round < 2; ++round) {
    FixDate(doc);
    ASSERT_TRUE(doc.PDFCreate());
    doc.NewPage(pdf::A4_Vertical);
    doc.WTextBox(50, 20, 100, 150, "Hola", "F1", 10);
    if (round == 0) {
      doc.PDFClose();
      first = Bytes(doc);
    }
  }
  // The second round was abandoned with a page open; a third starts clean.
  FixDate(doc);
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::A4_Vertical);
  doc.WTextBox(50, 20, 100, 150, "Hola", "F1", 10);
  doc.PDFClose();
  EXPECT_EQ(Bytes(doc), first);
  // The pages of the earlier rounds must not be counted in.
  EXPECT_EQ(doc.PageCount(), 1);
  EXPECT_EQ(CheckPdfBytes(first), "");
}

TEST(PdfDocument, TwoWritersOnOneThreadDoNotDisturbEachOther) {
  cPDF a;
  FixDate(a);
  ASSERT_TRUE(a.PDFCreate());
  a.NewPage(pdf::A4_Vertical);
  a.WCode("q");
  cPDF b;  // constructing another writer resets nothing of a's
  FixDate(b);
  ASSERT_TRUE(b.PDFCreate());
  b.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  b.NewPage(pdf::A4_Horizontal);
  {
    cPDF c;  // destroyed at once, while both are open: its end leaves them alone
  }
  pdf::cFont alone;  // still finds the thread's open document, the last one created
  alone.SetName("F9");
  alone.LoadFontTTF("F9", "Arial");
  // Two other writers and a lone font have been at work since a's page was opened; this font must
  // still take its number from a.
  a.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  a.PDFClose();
  b.WCode("Q");
  b.PDFClose();
  // The golden file comes from a document whose font was added before the page and whose q came
  // from SaveGraphicState, so neither that order nor the other writers may show in a's bytes.
  EXPECT_EQ(Bytes(a), ReadBytes(kGolden + "one_page_type1.pdf"));
  EXPECT_EQ(b.PageCount(), 1);
  ExpectConsistentXref(Bytes(b));
  EXPECT_EQ(CheckPdfBytes(Bytes(b)), "");
  EXPECT_NE(pdftest::PageContent(Bytes(b)).find("Q\r"), std::string::npos);
  // The lone font went into the last document created, under its own name.
  EXPECT_NE(Bytes(b).find("/Subtype /TrueType\r/Name /F9\r"), std::string::npos);
  EXPECT_EQ(Bytes(a).find("/Name /F9\r"), std::string::npos);
}

TEST(PdfDocument, FontLoadedWhilePageOpenFollowsThePage) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  auto f1 = doc.Fonts()->Add("F1", "Arial");
  doc.NewPage(pdf::A4_Vertical);
  doc.WCode("q");
  // Loaded in the middle of a page: its objects have to wait until the page's stream has ended, or
  // they would land between q and Q.
  f1->LoadFontTTF("F1", "Arial");
  EXPECT_EQ(f1->pdfObj(), 9);  // after page 5, content 6, length 7 and descriptor 8
  doc.WCode("Q");
  doc.PDFClose();
  std::string bytes = Bytes(doc);
  // "q\r" and "Q\r" take two bytes each, which is the 4 in length object 7 below.
  EXPECT_EQ(pdftest::PageContent(bytes), "q\rQ\r");
  // The font objects come right after the page's length object.
  EXPECT_LT(bytes.find("7 0 obj\r4\rendobj\r8 0 obj\r"), bytes.find("9 0 obj"));
  // The first and the last hit being the same place shows that PDFClose did not write the loaded
  // font a second time.
  EXPECT_EQ(bytes.find("/TrueType"), bytes.rfind("/TrueType"));  // written once
  ExpectConsistentXref(bytes);
  EXPECT_EQ(CheckPdfBytes(bytes), "");
}

TEST(PdfDocument, ImageLoadedWhilePageOpenFollowsThePage) {
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.NewPage(pdf::A4_Vertical);
  doc.LoadImage(pdf::Picture{1, 1, {1, 2, 3}}, "i1");
  doc.WImage(100, 10, 10, 10, "i1");
  doc.PDFClose();
  std::string bytes = Bytes(doc);
  // The image's resource entry belongs to the objects around the page and must not slip into the
  // open content stream.
  EXPECT_EQ(pdftest::PageContent(bytes).find("/XObject"), std::string::npos);
  ExpectConsistentXref(bytes);
  EXPECT_EQ(CheckPdfBytes(bytes), "");
}

TEST(PdfDocument, CreateFailuresShowTheirMessageAndReturnFalse) {
  MessageRecorder recorder;
  cPDF doc;
  EXPECT_FALSE(doc.PDFCreate("/nonexistent-folder/x/doc.pdf"));
  // An ASSERT, because the next check reads messages[0] and an empty list has no such element.
  ASSERT_EQ(recorder.messages.size(), 1u);
  EXPECT_EQ(recorder.messages[0],
            "Kovel.DLL Active X|Se ha producido el siguiente error: No se ha encontrado la ruta de acceso durante la "
            "generación del documento PDF");
  EXPECT_EQ(doc.FileName(), "/nonexistent-folder/x/doc.pdf");
  EXPECT_THROW(doc.NewPage(pdf::A4_Vertical), platform::Error);  // no document to write into
}

TEST(PdfDocument, CreateOnAFileThatCannotBeReplaced) {
  // A file in a folder its user may not write: permission denied. Root is
  // not refused, so the attempt runs in a child as an unprivileged user.
  pdftest::TempDir dir;
  const std::string locked = dir / "locked";
  ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
  pdftest::WriteBytes(locked + "/sheet.pdf", "old sheet");
  // The child gives up its user and still has to pass through this folder to reach the locked one.
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
  // Taken away only after sheet.pdf has been written, since the file could not be created in the
  // folder afterwards.
  ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first: once the user has been given up, the process may no longer change its
    // group. Status 3 tells this failure apart from a wrong result, which ends with 1.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(3);
    MessageRecorder recorder;
    cPDF doc;
    bool created = doc.PDFCreate(locked + "/sheet.pdf");
    // A failed EXPECT in the child would not reach the parent's gtest, so the result travels as
    // the exit status. _exit also keeps the child from running the parent's exit handlers.
    bool message = recorder.messages ==
                   std::vector<std::string>{"Kovel.DLL Active X|Error creando " + locked +
                                            "/sheet.pdf\r\nEs probable que el fichero ya se encuentre abierto"};
    ::_exit(!created && message ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(ReadBytes(locked + "/sheet.pdf"), "old sheet");
  ::chmod(locked.c_str(), 0755);
}

TEST(PdfDocument, ShowOpensOnlyAFileDocument) {
  std::vector<std::string> opened;
  auto previous = platform::SetOpenDocumentHook([&](const std::string& path) { opened.push_back(path); });
  pdftest::TempDir dir;
  cPDF memory;
  ASSERT_TRUE(memory.PDFCreate());
  memory.PDFClose();
  memory.Show();
  cPDF file;
  ASSERT_TRUE(file.PDFCreate(dir / "shown.pdf"));
  file.NewPage(pdf::A4_Vertical);
  file.PDFClose();
  file.Show();
  // Put back before the checks, as the hook refers to a local list that ends with this test.
  platform::SetOpenDocumentHook(previous);
  EXPECT_EQ(opened, std::vector<std::string>{dir / "shown.pdf"});
  EXPECT_EQ(CheckPdf(dir / "shown.pdf"), "");
}

TEST(PdfDocument, AbandonedDocumentClosesItsFile) {
  pdftest::TempDir dir;
  auto openFds = [&] {
    int count = 0;
    // Each entry here is a link from an open descriptor of this process to its file, so counting
    // targets inside the test folder finds leaked files without help from the writer.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
      // With an error code read_symlink does not throw, so a descriptor that cannot be read is
      // passed over.
      std::error_code ec;
      auto target = std::filesystem::read_symlink(entry.path(), ec);
      if (!ec && target.string().starts_with(dir.Path())) ++count;
    }
    return count;
  };
  {
    cPDF doc;
    ASSERT_TRUE(doc.PDFCreate(dir / "abandoned.pdf"));
    doc.NewPage(pdf::A4_Vertical);
    EXPECT_EQ(openFds(), 1);
    // The exception leaves the page open and PDFClose is never called; the destructor alone has to
    // release the file.
    EXPECT_THROW(doc.WTextBox(10, 10, 10, 10, "x", "nofont", 10), platform::Error);
  }
  EXPECT_EQ(openFds(), 0);
  cPDF reused;
  ASSERT_TRUE(reused.PDFCreate(dir / "a.pdf"));
  ASSERT_TRUE(reused.PDFCreate(dir / "b.pdf"));  // a.pdf is left and closed
  EXPECT_EQ(openFds(), 1);
}

TEST(PdfDocument, ExistingFileIsReplaced) {
  pdftest::TempDir dir;
  // Longer than the new document, so old bytes left behind the new end would show in the size and
  // upset the tools.
  pdftest::WriteBytes(dir / "old.pdf", std::string(10000, 'x'));
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(dir / "old.pdf"));
  doc.NewPage(pdf::A4_Vertical);
  doc.PDFClose();
  EXPECT_EQ(CheckPdf(dir / "old.pdf"), "");
  EXPECT_LT(ReadBytes(dir / "old.pdf").size(), 10000u);
}
