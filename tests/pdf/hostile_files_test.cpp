// Pictures and block files that are not what they claim: a picture whose
// header declares gigabytes of pixels, a device that never ends, a pipe that
// nobody writes, a block file beyond its limit. Each is refused with a clear
// error before anything large is read or allocated, and the document it was
// meant for stays whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "platform/variant.h"
#include "tests/support/error_of.h"

using pdf::cPDF;
using testsupport::ErrorOf;

namespace {

const std::string& HugePng() {
  static const std::string png = pdftest::BlackPng(20000, 20000);
  return png;
}

// A pipe that nobody ever writes: a reader that opens it and waits would
// wait for ever.
class Fifo {
 public:
  explicit Fifo(const std::string& path) : path_(path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); }
  ~Fifo() { ::unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// A document that reached a page and holds one good block: after a refused
// picture or block it must still close into a file the tools accept.
class OpenDocument {
 public:
  explicit OpenDocument(const pdftest::TempDir& dir) : path_(dir / "doc.pdf"), block_(dir / "good.txt") {
    pdftest::WriteBytes(block_, "0 0 m 100 100 l S\r\n");
    EXPECT_TRUE(doc.PDFCreate(path_));
  }
  std::string Close() {
    doc.CreaBloque("Bueno", block_);
    doc.NewPage(pdf::A4_Vertical);
    doc.WBloque("Bueno");
    doc.PDFClose();
    return pdftest::CheckPdf(path_);
  }
  cPDF doc;

 private:
  std::string path_, block_;
};

}  // namespace

TEST(PdfHostileFiles, PictureDeclaringGigabytesIsRefusedFromItsHeader) {
  ASSERT_LT(HugePng().size(), 1u << 20) << "the file itself is small";
  pdftest::TempDir dir;
  pdftest::WriteBytes(dir / "huge.png", HugePng());
  OpenDocument document(dir);
  std::string description;
  EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(dir / "huge.png", "Enorme"); }, &description),
            platform::err::kOutOfMemory);
  EXPECT_NE(description.find("20000 x 20000"), std::string::npos) << description;
  // The same bytes handed over as a picture.
  const platform::Variant bytes(
      std::vector<std::uint8_t>(HugePng().begin(), HugePng().end()));
  EXPECT_EQ(ErrorOf([&] { document.doc.LoadImage(bytes, "Enorme"); }), platform::err::kOutOfMemory);
  EXPECT_EQ(document.Close(), "");
}

// Some sizes the decoder refuses in the header itself, before the writer's
// own limit is looked at: they are too large all the same.
TEST(PdfHostileFiles, PictureWhoseHeaderTheDecoderRefusesAsTooLargeIsErrorSeven) {
  // A baseline JPEG's frame header alone: 50000 x 50000, three components.
  const std::string jpeg("\xFF\xD8\xFF\xC0\x00\x11\x08\xC3\x50\xC3\x50\x03"
                         "\x01\x11\x00\x02\x11\x00\x03\x11\x00\xFF\xD9",
                         23);
  const struct {
    const char* what;
    std::string file, description;
  } cases[] = {
      {"RGB PNG", pdftest::BlackPng(20000, 20000, 3),
       "La imagen declara 20000 x 20000 píxeles, más que el máximo de 67108864"},
      {"JPEG", jpeg, "La imagen declara 50000 x 50000 píxeles, más que el máximo de 67108864"},
      {"grey PNG, one long side", pdftest::BlackPng((1u << 24) + 1, 1),
       "La imagen declara 16777217 x 1 píxeles, un lado mayor que el máximo de 16777216"},
  };
  pdftest::TempDir dir;
  OpenDocument document(dir);
  for (const auto& c : cases) {
    ASSERT_LT(c.file.size(), 2u << 20) << c.what << ": the file itself is small";
    pdftest::WriteBytes(dir / "huge", c.file);
    std::string description;
    EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(dir / "huge", "Enorme"); }, &description),
              platform::err::kOutOfMemory)
        << c.what;
    EXPECT_EQ(description, c.description) << c.what;
  }
  EXPECT_EQ(document.Close(), "");
}

TEST(PdfHostileFiles, PictureJustOverTheLimitIsRefused) {
  // 8192 x 8192 is the largest picture taken; one row more is refused.
  pdftest::TempDir dir;
  pdftest::WriteBytes(dir / "over.png", pdftest::BlackPng(8192, 8193));
  OpenDocument document(dir);
  std::string description;
  EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(dir / "over.png", "Over", true, true); }, &description),
            platform::err::kOutOfMemory);
  EXPECT_NE(description.find("8192 x 8193"), std::string::npos) << description;
  EXPECT_EQ(document.Close(), "");
}

TEST(PdfHostileFiles, DevicesAndPipesAreNoPicturesNorBlocks) {
  pdftest::TempDir dir;
  Fifo fifo(dir / "pipe");
  pdftest::WriteBytes(dir / "sparse.txt", "");
  ASSERT_EQ(::truncate((dir / "sparse.txt").c_str(), static_cast<off_t>(pdf::kMaxBlockFileBytes) + 1), 0);
  pdftest::WriteBytes(dir / "limit.txt", std::string(pdf::kMaxBlockFileBytes - 2, ' ') + "\r\n");

  OpenDocument document(dir);
  struct Case {
    const char* what;
    std::string path;
    std::int32_t picture, block;
  } cases[] = {
      {"an endless device", "/dev/zero", platform::err::kPermissionDenied, platform::err::kPermissionDenied},
      {"a pipe nobody writes", fifo.Path(), platform::err::kPermissionDenied, platform::err::kPermissionDenied},
      {"a file over the block limit (no picture either)", dir / "sparse.txt", platform::err::kInvalidPicture,
       platform::err::kOutOfMemory},
  };
  for (const Case& c : cases) {
    std::string description;
    EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(c.path, "Imagen"); }, &description), c.picture)
        << c.what;
    EXPECT_FALSE(description.empty()) << c.what;
    EXPECT_EQ(ErrorOf([&] { document.doc.CreaBloque("Bloque", c.path); }, &description), c.block) << c.what;
    EXPECT_NE(description.find(c.path), std::string::npos) << c.what << ": " << description;
  }
  // A block at the limit is read.
  EXPECT_EQ(ErrorOf([&] { document.doc.CreaBloque("Grande", dir / "limit.txt"); }), 0);
  EXPECT_EQ(document.doc.Bloques()->Count(), 1);
  EXPECT_EQ(document.Close(), "");
}

TEST(PdfHostileFiles, FolderAsPictureIsNotFound) {
  // The directory search finds no picture there: nothing happens, as for a
  // missing file.
  pdftest::TempDir dir;
  OpenDocument document(dir);
  EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(dir.Path(), "Carpeta"); }), 0);
  EXPECT_EQ(ErrorOf([&] { document.doc.LoadImageFromFile(dir / "missing.png", "Nada"); }), 0);
  EXPECT_EQ(document.Close(), "");
}
