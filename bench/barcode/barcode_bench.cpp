// Our encoders beside libzint on the same payloads. zint stops at the module
// matrix; ours go on to the module-width string or the font's glyph rows.
#include <benchmark/benchmark.h>
#include <zint.h>

#include <memory>
#include <string>

#include "pdf/barcode/barcode128.h"
#include "pdf/barcode/code128.h"
#include "pdf/barcode/cpdf417.h"
#include "pdf/barcode/pdf417.h"

namespace {

// Payloads by shape: what the sheet encodes, and larger ones that reach each path.
const std::string kTis = "BBBB123456789012";
const std::string kIdentifier = "T12345678901234567";
const std::string kCode128Long = "Receta electronica, lote 2024/0001 (farmacia)";
const std::string kSheet =
    "20240115|00000000000000000000000000000000|000000|1234567890|000000|000000|0000000000|654321|2|000012345";
const std::string kText(400, 'k');
const std::string kDigits(800, '7');
const std::string kBytes = [] {
  std::string s;
  for (int i = 0; i < 300; ++i) s += static_cast<char>(128 + i % 128);
  return s;
}();

const std::string* const kCode128Payloads[] = {&kTis, &kIdentifier, &kCode128Long};
const std::string* const kPdf417Payloads[] = {&kSheet, &kText, &kDigits, &kBytes};

void SetLabel(benchmark::State& state, const std::string& payload) {
  state.SetLabel(std::to_string(payload.size()) + " chars");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * payload.size()));
}

void Code128_Velmora(benchmark::State& state) {
  const std::string& payload = *kCode128Payloads[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(barcode::Code128Modules(payload, barcode::Code128Set::B));
  SetLabel(state, payload);
}

// The published class reads its table of objects through an index built once.
void Code128_VelmoraPublished(benchmark::State& state) {
  const std::string& payload = *kCode128Payloads[state.range(0)];
  barcode::BarCode128 encoder;
  for (auto _ : state) benchmark::DoNotOptimize(encoder.Barras(payload, barcode::cC128_B));
  SetLabel(state, payload);
}

// The other published members on the same texts: the barcode-font text and
// the PDF417 rows.
void Code128_VelmoraTexto(benchmark::State& state) {
  const std::string& payload = *kCode128Payloads[state.range(0)];
  barcode::BarCode128 encoder;
  for (auto _ : state) benchmark::DoNotOptimize(encoder.Texto(payload, barcode::cC128_B));
  SetLabel(state, payload);
}

void Pdf417_VelmoraPublished(benchmark::State& state) {
  const std::string& payload = *kPdf417Payloads[state.range(0)];
  barcode::cPDF417 encoder;
  for (auto _ : state) benchmark::DoNotOptimize(encoder.CodigoPDF(payload));
  SetLabel(state, payload);
}

struct ZintSymbol {
  std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> symbol{ZBarcode_Create(), ZBarcode_Delete};
};

void Zint(benchmark::State& state, int symbology, const std::string& payload, int level, int columns) {
  for (auto _ : state) {
    ZintSymbol z;
    z.symbol->symbology = symbology;
    z.symbol->input_mode = DATA_MODE;
    if (symbology == BARCODE_PDF417) {
      z.symbol->option_1 = level;
      z.symbol->option_2 = columns;
    }
    int rc = ZBarcode_Encode(z.symbol.get(), reinterpret_cast<const unsigned char*>(payload.data()),
                             static_cast<int>(payload.size()));
    if (rc >= ZINT_ERROR) state.SkipWithError(z.symbol->errtxt);
    benchmark::DoNotOptimize(z.symbol->encoded_data);
  }
  SetLabel(state, payload);
}

void Code128_Zint(benchmark::State& state) {
  Zint(state, BARCODE_CODE128, *kCode128Payloads[state.range(0)], -1, 0);
}

void Pdf417_Velmora(benchmark::State& state) {
  const std::string& payload = *kPdf417Payloads[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(barcode::Pdf417Rows(payload));
  SetLabel(state, payload);
}

// zint at our level and columns, so both make the same size of symbol.
void Pdf417_Zint(benchmark::State& state) {
  const std::string& payload = *kPdf417Payloads[state.range(0)];
  const barcode::Pdf417Symbol ours = barcode::EncodePdf417(payload);
  Zint(state, BARCODE_PDF417, payload, ours.level, ours.columns);
}

BENCHMARK(Code128_Velmora)->DenseRange(0, 2);
BENCHMARK(Code128_VelmoraPublished)->DenseRange(0, 2);
BENCHMARK(Code128_VelmoraTexto)->DenseRange(0, 2);
BENCHMARK(Code128_Zint)->DenseRange(0, 2);
BENCHMARK(Pdf417_Velmora)->DenseRange(0, 3);
BENCHMARK(Pdf417_VelmoraPublished)->DenseRange(0, 3);
BENCHMARK(Pdf417_Zint)->DenseRange(0, 3);

}  // namespace

BENCHMARK_MAIN();
