// A 100-page document of text boxes, rules and one image, in memory and into
// a file (beside the same bytes stored with one plain write); a picture that
// declares gigabytes refused (beside reading its header alone); an over-wide
// word split (beside the same characters already split).
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/error.h"
#include "platform/files.h"
#include "platform/module.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace {

constexpr int kPages = 100;

pdf::Picture Logo() {
  pdf::Picture logo{114, 34, std::vector<std::uint8_t>(114 * 34 * 3)};
  for (std::size_t i = 0; i < logo.rgb.size(); ++i) logo.rgb[i] = static_cast<std::uint8_t>(i * 7);
  return logo;
}

std::size_t WriteDocument(pdf::cPDF& doc, const pdf::Picture& logo) {
  doc.Fonts()->Add("F1", "Times New Roman", pdf::TrueType, pdf::Italic);
  doc.Fonts()->Add("F2", "Helvetica", pdf::Type1);
  doc.Fonts()->Add("F4", "Arial");
  doc.LoadImage(logo, "logoTarvo", true, false);
  for (int page = 0; page < kPages; ++page) {
    doc.NewPage(pdf::A4_Vertical);
    doc.WImage(40, 460, 25, 80, "logoTarvo");
    doc.WTextBox(50, 20, 100, 150, "TIS: ", "F4", 10);
    doc.WTextBox(50, 280, 100, 300, "Nombre Apellido Apellido", "F1", 10);
    for (int slot = 0; slot < 4; ++slot) {
      const std::int16_t b = static_cast<std::int16_t>(180 * slot);
      for (int box = 0; box < 4; ++box)
        doc.WTextBox(b + 80, 25 + 135 * box, 90, 120, "", "F1", 10, pdf::hRight, pdf::vTop, 0, 1, 0, false, 0);
      doc.WTextBox(b + 190, 50, 100, 150, "123456 - Medicamento de prueba 500 mg comprimidos recubiertos",
                   "F4", 10, pdf::hjustify);
      doc.SetColors(0, -1);
      doc.SetLineFormat();
      doc.MoveTo(20, b + 240);
      doc.WLineTo(560, b + 240);
      doc.LineStroke();
    }
  }
  doc.PDFClose();
  return doc.GetPDFStream().size();
}

void BM_HundredPagesInMemory(benchmark::State& state) {
  const pdf::Picture logo = Logo();
  std::size_t bytes = 0;
  for (auto _ : state) {
    pdf::cPDF doc;
    doc.PDFCreate();
    bytes = WriteDocument(doc, logo);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_HundredPagesInMemory)->Unit(benchmark::kMillisecond);

void BM_HundredPagesToFile(benchmark::State& state) {
  const pdf::Picture logo = Logo();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + ".pdf")).string();
  for (auto _ : state) {
    pdf::cPDF doc;
    doc.PDFCreate(path);
    WriteDocument(doc, logo);
  }
  const auto bytes = std::filesystem::file_size(path);
  std::filesystem::remove(path);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_HundredPagesToFile)->Unit(benchmark::kMillisecond);

// The baseline of BM_HundredPagesToFile: the same document written into
// memory, then stored in place with one plain write (truncated, no temporary
// file, no rename). The difference is what writing whole-or-nothing costs.
void BM_HundredPagesStoredInPlace(benchmark::State& state) {
  const pdf::Picture logo = Logo();
  const std::string path =
      (std::filesystem::temp_directory_path() / ("velmora-bench-plain-" + std::to_string(::getpid()) + ".pdf")).string();
  for (auto _ : state) {
    pdf::cPDF doc;
    doc.PDFCreate();
    WriteDocument(doc, logo);
    const std::vector<std::uint8_t> bytes = doc.GetPDFStream();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  std::filesystem::remove(path);
  state.counters["pages/s"] = benchmark::Counter(static_cast<double>(kPages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_HundredPagesStoredInPlace)->Unit(benchmark::kMillisecond);

// A 20000 x 20000 picture (a 0.4 MB file) refused by LoadImageFromFile, beside
// the least any refusal needs: reading the file (the same way) and its header. The peak
// resident size after each shows that nothing of the picture is allocated.
class HugePicture {
 public:
  HugePicture() : path_((std::filesystem::temp_directory_path() / ("velmora-bench-" + std::to_string(::getpid()) + ".png")).string()) {
    pdftest::WriteBytes(path_, pdftest::BlackPng(20000, 20000));
  }
  ~HugePicture() { std::filesystem::remove(path_); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

double PeakResidentMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_HugePictureRefused(benchmark::State& state) {
  HugePicture picture;
  pdf::cPDF doc;
  doc.PDFCreate();
  std::int32_t refused = 0;
  for (auto _ : state) {
    try {
      doc.LoadImageFromFile(picture.Path(), "Enorme");
    } catch (const platform::Error& e) {
      refused = e.Number;
    }
  }
  state.counters["error"] = refused;
  state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_HugePictureRefused)->Unit(benchmark::kMicrosecond);

void BM_HugePictureHeaderOnly(benchmark::State& state) {
  HugePicture picture;
  for (auto _ : state) {
    const std::string bytes = platform::ReadRegularFile(picture.Path(), pdf::kMaxPictureFileBytes);
    int w = 0, h = 0, channels = 0;
    benchmark::DoNotOptimize(stbi_info_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                                   static_cast<int>(bytes.size()), &w, &h, &channels));
  }
  state.counters["peak_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_HugePictureHeaderOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// An over-wide word split into the pieces of a box, beside the same
// characters given already split into those pieces: the split must cost about
// what laying out the pieces costs, and grow linearly with the word.
struct SplitBench {
  pdf::cPDF doc;
  SplitBench() {
    doc.PDFCreate();
    doc.Fonts()->Add("F1", "Helvetica", pdf::Type1);
    doc.GetCellHeight("W", "F1", 10, 500);  // measures the font once
  }
};

std::string PreSplit(std::size_t length, std::int16_t box, pdf::cPDF& doc) {
  const std::size_t each = box <= 1 ? 1 : static_cast<std::size_t>(box / doc.GetTextWidth("W", "F1", 10));
  std::string text;
  for (std::size_t done = 0; done < length; done += each) {
    if (!text.empty()) text += ' ';
    text.append(std::min(each, length - done), 'W');
  }
  return text;
}

void BM_WideWordSplit(benchmark::State& state) {
  SplitBench bench;
  const std::string word(static_cast<std::size_t>(state.range(0)), 'W');
  const auto box = static_cast<std::int16_t>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(bench.doc.GetCellHeight(word, "F1", 10, box));
  state.SetComplexityN(state.range(0));
}

void BM_PreSplitWords(benchmark::State& state) {
  SplitBench bench;
  const auto box = static_cast<std::int16_t>(state.range(1));
  const std::string text = PreSplit(static_cast<std::size_t>(state.range(0)), box, bench.doc);
  for (auto _ : state) benchmark::DoNotOptimize(bench.doc.GetCellHeight(text, "F1", 10, box));
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_WideWordSplit)->ArgsProduct({{800, 1600, 3200}, {1, 500}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PreSplitWords)->ArgsProduct({{800, 1600, 3200}, {1, 500}})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
