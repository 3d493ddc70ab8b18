// Images: the objects written for pictures as the real tools decode them,
// their placement, and where text and images land on the page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"

using pdf::cPDF;

namespace {

// Red, green / blue, white.
const std::vector<std::uint8_t> kFourPixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

// Samples run row by row from the top left, three bytes to a pixel, so in a picture 2 wide At(1,
// 1) starts at byte (1 * 2 + 1) * 3 = 9. The three bytes come back as a string that compares
// directly with Rgb(). Nothing checks x against the width: an x too large reads from the next row.
struct Pixmap {
  int width = 0, height = 0;
  std::string data;  // RGB
  std::string At(int x, int y) const { return data.substr((static_cast<std::size_t>(y) * width + x) * 3, 3); }
};

// A binary PPM (P6, maxval 255) as pdfimages and pdftoppm write it.
Pixmap ReadPpm(const std::string& path) {
  std::string bytes = pdftest::ReadBytes(path);
  std::istringstream in(bytes);
  std::string magic;
  int maxval = 0;
  Pixmap p;
  in >> magic >> p.width >> p.height >> maxval;
  // Exactly one whitespace byte separates maxval from the samples. It is taken with get(), because
  // a formatted read would also skip samples that happen to equal a blank or a line break. After
  // it, tellg() is the offset of the first sample. If the header did not parse, tellg() gives -1,
  // which turns into a huge offset, and substr throws.
  in.get();
  p.data = bytes.substr(static_cast<std::size_t>(in.tellg()));
  return p;
}

// The casts are required, since braces refuse to narrow an int to char. Values above 127 may
// become negative chars, but they keep the same byte as the samples read from a file.
std::string Rgb(int r, int g, int b) {
  return std::string{static_cast<char>(r), static_cast<char>(g), static_cast<char>(b)};
}

}  // namespace

TEST(PdfImages, SamplesDecodeToThePicture) {
  pdftest::TempDir dir;
  pdftest::WriteBytes(dir / "four.bmp", pdftest::MakeBmp(2, 2, kFourPixels));
  const std::string path = dir / "images.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  struct Variant {
    const char* name;
    bool gray, zipped;
  } variants[] = {{"Colour", false, false}, {"Grey", true, false}, {"ColourZ", false, true}, {"GreyZ", true, true}};
  for (const auto& v : variants) doc.LoadImageFromFile(dir / "four.bmp", v.name, v.gray, v.zipped);
  doc.NewPage(pdf::A4_Vertical);
  // The first number is the picture's bottom edge, measured from the top of the page, so the
  // 40-point pictures stand at 60-100, 110-150 and so on without overlapping.
  for (int i = 0; i < 4; ++i) doc.WImage(100 + 50 * i, 50, 40, 40, variants[i].name);
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  auto list = pdftest::RunTool({"pdfimages", "-list", path});
  ASSERT_EQ(list.status, 0) << list.err;
  // One listed image on page 1: 2 x 2, rgb, three components of 8 bits. The grey variants must
  // match as well, because they are written as RGB with equal components. The final blank keeps
  // "8" from matching the start of a longer number.
  std::regex row("\\s*1\\s+\\d+\\s+image\\s+2\\s+2\\s+rgb\\s+3\\s+8\\s");
  std::istringstream lines(list.out);
  int rows = 0;
  for (std::string line; std::getline(lines, line);) rows += std::regex_search(line, row) ? 1 : 0;
  EXPECT_EQ(rows, 4) << list.out;

  auto extract = pdftest::RunTool({"pdfimages", path, dir / "img"});
  ASSERT_EQ(extract.status, 0) << extract.err;
  const std::string colour[4] = {Rgb(255, 0, 0), Rgb(0, 255, 0), Rgb(0, 0, 255), Rgb(255, 255, 255)};
  // Pure red, green and blue turn into 57, 180 and 18. These add up to 255, so white stays white.
  const std::string grey[4] = {Rgb(57, 57, 57), Rgb(180, 180, 180), Rgb(18, 18, 18), Rgb(255, 255, 255)};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(variants[i].name);
    // The extracted files are numbered from 000 in the order the pictures were loaded, which ties
    // file i to variants[i]. The fixed "00" holds only for a single-digit i.
    Pixmap p = ReadPpm(dir / ("img-00" + std::to_string(i) + ".ppm"));
    ASSERT_EQ(p.width, 2);
    ASSERT_EQ(p.height, 2);
    const auto& expected = variants[i].gray ? grey : colour;
    EXPECT_EQ(p.At(0, 0), expected[0]);
    EXPECT_EQ(p.At(1, 0), expected[1]);
    EXPECT_EQ(p.At(0, 1), expected[2]);
    EXPECT_EQ(p.At(1, 1), expected[3]);
  }

  std::string bytes = pdftest::ReadBytes(path);
  // Uncompressed samples take 2 * 2 * 3 = 12 bytes, and the filter entry is still written, as an
  // empty array.
  EXPECT_NE(bytes.find("/Filter []\r/Width 2\r/Height 2\r/Length 12\r>>\rstream\r\n"), std::string::npos);
  EXPECT_NE(bytes.find("/Filter /FlateDecode\r"), std::string::npos);
  // Object numbers follow the order of loading, 5 to 8, so another object written ahead of the
  // pictures would shift them.
  EXPECT_NE(bytes.find("/XObject \r<<\r/Colour 5 0 R\r/Grey 6 0 R\r/ColourZ 7 0 R\r/GreyZ 8 0 R\r\r>>\r"),
            std::string::npos);
  EXPECT_NE(bytes.find("/ProcSet[/PDF /ImageB /Text]\r"), std::string::npos);
}

