/*
 * Runs external programs on PDF files and builds small BMP and PNG images in memory. RunTool is
 * the base: it spawns a program with its outputs directed to files in a TempDir, waits for it and
 * reads the files back. CheckPdf and OfferedFace are built on it, and CheckPdfBytes first puts its
 * document in a TempDir of its own. The image builders append bytes to a string and touch no file.
 */
#include "pdf_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace pdftest {
namespace {

// PNG stores integers with the high byte first: the shifts 24, 16, 8, 0 turn 13 into 00 00 00 0D.
void PutBigEndian(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// The length counts the data alone, while the CRC covers type and data together, which is why the
// two are joined before the sum is taken.
void PutChunk(std::string& png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  png += body;
  PutBigEndian(png, static_cast<std::uint32_t>(
                        crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace


TempDir::TempDir() {
  // mkdtemp replaces the six X in place, so the pattern must be a writable string that ends in
  // them.
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora-pdf-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

ToolResult RunTool(const std::vector<std::string>& argv) {
  TempDir dir;
  // Files rather than pipes: a program with much output cannot block on a full pipe while the
  // caller sits in waitpid.
  const std::string outPath = dir / "out", errPath = dir / "err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  // The pointers borrow the strings of argv, which outlive the spawn. argv must hold at least the
  // program name, as args[0] and argv[0] are both used below.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ToolResult result;
  // posix_spawnp looks the program up on PATH and returns the error number itself instead of
  // setting errno.
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The status keeps its initial -1 here; the message in err tells this from a program ended by a
  // signal.
  if (rc != 0) {
    result.err = "cannot start " + argv[0];
    return result;
  }
  int status = 0;
  // waitpid can be interrupted by a signal, hence the repeat.
  while (::waitpid(pid, &status, 0) < 0) {
  }
  // An exit code lies in 0 to 255, so -1 cannot be mistaken for one.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadBytes(outPath);
  result.err = ReadBytes(errPath);
  return result;
}

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string CheckPdf(const std::string& path) {
  std::string problems;
  auto qpdf = RunTool({"qpdf", "--check", path});
  if (qpdf.status != 0) problems += "qpdf --check exit " + std::to_string(qpdf.status) + ": " + qpdf.out + qpdf.err;
  // These two may report trouble on stderr and still exit 0, so output there counts as a problem
  // too.
  for (auto argv : {std::vector<std::string>{"pdfinfo", path}, std::vector<std::string>{"mutool", "info", path}}) {
    auto r = RunTool(argv);
    if (r.status != 0 || !r.err.empty())
      problems += argv[0] + " exit " + std::to_string(r.status) + " stderr: " + r.err;
  }
  return problems;
}

std::string CheckPdfBytes(const std::string& bytes) {
  TempDir dir;
  WriteBytes(dir / "doc.pdf", bytes);
  return CheckPdf(dir / "doc.pdf");
}

std::string PageContent(const std::string& pdf, int page) {
  std::size_t at = 0;
  for (int i = 0; i <= page; ++i) {
    at = pdf.find(" 0 R\r>>\rstream\r\n", at);
    if (at == std::string::npos) return "<no such page>";
    // 16 is the length of the searched text, so `at` lands on the first content byte and the next
    // search starts after this match.
    at += 16;
  }
  std::size_t end = pdf.find("endstream\r", at);
  return pdf.substr(at, end - at);
}

std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\r";
  return out;
}

std::string MakeBmp(int width, int height, const std::vector<std::uint8_t>& rgb) {
  // BMP rows are padded to a multiple of 4 bytes: width 3 gives 9 bytes of pixels and a row of 12.
  const int rowSize = (width * 3 + 3) / 4 * 4;
  const int dataSize = rowSize * height;
  std::string b;
  auto u16 = [&](int v) {
    b.push_back(static_cast<char>(v & 0xFF));
    b.push_back(static_cast<char>((v >> 8) & 0xFF));
  };
  auto u32 = [&](int v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  };
  b += "BM";
  // The pixels start after a 14-byte file header and a 40-byte information header, 54 bytes in
  // all.
  u32(54 + dataSize);
  u32(0);
  u32(54);
  u32(40);
  u32(width);
  u32(height);
  u16(1);
  u16(24);
  u32(0);
  u32(dataSize);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = height - 1; y >= 0; --y) {  // bottom-up rows, BGR
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      b.push_back(static_cast<char>(p[2]));
      b.push_back(static_cast<char>(p[1]));
      b.push_back(static_cast<char>(p[0]));
    }
    b.append(static_cast<std::size_t>(rowSize - width * 3), '\0');
  }
  return b;
}

std::string OfferedFace(const std::string& pattern) {
  std::string family = RunTool({"fc-match", "-f", "%{family[0]}", pattern}).out;
  std::erase(family, ' ');
  return family;
}

std::string BlackPng(std::uint32_t width, std::uint32_t height, int channels) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(header, width);
  PutBigEndian(header, height);
  header += '\x08';                                      // 8 bits a sample
  header += channels == 3 ? '\x02' : '\x00';             // RGB or grey
  header += std::string("\x00\x00\x00", 3);             // deflate, no filter method, no interlace
  PutChunk(png, "IHDR", header);

  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
  // One row serves for the whole picture, since every row is the same zeros.
  const std::string row(std::size_t{width} * static_cast<std::size_t>(channels) + 1, '\0');  // filter byte 0 and the pixels
  std::string idat;
  std::array<unsigned char, 1 << 16> out{};
  // One pass more than there are rows: the last one gives no input and finishes the stream.
  for (std::uint32_t y = 0; y <= height; ++y) {
    const bool last = y == height;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(row.data()));
    z.avail_in = last ? 0 : static_cast<uInt>(row.size());
    // A full output buffer may mean that more is pending; space left over means deflate is done
    // with this input.
    do {
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(out.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<const char*>(out.data()), out.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  PutChunk(png, "IDAT", idat);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace pdftest
