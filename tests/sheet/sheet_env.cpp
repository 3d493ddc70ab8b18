/*
 * Gives the sheet tests their surroundings and their reading tools. The fixture diverts the data
 * folder, the module folder and two platform hooks for the length of a test, then puts the
 * environment and hooks back. Rendering turns a PDF into grey pages that carry their own scale, so
 * the decoders can take boxes in points whatever the resolution. The remaining helpers read font
 * listings and open files, and make test texts and barcode patterns.
 */
#include "sheet_env.h"

#include <ZXing/ReadBarcode.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "pdf/barcode/barcode128.h"
#include "pdf_tools.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

// fontconfig keeps blocks of the configuration it parses on first use and
// never frees them (the short stacks of the fast unwinder stop inside it).
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace fs = std::filesystem;

namespace sheettest {

void SheetTest::SetUp() {
  // previousData_ stays empty when the variable was not set, which lets TearDown tell "unset it"
  // from "restore an empty value".
  if (const char* data = std::getenv("XDG_DATA_HOME")) previousData_ = data;
  ::setenv("XDG_DATA_HOME", data_.Path().c_str(), 1);
  platform::OverrideModuleFolder(module_.Path());
  // Both hooks capture this, so they must not outlive the fixture; the setters return the hooks
  // they replace, kept for TearDown.
  previousBox_ = platform::SetMessageBoxHook(
      [this](const std::string& text, const std::string& title) { messages_.push_back(title + "|" + text); });
  previousOpen_ = platform::SetOpenDocumentHook([this](const std::string& path) { opened_.push_back(path); });
}

void SheetTest::TearDown() {
  platform::SetMessageBoxHook(previousBox_);
  platform::SetOpenDocumentHook(previousOpen_);
  platform::OverrideModuleFolder("");
  if (previousData_) ::setenv("XDG_DATA_HOME", previousData_->c_str(), 1);
  else ::unsetenv("XDG_DATA_HOME");
}

// Needs no undoing by the caller, since TearDown resets the override whichever folder was set
// last.
void SheetTest::UseModuleFolder(const std::string& folder) { platform::OverrideModuleFolder(folder); }

// PDF points are 1/72 inch, so scale is the number of pixels per point: 8 renders at 576 dpi.
std::vector<Page> Render(const std::string& pdf, int scale) { return RenderAtDpi(pdf, 72 * scale); }

std::vector<Page> RenderAtDpi(const std::string& pdf, int dpi) {
  pdftest::TempDir dir;
  auto run = pdftest::RunTool({"pdftoppm", "-gray", "-r", std::to_string(dpi), pdf, dir / "page"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.Path())) files.push_back(entry.path());
  // A directory is listed in no set order. pdftoppm pads page numbers to equal width, so sorting
  // by name gives page order.
  std::sort(files.begin(), files.end());
  std::vector<Page> pages;
  for (const std::string& file : files) {
    const std::string bytes = pdftest::ReadBytes(file);
    std::istringstream in(bytes);
    std::string magic;
    int maxValue = 0;
    Page page;
    in >> magic >> page.width >> page.height >> maxValue;
    // Exactly one whitespace byte parts the header from the pixels. Skipping more would swallow
    // pixels whose value happens to be that of a space or newline.
    in.get();
    page.scale = dpi / 72.0;
    const std::size_t at = static_cast<std::size_t>(in.tellg());
    page.pixels.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
    // With one byte per pixel, the count must be width times height. A page that fails is left
    // out, so later pages move down an index; tests check the page count before they index.
    if (magic != "P5" || page.pixels.size() != static_cast<std::size_t>(page.width) * page.height) {
      ADD_FAILURE() << "unreadable page " << file;
      continue;
    }
    pages.push_back(std::move(page));
  }
  return pages;
}

namespace {

// Cuts out a box given in points from the page's top-left and decodes it. At 150 dpi, x 290 to 590
// becomes pixels 604 to 1229; with margins of 41 on both sides the crop is 625 + 82 = 707 wide.
// The clamp keeps a box that overruns the page from reading outside its pixels.
std::optional<std::string> Decode(const Page& page, int left, int top, int right, int bottom,
                                  ZXing::BarcodeFormat format) {
  auto pixel = [&](int points, int limit) { return std::clamp(static_cast<int>(points * page.scale), 0, limit); };
  const int x0 = pixel(left, page.width), x1 = pixel(right, page.width);
  const int y0 = pixel(top, page.height), y1 = pixel(bottom, page.height);
  // A white margin around the crop: the decoder wants a quiet zone it can see.
  const int margin = static_cast<int>(20 * page.scale), w = x1 - x0 + 2 * margin, h = y1 - y0 + 2 * margin;
  std::vector<std::uint8_t> crop(static_cast<std::size_t>(w) * h, 0xFF);
  for (int y = y0; y < y1; ++y)
    std::copy_n(&page.pixels[static_cast<std::size_t>(y) * page.width + x0], x1 - x0,
                &crop[static_cast<std::size_t>(y - y0 + margin) * w + margin]);
  ZXing::DecodeHints hints;
  hints.setFormats(format);
  hints.setTryHarder(true);
  // Symbols have to stand upright: one printed sideways should count as unreadable, not be turned
  // and accepted.
  hints.setTryRotate(false);
  const ZXing::Result result = ZXing::ReadBarcode(ZXing::ImageView(crop.data(), w, h, ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return std::nullopt;
  // The raw bytes are returned, not ZXing's text, so no character set conversion comes between the
  // symbol and the comparison.
  const ZXing::ByteArray& bytes = result.bytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

std::optional<std::string> DecodeCode128(const Page& page, int left, int top, int right, int bottom) {
  return Decode(page, left, top, right, bottom, ZXing::BarcodeFormat::Code128);
}

std::optional<std::string> DecodePdf417(const Page& page, int left, int top, int right, int bottom) {
  return Decode(page, left, top, right, bottom, ZXing::BarcodeFormat::PDF417);
}

std::vector<std::string> FontRows(const std::string& pdf) {
  auto listing = pdftest::RunTool({"pdffonts", pdf});
  EXPECT_EQ(listing.status, 0) << listing.err;
  std::vector<std::string> rows;
  std::istringstream in(listing.out);
  std::size_t line = 0;
  for (std::string text; std::getline(in, text); ++line) {
    // The first two lines are the column titles and the rule of dashes.
    if (line < 2) continue;
    std::istringstream cols(text);
    std::string name, type1, type2, encoding, embedded;
    cols >> name >> type1;
    // A type such as "Type 1" takes two words; without this step its "1" would be read as the
    // encoding and every later column would shift.
    if (type1 == "Type") cols >> type2;
    cols >> encoding >> embedded;
    rows.push_back(name + "|" + type1 + (type2.empty() ? "" : " " + type2) + "|" + encoding + "|" + embedded);
  }
  return rows;
}

bool ProcessHoldsOpen(const std::string& path) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    // The link text is compared as it stands, so path must be absolute and free of symbolic links.
    // A descriptor whose link cannot be read counts as no match.
    if (fs::read_symlink(entry.path(), linkError) == fs::path(path)) return true;
  }
  return false;
}

std::string Capitals(std::size_t length) {
  std::string text;
  // Counting starts at 1, so the text opens with B: length 3 gives "BCD", and the 26th letter is
  // A.
  for (std::size_t i = 1; i <= length; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text;
}

std::string IdentifierPattern(const std::string& id) {
  // The T is the letter the sheet puts before an identifier under regime 0, RequestData's default.
  return barcode::BarCode128().Barras("T" + id, barcode::cC128_B);
}

int IdentifierModules(const std::string& id) {
  int modules = 0;
  // Each character of the pattern is a digit giving the width of one bar or space, so "211412"
  // adds 11 modules.
  for (char c : IdentifierPattern(id)) modules += c - '0';
  return modules;
}

}  // namespace sheettest
