// What the sheet's tests share: a module folder and a data folder of their
// own (the user's fonts folder lies in it), the message-box and open-document
// hooks recorded, batches built from the dispensing classes, and reading a
// sheet back through the real tools: poppler renders it with the installed
// barcode font and zxing decodes every symbol.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf_tools.h"
#include "platform/hooks.h"
#include "sheet_batch.h"
#include "temp_app.h"

namespace sheettest {

class SheetTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::string ModuleFile(const std::string& name) const { return module_ / name; }
  std::string FontsFolder() const { return data_ / "fonts"; }
  // Points the module at another folder (the facade's app folder).
  void UseModuleFolder(const std::string& folder);

  testsupport::TempFolder module_;
  testsupport::TempFolder data_;
  std::vector<std::string> messages_;  // "title|text"
  std::vector<std::string> opened_;

 private:
  std::optional<std::string> previousData_;
  platform::MessageBoxHook previousBox_;
  platform::OpenDocumentHook previousOpen_;
};

// A page rendered in grey at `scale` pixels per point.
struct Page {
  int width = 0, height = 0;
  double scale = 0;
  std::vector<std::uint8_t> pixels;
};
// pdftoppm with the environment of the test (its XDG data folder), at
// `scale` pixels per point, or at `dpi` dots per inch.
std::vector<Page> Render(const std::string& pdf, int scale = 4);
std::vector<Page> RenderAtDpi(const std::string& pdf, int dpi);

// The text zxing reads in a rectangle of the page (points, top-down); nullopt
// when it reads nothing.
std::optional<std::string> DecodeCode128(const Page& page, int left, int top, int right, int bottom);
std::optional<std::string> DecodePdf417(const Page& page, int left, int top, int right, int bottom);

// A text of `length` capitals.
std::string Capitals(std::size_t length);
// The identifier's Code 128 as the sheet draws it: with the regime letter
// ("T") in front; and how many modules it has.
std::string IdentifierPattern(const std::string& id);
int IdentifierModules(const std::string& id);

// pdffonts' rows as "name|type|encoding|embedded".
std::vector<std::string> FontRows(const std::string& pdf);
using pdftest::OfferedFace;

// Whether this process holds a descriptor open on `path`.
bool ProcessHoldsOpen(const std::string& path);

}  // namespace sheettest
