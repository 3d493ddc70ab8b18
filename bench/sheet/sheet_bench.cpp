// The dispensing sheet of a batch of 100 requests (25 pages): written into
// memory, and written as its file with the barcode font check and the open
// hook, as the facade has it done. The baseline encodes the same 100 Code 128
// identifiers, TIS and PDF417 payloads without writing any PDF, so the ratio
// tells what the page writing adds to the barcode work.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/cpdf417.h"
#include "pdf/sheet/payload.h"
#include "pdf/writer/cpdf.h"
#include "platform/hooks.h"
#include "platform/module.h"
#include "sheet_batch.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace {

constexpr int kRequests = 100;

std::shared_ptr<dispensing::CListadoDispensaciones> Batch() {
  std::vector<sheettest::RequestData> requests;
  for (int i = 0; i < kRequests; ++i) {
    sheettest::RequestData r;
    r.id = "P-" + std::to_string(100000 + i);
    r.product = std::to_string(650000 + i);
    r.packages = std::to_string(1 + i % 3);
    r.regime = i % 3 - 1;
    requests.push_back(r);
  }
  return sheettest::MakeList(requests);
}

// A module folder and a data folder (with the user's fonts) of the run's own.
struct Folders {
  Folders() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-sheet-bench-XXXXXX").string();
    root = ::mkdtemp(pattern.data());
    std::filesystem::create_directories(root + "/module");
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    platform::OverrideModuleFolder(root + "/module");
    platform::SetOpenDocumentHook([](const std::string&) {});
  }
  ~Folders() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string root;
};

void BM_SheetIntoMemory(benchmark::State& state) {
  Folders folders;
  auto list = Batch();
  pdf::cPDF().mostrarPDF(list);  // the barcode font installed, as after a first sheet
  std::size_t bytes = 0;
  for (auto _ : state) {
    pdf::cPDF doc;
    doc.PDFCreate();
    doc.WriteSheet(*list);
    doc.PDFClose();
    bytes = doc.GetPDFStream().size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SheetIntoMemory)->Unit(benchmark::kMillisecond);

void BM_SheetIntoItsFile(benchmark::State& state) {
  Folders folders;
  auto list = Batch();
  for (auto _ : state) {
    pdf::cPDF doc;
    doc.mostrarPDF(list);
  }
}
BENCHMARK(BM_SheetIntoItsFile)->Unit(benchmark::kMillisecond);

void BM_BaselineBarcodesOnly(benchmark::State& state) {
  auto list = Batch();
  for (auto _ : state) {
    barcode::BarCode128 code128;
    barcode::cPDF417 pdf417;
    std::size_t size = code128.Barras("ABCD123456", barcode::cC128_B).size();
    for (const auto& r : list->Requests()) {
      const std::string id =
          pdf::sheet::RegimeLetter(r->RegimenReceta()) + r->IDPrescripcion();
      size += code128.Barras(id, barcode::cC128_B).size();
      size += pdf417
                  .CodigoPDF(pdf::sheet::DispensationPayload({r->FechaPrescripcion(), r->CodigoColegiadoPrescriptor(),
                                                              r->CodigoDispensado(), r->EnvasesDispensados(), r->Tis()}))
                  .ToString()
                  .size();
    }
    benchmark::DoNotOptimize(size);
  }
}
BENCHMARK(BM_BaselineBarcodesOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
