/*
 * Turns barcodes into rows of dark and light modules and reads them back with ZXing. ModuleRow is
 * the common form: WidthsToModules makes it from digit widths, FontGlyphs::Draw from the outlines
 * of a barcode font, and ZintDump from the output of the zint program. Paint then makes a grey
 * image of such rows and Decode returns the bytes read from it, or nullopt when no valid symbol is
 * found. Trouble with the font or the child program throws instead.
 */
#include "barcode_support.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <ZXing/ReadBarcode.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace barcode_test {
namespace {

constexpr int kModuleUnits = 200;  // font units per module
constexpr int kBarTop = 600;

// A grey image of modules: `scale` pixels per module, `rowHeight` pixels per row,
// `quiet` white pixels around.
struct Image {
  int width = 0, height = 0;
  // Stored row by row from the top, 0xFF for white and 0 for black; pixel (x, y) is at y * width +
  // x.
  std::vector<std::uint8_t> pixels;
};

Image Paint(const std::vector<ModuleRow>& rows, int scale, int rowHeight, int quiet) {
  std::size_t widest = 0;
  for (const ModuleRow& r : rows) widest = std::max(widest, r.size());
  Image img;
  // Ten modules at scale 3 with a quiet zone of 30 give 10 * 3 + 2 * 30 = 90 pixels.
  img.width = static_cast<int>(widest) * scale + 2 * quiet;
  img.height = static_cast<int>(rows.size()) * rowHeight + 2 * quiet;
  img.pixels.assign(static_cast<std::size_t>(img.width) * img.height, 0xFF);
  // The image starts white, so only dark modules are painted, and a row shorter than the widest
  // stays white at its right.
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t m = 0; m < rows[r].size(); ++m)
      if (rows[r][m])
        for (int y = 0; y < rowHeight; ++y)
          for (int x = 0; x < scale; ++x)
            img.pixels[static_cast<std::size_t>(quiet + static_cast<int>(r) * rowHeight + y) * img.width +
                       static_cast<std::size_t>(quiet + static_cast<int>(m) * scale + x)] = 0;
  return img;
}

std::optional<std::string> Decode(const Image& img, ZXing::BarcodeFormat format) {
  ZXing::DecodeHints hints;
  // Only the expected format is tried, so a symbol of another kind does not count as read.
  hints.setFormats(format);
  hints.setTryHarder(true);
  hints.setTryRotate(false);
  const ZXing::Result result =
      ZXing::ReadBarcode(ZXing::ImageView(img.pixels.data(), img.width, img.height, ZXing::ImageFormat::Lum), hints);
  if (!result.isValid()) return std::nullopt;
  // The raw bytes are taken, not the text, so no character set conversion can alter what is
  // compared.
  const ZXing::ByteArray& bytes = result.bytes();
  return std::string(bytes.begin(), bytes.end());
}

struct FreeTypeFace {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  // The face goes before the library that owns it. The null checks cover a constructor that throws
  // half-way.
  ~FreeTypeFace() {
    if (face) FT_Done_Face(face);
    if (library) FT_Done_FreeType(library);
  }
};

}  // namespace

ModuleRow WidthsToModules(std::string_view widths) {
  // Even positions are bars and odd ones spaces, so "213" gives two dark, one light and three dark
  // modules. The input must be digits only.
  ModuleRow modules;
  for (std::size_t p = 0; p < widths.size(); ++p)
    modules.insert(modules.end(), static_cast<std::size_t>(widths[p] - '0'), p % 2 == 0);
  return modules;
}

std::optional<std::string> DecodeCode128(std::string_view widths) {
  ModuleRow row = WidthsToModules(widths);
  std::vector<ModuleRow> rows(1, row);
  // One tall row: 3 pixels per module, ten modules of quiet zone.
  return Decode(Paint(rows, 3, 60, 30), ZXing::BarcodeFormat::Code128);
}