TEST(PdfImages, LogoSizedGreyImage) {
  // The sheet's logo: 114 x 34, grey, not compressed.
  pdf::Picture logo{114, 34, std::vector<std::uint8_t>(114 * 34 * 3, 200)};
  // A step of 7 is no multiple of 3, so the dark samples move across the components: byte 0 is a
  // red, byte 7 a green, byte 14 a blue. The source is therefore not grey, and the equal triples
  // checked below can only come from the conversion.
  for (std::size_t i = 0; i < logo.rgb.size(); i += 7) logo.rgb[i] = 10;
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.LoadImage(logo, "logoTarvo", true, false);
  doc.NewPage(pdf::A4_Vertical);
  doc.WImage(40, 460, 25, 80, "logoTarvo");
  doc.WImage(40, 460, 25, 80, "logoTarvo", 90);
  doc.PDFClose();
  auto v = doc.GetPDFStream();
  std::string bytes(v.begin(), v.end());
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
  const std::string head = "/Width 114\r/Height 34\r/Length 11628\r>>\rstream\r\n";
  std::size_t at = bytes.find(head);
  ASSERT_NE(at, std::string::npos);
  std::string data = bytes.substr(at + head.size(), 11628);
  // The eleven characters are a CR, the nine of "endstream" and another CR. Finding them right
  // here shows that the stream holds exactly the 11628 bytes it declares (114 * 34 * 3).
  EXPECT_EQ(bytes.substr(at + head.size() + 11628, 11), "\rendstream\r");
  for (std::size_t i = 0; i < data.size(); i += 3) {
    ASSERT_EQ(data[i], data[i + 1]);
    ASSERT_EQ(data[i], data[i + 2]);
  }
  // The bottom edge at 40 from the top becomes 842 - 40 = 802. A later cm acts on the picture
  // first, so it is scaled, then turned, then moved, and the rotation pivots on its lower left
  // corner. Each drawing sits between q and Q, so the second starts again from the plain page
  // coordinates.
  EXPECT_EQ(pdftest::PageContent(bytes),
            pdftest::Lines({"q", "1 0 0 1 460 802 cm", "80 0 0 25 0 0  cm", "/logoTarvo Do", "Q", "q",
                            "1 0 0 1 460 802 cm", "0.0000 1.0000 -1.0000 0.0000 0 0 cm ", "80 0 0 25 0 0  cm",
                            "/logoTarvo Do", "Q"}));
}

