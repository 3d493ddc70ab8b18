// A batch answer of a few kB whose references fan out to a million results,
// refused, beside plain batch answers as large as the reader takes, read
// whole: each iteration parses the message text and hands its result part
// to the batch reader, as the executor does, with the message log on.
//
//   bench_fanout --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
//
// Besides the wall time, each row reports "cpu_ms" (the reading thread's
// CPU per iteration) and "peak_MiB": how far one read raises the resident
// size at its peak, measured once per run in a child process (fork).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>

#include "common/log.h"
#include "hostile_answers.h"
#include "interface/batch_walk.h"
#include "interface/resp_dispensaciones.h"
#include "platform/module.h"
#include "tests/support/temp_app.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A field of /proc/self/status, in kB.
long StatusKb(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// How far `work` raises the resident size at its peak, in MiB, measured in a
// child process so that every row starts from the same place, the memory
// the parent has freed given back first.
double PeakGrowthMiB(const std::function<void()>& work) {
  auto* shared = static_cast<double*>(
      ::mmap(nullptr, sizeof(double), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (shared == MAP_FAILED) return -1;
  *shared = -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // Free memory the parent kept goes back to the system, so that what the
    // read takes shows in the resident size; the peak starts from here.
    ::malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS");
    work();
    *shared = static_cast<double>(StatusKb("VmHWM") - before) / 1024.0;
    ::_exit(0);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  const double growth = *shared;
  ::munmap(shared, sizeof(double));
  return growth;
}

// The message log of the executor's thread, in a scratch folder, with the
// shipped size rule.
class Logs {
 public:
  Logs() {
    common::objLog().SetFileName(folder_ / "Interface.log");
    common::objLog().SetHeader("Log envío/recepción mensajes con SOAP ");
    common::objLog().SetOptions(3);
    common::objLog().SetSizeLimit(1 << 20);
  }
  ~Logs() { common::objLog().SetOptions(0); }

 private:
  testsupport::TempFolder folder_;
};

// Parses `message` and reads its result part; whether it was taken.
bool ReadOnce(const std::string& message, std::size_t* results = nullptr) {
  platform::xml::Document document;
  platform::xml::NodeList nodes = hostile::PartNodes(document, message);
  dispensing::CRespDispensaciones answer;
  const bool read = answer.IObject_FromXML(nodes);
  if (results) *results = answer.Results().size();
  return read;
}

void Run(benchmark::State& state, const std::string& message, bool taken) {
  Logs logs;
  std::size_t results = 0;
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state)
    if (ReadOnce(message, &results) != taken) state.SkipWithError(taken ? "answer refused" : "answer taken");
  state.counters["cpu_ms"] = benchmark::Counter((ThreadCpuSeconds() - cpuBefore) * 1e3, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = PeakGrowthMiB([&] { ReadOnce(message); });
  state.counters["message_kB"] = static_cast<double>(message.size()) / 1024.0;
  state.counters["results"] = static_cast<double>(results);
}

// codes x lists x items results, each of four one-byte fields, all by
// reference: 100 gives an 8 kB answer, 570 one of 43 kB.
void FanOutRefused(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Run(state, hostile::BatchFanOut(n, n, n, 1), false);
}
BENCHMARK(FanOutRefused)->ArgName("n")->Arg(100)->Arg(570)->Unit(benchmark::kMillisecond)->UseRealTime();

// One refused code over `count` inline results whose description is
// `description` bytes long, as many as fill the 16 MiB an answer may yield
// in the answer file: 76,000 results of 40-byte descriptions (10.8 MB on the
// wire) or 4,000 of 4,000 bytes (16 MB on the wire).
std::string PlainAnswer(int count, std::size_t description) {
  std::string list;
  list.reserve(static_cast<std::size_t>(count) * (description + 110));
  for (int i = 0; i < count; ++i)
    list += "<item><CodResp>R01</CodResp><DescResp>" + std::string(description, 'd') +
            "</DescResp><CodDisp>650671</CodDisp><TipResp>1</TipResp></item>";
  return hostile::Message(hostile::kBatch,
                          "<RespuestaPeticion><ResultResp>1</ResultResp><Respuestas>" + list +
                              "</Respuestas></RespuestaPeticion>",
                          {});
}

void PlainAnswerRead(benchmark::State& state) {
  const std::size_t description = static_cast<std::size_t>(state.range(0));
  // As many results as the answer file's 16 MiB hold, less a little room.
  const std::size_t written = dispensing::BatchWalk::EmptyResultBytes() + description + 10;  // R01, 650671, 1
  const int count = static_cast<int>(((std::size_t{16} << 20) - 4096) / written);
  Run(state, PlainAnswer(count, description), true);
}
BENCHMARK(PlainAnswerRead)->ArgName("description")->Arg(40)->Arg(4000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