FontGlyphs::FontGlyphs(std::span<const unsigned char> fontFile) {
  FreeTypeFace ft;
  if (FT_Init_FreeType(&ft.library) ||
      FT_New_Memory_Face(ft.library, fontFile.data(), static_cast<FT_Long>(fontFile.size()), 0, &ft.face))
    throw std::runtime_error("FreeType cannot read the font");
  // Platform 3 with encoding 0 is the Microsoft symbol map, whose characters conventionally start
  // at 0xF000: code 0x41 is looked up as 0xF041.
  FT_CharMap symbol = nullptr;
  for (int i = 0; i < ft.face->num_charmaps; ++i)
    if (ft.face->charmaps[i]->platform_id == 3 && ft.face->charmaps[i]->encoding_id == 0)
      symbol = ft.face->charmaps[i];
  if (!symbol || FT_Set_Charmap(ft.face, symbol)) throw std::runtime_error("no symbol character map");

  for (int code = 0; code < 128; ++code) {
    FT_UInt index = FT_Get_Char_Index(ft.face, 0xF000 + static_cast<FT_ULong>(code));
    // The code gets no entry, so Of throws if it is ever drawn.
    if (index == 0) continue;  // unmapped: .notdef
    // Unscaled loading keeps coordinates in font units, which the exact checks against
    // kModuleUnits and kBarTop need.
    if (FT_Load_Glyph(ft.face, index, FT_LOAD_NO_SCALE)) throw std::runtime_error("glyph not loadable");
    const FT_GlyphSlot slot = ft.face->glyph;
    const long advance = slot->metrics.horiAdvance;
    if (advance % kModuleUnits) throw std::runtime_error("advance is not whole modules");
    ModuleRow modules(static_cast<std::size_t>(advance / kModuleUnits), false);
    const FT_Outline& outline = slot->outline;
    // outline.contours[c] is the index of the contour's last point, so the next contour begins one
    // after it.
    for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1) {
      long x0 = LONG_MAX, x1 = LONG_MIN, y0 = LONG_MAX, y1 = LONG_MIN;
      for (int p = first; p <= outline.contours[c]; ++p) {
        x0 = std::min(x0, outline.points[p].x), x1 = std::max(x1, outline.points[p].x);
        y0 = std::min(y0, outline.points[p].y), y1 = std::max(y1, outline.points[p].y);
      }
      // Each contour stands for one bar, taken from its bounding box: from the baseline to
      // kBarTop, with both sides on module boundaries.
      if (y0 != 0 || y1 != kBarTop || x0 % kModuleUnits || x1 % kModuleUnits || x1 > advance)
        throw std::runtime_error("glyph of code " + std::to_string(code) + " draws something else than bars");
      // A bar from x = 400 to 800 darkens modules 2 and 3; the right edge is exclusive.
      for (long m = x0 / kModuleUnits; m < x1 / kModuleUnits; ++m) modules[static_cast<std::size_t>(m)] = true;
    }
    glyphs_[static_cast<char>(code)] = std::move(modules);
  }
}

const ModuleRow& FontGlyphs::Of(char c) const {
  auto it = glyphs_.find(c);
  if (it == glyphs_.end()) throw std::runtime_error(std::string("no glyph for code ") + std::to_string(int(c)));
  return it->second;
}

std::vector<ModuleRow> FontGlyphs::Draw(std::string_view glyphRows) const {
  std::vector<ModuleRow> rows;
  // A '+' opens each row and is drawn as part of it: "+AB+C" gives the rows "+AB" and "+C". Text
  // before the first '+' is skipped, and without one the result is empty.
  std::size_t plus = glyphRows.find('+');
  while (plus != std::string_view::npos) {
    std::size_t next = glyphRows.find('+', plus + 1);
    std::string_view piece = glyphRows.substr(plus, next == std::string_view::npos ? next : next - plus);
    ModuleRow row;
    for (char c : piece) {
      const ModuleRow& g = Of(c);
      row.insert(row.end(), g.begin(), g.end());
    }
    rows.push_back(std::move(row));
    plus = next;
  }
  return rows;
}

std::optional<std::string> DecodePdf417(const std::vector<ModuleRow>& rows) {
  // Rows three modules tall, as printers draw them.
  return Decode(Paint(rows, 2, 6, 20), ZXing::BarcodeFormat::PDF417);
}

std::string RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) environment.emplace_back(*e);
  for (const std::string& add : env) {
    // The name keeps its '=', so "LANG=C" replaces LANG but leaves LANGUAGE alone. Each entry must
    // contain a '='.
    const std::string name = add.substr(0, add.find('=') + 1);
    std::erase_if(environment, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    environment.push_back(add);
  }
  // These pointers borrow the strings' buffers, so `environment` must be complete before they are
  // taken and stay unchanged until the spawn.
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);

  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in this order in the child: standard output takes the write end before both
  // original descriptors are closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, out[1]);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held its own write end open, the read loop would never see the end of the
  // output.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error("cannot start " + argv[0]);
  }
  std::string output;
  char buffer[4096];
  // The pipe is emptied before waitpid: a child blocked on a full pipe would never exit.
  for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal counts as failed, like a non-zero exit status.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(argv[0] + " failed");
  return output;
}

std::vector<ModuleRow> ZintDump(const std::vector<std::string>& options, std::string_view data, std::size_t width) {
  std::vector<std::string> argv{"zint"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back("--dump");
  // The data travels as one argument with no shell between, so spaces and quotes need no escaping.
  argv.push_back("--data=" + std::string(data));
  std::istringstream lines(RunProgram(argv));
  std::vector<ModuleRow> rows;
  for (std::string line; std::getline(lines, line);) {
    ModuleRow row;
    std::istringstream hex(line);
    for (std::string digits; hex >> digits;) {
      for (char digit : digits) {
        const unsigned value = static_cast<unsigned>(std::stoul(std::string(1, digit), nullptr, 16));
        // The highest bit comes first: 'A' is 1010, so dark, light, dark, light.
        for (int bit = 3; bit >= 0; --bit) row.push_back((value >> bit) & 1);
      }
    }
    // The dump fills its last hex digit with spaces.
    for (std::size_t m = width; m < row.size(); ++m)
      if (row[m]) throw std::runtime_error("zint row longer than expected");
    // With width 11, three hex digits give 12 modules, and the last, checked to be light, is cut.
    // A shorter row is filled up with light modules.
    row.resize(width);
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace barcode_test