TEST(PdfImages, FilesThatAreNotLoaded) {
  pdftest::TempDir dir;
  // The bytes are a valid 1 x 1 picture, so its mode alone can explain why it is not loaded.
  pdftest::WriteBytes(dir / "hidden.bmp", pdftest::MakeBmp(1, 1, {1, 2, 3}));
  ::chmod((dir / "hidden.bmp").c_str(), 0645);  // other-execute: the hidden attribute
  pdftest::WriteBytes(dir / "bad.png", "not a picture");
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate());
  doc.LoadImageFromFile(dir / "missing.bmp", "a");
  doc.LoadImageFromFile(dir / "hidden.bmp", "b");
  // Both loads came back without an error and added nothing. Only a file that is found but cannot
  // be decoded raises one.
  EXPECT_EQ(doc.Imagenes()->Count(), 0);
  try {
    doc.LoadImageFromFile(dir / "bad.png", "c");
    // FAIL() leaves the test at once, so the lines below run only after the error was caught.
    FAIL() << "no error";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, 481);
  }
  doc.NewPage(pdf::A4_Vertical);
  doc.PDFClose();
  auto v = doc.GetPDFStream();
  std::string bytes(v.begin(), v.end());
  EXPECT_EQ(bytes.find("/XObject"), std::string::npos);
  EXPECT_EQ(pdftest::CheckPdfBytes(bytes), "");
}

TEST(PdfPositions, TopDownCoordinatesLandWhereAsked) {
  pdftest::TempDir dir;
  const std::string path = dir / "positions.pdf";
  cPDF doc;
  ASSERT_TRUE(doc.PDFCreate(path));
  doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
  doc.Fonts()->Add("F2", "Arial");
  doc.LoadImage(pdf::Picture{1, 1, {255, 0, 0}}, "red");
  doc.NewPage(pdf::A4_Vertical);
  doc.WText(100, 50, "Arriba", "F1", 20);
  doc.WTextBox(300, 200, 100, 150, "Caja", "F2", 10);  // first baseline 310
  doc.WImage(40, 100, 25, 80, "red");                    // x 100-180, y 15-40
  doc.PDFClose();
  EXPECT_EQ(pdftest::CheckPdf(path), "");

  auto words = pdftest::RunTool({"pdftotext", "-bbox", path, "-"});
  ASSERT_EQ(words.status, 0) << words.err;
  // The groups are xMin, yMin, yMax and the word; xMax is matched but not kept. The tool gives
  // points from the top of the page, the same direction the writer's arguments use.
  std::regex word("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">(\\w+)</word>");
  int found = 0;
  for (auto it = std::sregex_iterator(words.out.begin(), words.out.end(), word); it != std::sregex_iterator(); ++it) {
    double x = std::stod((*it)[1]), yMin = std::stod((*it)[2]), yMax = std::stod((*it)[3]);
    double left = (*it)[4] == "Arriba" ? 50 : 200, baseline = (*it)[4] == "Arriba" ? 100 : 310;
    SCOPED_TRACE((*it)[4].str());
    EXPECT_NEAR(x, left, 0.5);
    EXPECT_LT(yMin, baseline);  // glyphs stand above their baseline...
    EXPECT_GT(yMax, baseline);  // ...and descend a little below it
    EXPECT_LT(yMax - baseline, 6);
    ++found;
  }
  // Without this count the test would pass even if the pattern matched no word at all.
  EXPECT_EQ(found, 2) << words.out;

  // One pixel a point: the red image covers x 100-180 and y 15-40.
  auto render = pdftest::RunTool({"pdftoppm", "-r", "72", "-f", "1", "-singlefile", path, dir / "page"});
  ASSERT_EQ(render.status, 0) << render.err;
  // With -singlefile the tool adds no page number to the name, hence plain "page.ppm".
  Pixmap page = ReadPpm(dir / "page.ppm");
  ASSERT_EQ(page.width, 595);
  ASSERT_EQ(page.height, 842);
  // The first sample is near the middle of the image. The other four lie 5 pixels outside its top,
  // bottom, left and right edges, far enough that smoothing at the border cannot reach them.
  EXPECT_EQ(page.At(140, 27), Rgb(255, 0, 0));
  EXPECT_EQ(page.At(140, 10), Rgb(255, 255, 255));
  EXPECT_EQ(page.At(140, 45), Rgb(255, 255, 255));
  EXPECT_EQ(page.At(95, 27), Rgb(255, 255, 255));
  EXPECT_EQ(page.At(185, 27), Rgb(255, 255, 255));
}
