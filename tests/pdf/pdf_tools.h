// Helpers of the PDF tests: temporary folders, the real PDF checkers (qpdf,
// poppler, mupdf) and reading back what the writer wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdftest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct ToolResult {
  int status = -1;
  std::string out;
  std::string err;
};
// Runs argv (no shell) and collects its exit status and both outputs.
ToolResult RunTool(const std::vector<std::string>& argv);

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);

// qpdf --check exits 0; pdfinfo and mutool info exit 0 with nothing on stderr.
// Returns a description of every failure, empty when the file passes.
std::string CheckPdf(const std::string& path);
// The same for a document in memory (written to a temporary file).
std::string CheckPdfBytes(const std::string& bytes);

// The content stream of the n-th page (0-based) as the writer wrote it,
// found by the content dictionary the writer gives every page.
std::string PageContent(const std::string& pdf, int page = 0);

// Content lines: joins `lines` each followed by CR.
std::string Lines(const std::vector<std::string>& lines);

// The first family fontconfig offers for a pattern, without blanks.
std::string OfferedFace(const std::string& pattern);

// A 24-bit BMP file of `width` x `height` pixels given top-down as RGB.
std::string MakeBmp(int width, int height, const std::vector<std::uint8_t>& rgb);

// A complete, valid PNG of width x height black pixels, grey (1 channel) or
// RGB (3): its rows of zeros compress to a small file whatever the size it
// declares.
std::string BlackPng(std::uint32_t width, std::uint32_t height, int channels = 1);

}  // namespace pdftest
