// A query of 10,000 prescriptions: the whole parse of the answer text (the
// document, then the answer reader) beside `xmllint --noout` on the same
// text, inline and by multi-reference; the answer reader alone on a parsed
// answer; and the whole query end to end — the modules created by ProgID
// from a staged app folder, the request sent to the local test service over
// loopback, which answers from a file, the answer read back by name.
//
// The parse and its baseline are compared side by side in one run, their
// repetitions interleaved (the machine is shared: compare medians):
//   bench_query --benchmark_filter='ParseAnswerText|XmllintNoout|LoadAnswerText'
//     --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//     --benchmark_report_aggregates_only=true
// The parse frees its document inside the loop, as a query does: the cost
// of giving a large tree back to the allocator is part of it, while xmllint
// frees its tree and exits.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <memory>
#include <string>

#include "initiator/prescripciones.h"
#include "platform/automation.h"
#include "platform/module.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"

VELMORA_PROGRAM("Initiator", 2, 2)

namespace {

constexpr int kPrescriptions = 10000;

// An answer as the service sends it, saved once per shape.
std::string Answer(bool multiref) {
  std::string items, refs;
  int id = 1;
  const char* names[] = {"IDPRESCRIPCION", "FECHAPRESCRIPCION", "CODPRODUCTO", "ENVASESPRESCRITOS", "VISADO",
                         "REGIMENRECETA"};
  for (int i = 0; i < kPrescriptions; ++i) {
    const std::string values[] = {std::to_string(20240000 + i), "20240307", std::to_string(650000 + i % 1000), "2", "0",
                                  "1"};
    items += "<PRESCRIPCION>";
    for (int f = 0; f < 6; ++f, ++id) {
      if (!multiref) {
        items += std::string("<") + names[f] + ">" + values[f] + "</" + names[f] + ">";
        continue;
      }
      items += std::string("<") + names[f] + " href=\"#ID_" + std::to_string(id) + "\"/>";
      refs += "<string id=\"ID_" + std::to_string(id) + "\" SOAP-ENC:root=\"0\">" + values[f] + "</string>\n";
    }
    items += "</PRESCRIPCION>\n";
  }
  return "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\"><SOAP-ENV:Body>"
         "<ns1:consultaPrescripcionesNoDispensadasPorTisResponse xmlns:ns1=\"urn:velmora:receta\">"
         "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR/><MENSAJEERROR/><PRESCRIPCIONES>\n" +
         items + "</PRESCRIPCIONES></r58RespuestaConsultaPNDPorTIS></ns1:consultaPrescripcionesNoDispensadasPorTisResponse>\n" +
         refs + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

// The whole parse of one answer as the query does it: the text parsed into
// a document, then read by the answer parser.
// Seconds of CPU this thread has used.
double ThreadCpuSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Beside the wall time, each side reports "cpu_ms": the CPU it used per
// parse, which a loaded machine disturbs far less than the wall time.
void ReportCpu(benchmark::State& state, double seconds) {
  state.counters["cpu_ms"] = benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
}

void ParseAnswerText(benchmark::State& state) {
  const bool multiref = state.range(0) != 0;
  const std::string text = Answer(multiref);
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    platform::xml::Document document;
    if (!document.loadXML(text)) state.SkipWithError("answer does not load");
    // Envelope, Body, response, result: as the SOAP client hands the result over.
    platform::xml::NodeList nodes = document.documentElement().firstChild().firstChild().firstChild().childNodes();
    initiator::CPrescripciones result;
    if (!result.FromXML(nodes) || result.Registros()->Count() != kPrescriptions) state.SkipWithError("parse failed");
  }
  ReportCpu(state, ThreadCpuSeconds() - cpuBefore);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ParseAnswerText)->ArgName("multiref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The document alone: the text parsed (and freed), no answer reader.
void LoadAnswerText(benchmark::State& state) {
  const std::string text = Answer(state.range(0) != 0);
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    platform::xml::Document document;
    if (!document.loadXML(text)) state.SkipWithError("answer does not load");
  }
  ReportCpu(state, ThreadCpuSeconds() - cpuBefore);
}
BENCHMARK(LoadAnswerText)->ArgName("multiref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The baseline for the two lines above: `xmllint --noout` on the same answer,
// which parses it and nothing more. Started directly (posix_spawn, no shell),
// so that the baseline carries no start-up of its own beyond its program's.
void XmllintNoout(benchmark::State& state) {
  const bool multiref = state.range(0) != 0;
  testsupport::TempFolder folder;
  const std::string file = folder / "answer.xml";
  testsupport::WriteFile(file, Answer(multiref));
  std::string program = "xmllint", option = "--noout", path = file;
  char* argv[] = {program.data(), option.data(), path.data(), nullptr};
  double cpu = 0;
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    rusage usage{};
    if (::posix_spawnp(&pid, "xmllint", nullptr, nullptr, argv, environ) != 0 ||
        ::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("xmllint failed");
    cpu += static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  }
  ReportCpu(state, cpu);
}
BENCHMARK(XmllintNoout)->ArgName("multiref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void ParseAnswer(benchmark::State& state) {
  const bool multiref = state.range(0) != 0;
  platform::xml::Document document;
  if (!document.loadXML(Answer(multiref))) state.SkipWithError("answer does not load");
  platform::xml::NodeList nodes = document.documentElement().firstChild().firstChild().firstChild().childNodes();
  for (auto _ : state) {
    initiator::CPrescripciones result;
    if (!result.FromXML(nodes) || result.Registros()->Count() != kPrescriptions) state.SkipWithError("parse failed");
  }
  state.SetItemsProcessed(state.iterations() * kPrescriptions);
}
BENCHMARK(ParseAnswer)->ArgName("multiref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The service answers both forms from a file holding the answer above, so
// that it does the same small work for each (read a file, send its bytes)
// and the comparison is of what the caller does: were it to build each
// answer as it does from a scenario, the wall time would carry its own
// building of a larger multi-reference document, on a loaded machine a
// swing of its own. "cpu_ms" is the caller's CPU per query.
void QueryEndToEnd(benchmark::State& state) {
  const bool multiref = state.range(0) != 0;
  testsupport::TempFolder answers;
  testsupport::WriteFile(answers / "answer.xml", Answer(multiref));
  testsupport::TestServiceProcess service("[patient 1111]\nanswer_file = " + (answers / "answer.xml") + "\n");
  testsupport::TempApp app;
  testsupport::WriteFile(app / "Interface.ini", "[Configuracion]\nServicio=" + service.WsdlUrl() +
                                                    "\nEsquemaXML=\n[Proxy]\nUtilizarProxy=0\n[Initiator]\n"
                                                    "GuardarPeticionSOAP=0\n");
  platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
  argument->Put("Usuario", platform::Variant("farm01"));
  argument->Put("Password", platform::Variant("s3cr3t"));
  argument->Put("TIS", platform::Variant("1111"));
  const double cpuBefore = ThreadCpuSeconds();
  for (auto _ : state) {
    // A new query object per query, as the front end does.
    platform::ObjectRef initiator = platform::CreateObject("Initiator.CInitiator");
    platform::ObjectRef result = initiator->Call("RecuperarPrescripciones", argument).ToObject();
    if (!result->Get("DatosValidos").ToBool() ||
        result->Get("Registros").ToObject()->Get("Count").ToLong() != kPrescriptions)
      state.SkipWithError("query failed");
  }
  ReportCpu(state, ThreadCpuSeconds() - cpuBefore);
  state.SetItemsProcessed(state.iterations() * kPrescriptions);
}
BENCHMARK(QueryEndToEnd)->ArgName("multiref")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
