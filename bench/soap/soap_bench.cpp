// Speed of the XML document object on a large multi-reference query answer
// (against xmllint on the same file), and of one SOAP call over loopback.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include "platform/soap/client.h"
#include "platform/xml/document.h"
#include "tests/support/testservice_process.h"

extern char** environ;

namespace xml = platform::xml;

namespace {

// A query answer as the service sends it with multi-references: every field
// of every prescription is an href to a `string` element of the Body.
std::string LargeAnswer(int prescriptions) {
  // Both strings grow in step: items gets the href elements and refs the string elements they
  // point to, which are appended after the response element. The product code repeats every 1000
  // prescriptions, so i = 1000 gives 650000 again, while the first field stays distinct.
  std::string items, refs;
  int id = 1;
  for (int i = 0; i < prescriptions; ++i) {
    items += "<PRESCRIPCION>";
    const std::string values[] = {std::to_string(20240000 + i), "20240307", std::to_string(650000 + i % 1000),
                                  "2", "0", "1"};
    const char* names[] = {"IDPRESCRIPCION", "FECHAPRESCRIPCION", "CODPRODUCTO", "ENVASESPRESCRITOS", "VISADO",
                           "REGIMENRECETA"};
    // The id is not reset between prescriptions, which keeps each reference unique: the first
    // prescription uses ID_1 to ID_6, the second starts at ID_7. The bound 6 must match the length
    // of both arrays.
    for (int f = 0; f < 6; ++f, ++id) {
      items += std::string("<") + names[f] + " href=\"#ID_" + std::to_string(id) + "\"/>";
      refs += "<string id=\"ID_" + std::to_string(id) + "\" SOAP-ENC:root=\"0\" xsi:type=\"xsd:string\">" +
              values[f] + "</string>\n";
    }
    items += "</PRESCRIPCION>\n";
  }
  // LoadAndResolveLargeAnswer walks this layout by position: Body is the first child of the
  // envelope, and PRESCRIPCIONES is the third child of the answer element, after the two error
  // fields.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SOAP-ENV:Envelope "
         "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\">"
         "<SOAP-ENV:Body><ns1:consultaPrescripcionesNoDispensadasPorTisResponse xmlns:ns1=\"urn:velmora:receta\">"
         "<r58RespuestaConsultaPNDPorTIS><CODIGOERROR></CODIGOERROR><MENSAJEERROR></MENSAJEERROR>"
         "<PRESCRIPCIONES>\n" +
         items + "</PRESCRIPCIONES></r58RespuestaConsultaPNDPorTIS></ns1:consultaPrescripcionesNoDispensadasPorTisResponse>\n" +
         refs + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

const std::string& LargeAnswerFile() {
  // The static initializer runs once, on first use, so the benchmarks that need the file share one
  // copy. The temporary stream is closed at the end of its statement, so the file is complete
  // before its path is returned.
  static const std::string path = [] {
    auto folder = testsupport::MakeScratchFolder("velmora-bench");
    std::string p = (folder / "answer-10000.xml").string();
    std::ofstream(p) << LargeAnswer(10000);
    return p;
  }();
  return path;
}

void LoadLargeAnswer(benchmark::State& state) {
  const std::string& path = LargeAnswerFile();
  for (auto _ : state) {
    // Constructed inside the loop, so that building and destroying the tree are timed along with
    // the parse.
    xml::Document doc;
    if (!doc.Load(path)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(doc.documentElement());
  }
  // Lets the library report throughput: file size times iterations.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(LoadLargeAnswer)->Unit(benchmark::kMillisecond);

// Load, then do what the query reader does: a table of the references, and
// every field of every prescription looked up in it.
void LoadAndResolveLargeAnswer(benchmark::State& state) {
  const std::string& path = LargeAnswerFile();
  for (auto _ : state) {
    xml::Document doc;
    doc.Load(path);
    std::map<std::string, std::string> table;
    xml::Node body = doc.documentElement().childNodes().item(0);
    xml::Node list;
    for (xml::Node n : body.childNodes()) {
      // Whatever is not a string element is taken for the response, and the last such child wins;
      // its first child's third child is the prescription list.
      if (n.baseName() == "string") table.emplace(n.getAttribute("id"), n.nodeTypedValue());
      else list = n.childNodes().item(0).childNodes().item(2);
    }
    std::size_t found = 0;
    // The href "#ID_7" loses its first character to match the key "ID_7". An empty href would make
    // substr throw.
    for (xml::Node p : list.childNodes())
      for (xml::Node f : p.childNodes()) found += table.count(f.getAttribute("href").substr(1));
    // 10000 prescriptions of 6 fields each; change this number together with the file's size or
    // the field list.
    if (found != 60000) state.SkipWithError("references not resolved");
  }
}
BENCHMARK(LoadAndResolveLargeAnswer)->Unit(benchmark::kMillisecond);

void XmllintNoout(benchmark::State& state) {
  const std::string& path = LargeAnswerFile();
  for (auto _ : state) {
    // posix_spawn does not search PATH, hence the full path, and it needs the closing null pointer
    // to find the end of the arguments.
    const char* argv[] = {"/usr/bin/xmllint", "--noout", path.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
      state.SkipWithError("cannot run xmllint");
      break;
    }
    int status = 0;
    // Waiting inside the loop puts the whole run of the child into the measured time and reaps it
    // before the next one starts.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("xmllint failed");
  }
}
// Wall time is needed because the parsing uses the child's CPU time, not that of this process.
BENCHMARK(XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime();

// One query to the test service: request built, sent, answered, parsed.
void SoapRoundTrip(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::string scenario = "[service]\nmultiref = yes\n[patient 1]\n";
  for (int i = 0; i < count; ++i) scenario += "prescription = " + std::to_string(i) + ";20240307;650671;1;0;0\n";
  // The service, the client's initialisation and the request are set up once before the loop, so
  // only Invoke and the check of its answer are timed.
  testsupport::TestServiceProcess service(scenario);
  platform::soap::SoapClient client;
  client.mssoapinit(service.WsdlUrl());
  xml::Document request;
  request.loadXML("<r58PeticionConsultaPNDPorTIS><usuario>u</usuario><passwd>p</passwd><idioma>0</idioma>"
                  "<TIS>1</TIS><fecha>20240307</fecha></r58PeticionConsultaPNDPorTIS>");
  xml::NodeList args = request.documentElement().childNodes();
  for (auto _ : state) {
    auto answer = client.Invoke("consultaPrescripcionesNoDispensadasPorTis", args);
    // The null test comes first because length is read through the pointer. The number of
    // prescriptions returned is not checked.
    if (!answer || answer->length() != 3) state.SkipWithError("unexpected answer");
  }
}
BENCHMARK(SoapRoundTrip)->Arg(1)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
