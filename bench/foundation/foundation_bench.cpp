// Baselines of the platform layer: a call by name and an INI read.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "common/error_item.h"
#include "platform/module.h"
#include "platform/profile.h"

// Times one property write and read by name beside the same pair as direct calls, then a profile
// read from a scratch file; both call rows count two items per iteration, so their rates compare
// directly.
VELMORA_PROGRAM("bench", 1, 0)

namespace {

void CallByName(benchmark::State& state) {
  auto item = std::make_shared<common::CErrorItem>();
  // Built outside the loop, so its construction is not timed.
  platform::Variant value(std::int32_t{32010});
  for (auto _ : state) {
    item->Put("number", value);
    benchmark::DoNotOptimize(item->Get("NUMBER"));
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(CallByName);

void DirectCall(benchmark::State& state) {  // the floor the call by name is measured against
  auto item = std::make_shared<common::CErrorItem>();
  for (auto _ : state) {
    item->SetNumber(32010);
    benchmark::DoNotOptimize(item->Number());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(DirectCall);

void IniRead(benchmark::State& state) {
  char path[] = "/tmp/velmora-bench-XXXXXX.ini";
  // The 4 keeps ".ini" as the suffix; the X's before it are overwritten in place, so path must be
  // a writable array.
  int fd = mkstemps(path, 4);
  close(fd);
  // The temporary stream closes at the end of this statement, so the text is on file before the
  // first read.
  std::ofstream(path) << "[Configuracion]\r\nServicio=http://127.0.0.1:8080/wsdl\r\nGenerarLog=1\r\n"
                         "[Asincrono]\r\nPeticionTimeOut=30\r\nIntervaloComprobacion=1\r\n"
                         "[Seguimiento]\r\nAuditar=1\r\nArchivoDiario=0\r\n";
  // Asks for the last key of the last section, with the section's case differing from the file's.
  for (auto _ : state) benchmark::DoNotOptimize(platform::GetProfileString(path, "seguimiento", "ArchivoDiario"));
  std::remove(path);
}
BENCHMARK(IniRead);

}  // namespace

BENCHMARK_MAIN();
