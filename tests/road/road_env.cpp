/*
 * Runs the facade against a test service and turns what a run leaves behind into plain values that
 * tests can compare. The service starts first, because its address goes into the Interface.ini
 * that IniText builds from defaults and a row's changes. The first Single or Batch creates the
 * facade, later calls share it, and its events gather in one list. Errors are read from that
 * facade, so one must exist before they are asked for. Executors are separate processes that may
 * outlive a call, hence the polling waits and the wait on destruction.
 */
#include "road_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>
#include <tuple>

#include "platform/profile.h"
#include "platform/pump_bridge.h"
#include "road_request.h"

namespace fs = std::filesystem;

namespace roadtest {
namespace {

using Entry = std::tuple<std::string, std::string, std::string>;

// Defaults of every row: logs and trace on, auditing on, a generous wait
// (rows about the wait shorten it), the proxy off but its password set, so
// that the scan for secrets covers it too.
std::vector<Entry> DefaultIni(const std::string& wsdlUrl) {
  // Entries of one section stand together: IniText writes a header whenever the section changes,
  // so a section split up here would appear twice in the file.
  return {
      {"Configuracion", "Servicio", wsdlUrl},
      {"Configuracion", "EsquemaXML", ""},
      {"Configuracion", "GuardarPeticionSOAP", "0"},
      {"Configuracion", "GenerarLog", "1"},
      {"Configuracion", "GenerarTrace", "1"},
      {"Configuracion", "TamanioMaximoLog", "10485760"},
      {"Configuracion", "CodigoDispensacionCorrecta", "DISP_OK"},
      {"Asincrono", "PeticionTimeOut", "60"},
      {"Asincrono", "IntervaloComprobacion", "1"},
      {"Asincrono", "AutoRespuesta", "0"},
      {"Asincrono", "EliminarXMLPeticion", "0"},
      {"Asincrono", "EliminarXMLRespuesta", "0"},
      {"Seguimiento", "ArchivoDiario", "0"},
      {"Seguimiento", "Auditar", "1"},
      {"Proxy", "UtilizarProxy", "0"},
      {"Proxy", "Servidor", ""},
      {"Proxy", "Puerto", "3128"},
      {"Proxy", "Usuario", "farmacia"},
      {"Proxy", "Password", kProxyPassword},
      {"Proxy", "UsarProxy", "0"},
      {"Proxy", "TimeOut", ""},
      {"MensajeSOAP", "Enviados", "0"},
      {"MensajeSOAP", "Recibidos", "0"},
      {"RespuestaDefecto", "CodigoAviso", "DEF_AVISO"},
      {"RespuestaDefecto", "TextoAviso", "Aviso interno"},
      {"RespuestaDefecto", "NumAvisos", "1"},
      {"RespuestaDefecto", "CodigoMotivosRechazo", "SINRESPUESTA"},
      {"RespuestaDefecto", "TextoMotivosRechazo", "Sin respuesta"},
      {"RespuestaDefecto", "NumMotivosRechazo", "1"},
      {"RespuestaDefecto", "ResultResp", "7"},
  };
}

// Gives event arguments their form in Events(): a Boolean as True or False, anything else by its
// own text, as in "(True,1)".
std::string Describe(const platform::Variant& value) {
  if (value.Type() == platform::VarType::Boolean) return value.ToBool() ? "True" : "False";
  return value.ToString();
}

}  // namespace

// A change named "section/key" replaces the default of that name or is added at the end:
// {"Asincrono/PeticionTimeOut", "0"} turns the default 60 into 0. The value "<missing>" leaves the
// key out of the file, which is not the same as an empty value.
std::string IniText(const std::string& wsdlUrl, const IniChanges& changes) {
  std::vector<Entry> entries = DefaultIni(wsdlUrl);
  for (const auto& [name, value] : changes) {
    // The first slash separates the two, so a key may contain further slashes but a section may
    // not.
    const auto slash = name.find('/');
    const std::string section = name.substr(0, slash), key = name.substr(slash + 1);
    bool replaced = false;
    for (auto& [s, k, v] : entries)
      if (s == section && k == key) v = value, replaced = true;
    if (!replaced) entries.emplace_back(section, key, value);
  }
  std::string text, current;
  for (const auto& [section, key, value] : entries) {
    // A blank line goes before each header but the first. `current` changes along with the header,
    // so the entries that follow in the same section go under it.
    if (section != current) text += (current.empty() ? "[" : "\n[") + section + "]\n", current = section;
    if (value != "<missing>") text += key + "=" + value + "\n";
  }
  return text;
}

// The service is made in the initializer list because WriteIni asks it for its WSDL address.
RoadApp::RoadApp(const std::string& scenario, const IniChanges& changes)
    : service_(std::make_unique<testsupport::TestServiceProcess>(scenario)) {
  WriteIni(changes);
}

// The facade goes first, since its listener holds a pointer to this object. The wait comes while
// the members still exist, because executors run from the app folder and write into it.
RoadApp::~RoadApp() {
  facade_.reset();
  WaitForExecutors();
}

// Replaces the whole file with the defaults plus these changes: changes from an earlier call are
// dropped and the MensajeSOAP counters return to 0.
void RoadApp::WriteIni(const IniChanges& changes) {
  testsupport::WriteFile(app_ / "Interface.ini", IniText(service_->WsdlUrl(), changes));
  fs::permissions(app_ / "Interface.ini", fs::perms::owner_read | fs::perms::owner_write);
}

// Each call makes a new facade and lets go of the one held before. The events of both end up in
// the same list, and the errors are from then on the new one's.
platform::ObjectRef RoadApp::Facade() {
  // The module comes from the registry the environment names, the last app
  // folder made unless told otherwise: a run that keeps several (a
  // benchmark) must reach this one's.
  ::setenv("VELMORA_REGISTRY", app_.Registry().c_str(), 1);
  facade_ = platform::CreateObject("Interface.CInterface");
  // The listener captures `this`, so it must not be called after this object is gone.
  facade_->Advise([this](std::string_view event, std::span<platform::Variant> args) {
    std::string line = std::string(event) + "(";
    for (std::size_t i = 0; i < args.size(); ++i) {
      if (i) line += ",";
      line += Describe(args[i]);
    }
    events_.push_back(line + ")");
  });
  return facade_;
}

platform::ObjectRef RoadApp::Request(const std::string& id, const std::string& product) {
  return NewRequest(id, product, kPassword);
}

// Order matters: the batch takes its identifier from the first request in the list.
platform::ObjectRef RoadApp::List(const std::vector<platform::ObjectRef>& requests) {
  platform::ObjectRef list = platform::CreateObject("Interface.CListadoDispensaciones");
  for (const auto& r : requests) list->Call("aniadirDispensacion", r);
  return list;
}

platform::ObjectRef RoadApp::Single(const platform::ObjectRef& request) {
  if (!facade_) Facade();
  return facade_->Call("SolicitudDispensacion", request).ToObject();
}

// Without `print` the call is made with one argument, so that the facade applies its own default
// instead of one chosen here.
platform::ObjectRef RoadApp::Batch(const platform::ObjectRef& list, std::optional<bool> print) {
  if (!facade_) Facade();
  if (print) return facade_->Call("SolicitudDispensaciones", list, *print).ToObject();
  return facade_->Call("SolicitudDispensaciones", list).ToObject();
}

// Needs a facade, made by Facade() or by a first request. The numbers keep the order of the
// collection, and repeated ones stay in.
std::vector<std::int32_t> RoadApp::ErrorNumbers() const {
  std::vector<std::int32_t> numbers;
  for (const platform::Variant& item : *facade_->Get("Errores").As<platform::Collection>())
    numbers.push_back(item.ToObject()->Get("Number").ToLong());
  return numbers;
}

// Returns the first description under that number, or "" when there is none.
std::string RoadApp::ErrorText(std::int32_t number) const {
  for (const platform::Variant& item : *facade_->Get("Errores").As<platform::Collection>())
    if (item.ToObject()->Get("Number").ToLong() == number) return item.ToObject()->Get("Description").ToString();
  return {};
}

std::string RoadApp::Audit(const std::string& id, const std::string& key) const {
  return platform::GetProfileString(app_ / "Auditoria/audit.log", id, key, "<none>");
}

std::string RoadApp::MessageLog() const { return testsupport::ReadFile(app_ / "Interface.log"); }

// A folder that does not exist gives an empty list, just like an empty one. The names are sorted
// because directory order is unspecified and tests compare whole lists.
std::vector<std::string> RoadApp::FilesIn(const std::string& folder) const {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(app_ / folder, ec)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Finds processes by the program they run, not by name, so executors started from another app's
// folder do not count. The path is made canonical because the link in /proc holds the resolved
// one.
std::vector<pid_t> RoadApp::RunningExecutors() const {
  std::vector<pid_t> pids;
  std::error_code ec;
  const fs::path program = fs::weakly_canonical(app_ / "executor", ec);
  for (const auto& entry : fs::directory_iterator("/proc", ec)) {
    std::error_code linkError;
    // A process that has ended meanwhile, or whose link may not be read, gives an empty path and
    // is passed over.
    if (fs::read_symlink(entry.path() / "exe", linkError) == program)
      pids.push_back(static_cast<pid_t>(std::stol(entry.path().filename())));
  }
  return pids;
}

// Sees executors that are already running; one started later is not waited for. After 120 seconds
// it records a test failure and returns, so a stuck executor cannot hang the run.
void RoadApp::WaitForExecutors() const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (std::chrono::steady_clock::now() < deadline) {
    if (RunningExecutors().empty()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ADD_FAILURE() << "an executor of " << app_.Path() << " is still running";
}

// The file is looked for before the clock, so 0 seconds still finds one that is there. True means
// that it exists, not that its writer has finished.
bool RoadApp::WaitForFile(const std::string& path, int seconds) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// `count` is the total the service's list must reach, not the number of new requests.
bool RoadApp::WaitForServiceRequests(std::size_t count) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (service_->Requests().size() < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The wait comes before Stop because a request still on its way would find the service gone. When
// the wait fails, the failure is recorded and the service is stopped all the same.
void RoadApp::SendHeldAnswers(std::size_t count) {
  EXPECT_TRUE(WaitForServiceRequests(count)) << "the service never received " << count << " requests";
  service_->Stop();
}

// The pump is installed for the module, not for one facade, so it lasts as long as this object
// does.
FacadePump::FacadePump(platform::MessagePump pump) {
  EXPECT_TRUE(platform::InstallModuleMessagePump("Interface.CInterface", std::move(pump)))
      << "the Interface module takes no message pump";
}

// Puts an empty pump in place, not the one installed before, so two of these objects must not
// overlap.
FacadePump::~FacadePump() { platform::InstallModuleMessagePump("Interface.CInterface", {}); }

std::vector<std::string> Texts(const platform::Variant& collection) {
  std::vector<std::string> out;
  for (const platform::Variant& item : *collection.As<platform::Collection>()) out.push_back(item.ToString());
  return out;
}

namespace {

// Recognizes ELF files by their first four bytes. A file that is shorter or cannot be opened gives
// fewer than four and counts as neither.
bool IsProgramOrModule(const fs::path& path) {
  char magic[4] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(magic, sizeof magic);
  // The literal is in two pieces because E is a hexadecimal digit and would otherwise be read as
  // part of the \x7f escape.
  return in.gcount() == 4 && std::string_view(magic, 4) == "\x7f" "ELF";
}

}  // namespace

// Searches the raw bytes of the files below `folder`, subfolders included. The INI file is left
// out because it holds the proxy password by design, and so are the sent messages; logs, audit and
// received answers are searched.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& secret) {
  std::vector<std::string> holding;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    const fs::path path = entry.path();
    if (path.filename() == "Interface.ini") continue;
    if (path.parent_path().filename() == "Enviados" && path.extension() == ".xml") continue;
    if (IsProgramOrModule(path)) continue;  // shipped as built: nothing of a request is in them
    if (testsupport::ReadFile(path).find(secret) != std::string::npos) holding.push_back(path);
  }
  return holding;
}

// The two counts of 1 match the single item in each list and must change with them. The codes go
// in unescaped, so they must be plain XML text.
std::string AnswerFileText(const std::string& warningCode, const std::string& rejectionCode) {
  return "<RespuestaPeticion>\n<NMotivosRechazo>1</NMotivosRechazo>\n<NAvisos>1</NAvisos>\n"
         "<textoAviso><item>aviso</item></textoAviso>\n"
         "<textoMotivosRechazo><item>motivo</item></textoMotivosRechazo>\n"
         "<codigoMotivosRechazo><item>" + rejectionCode + "</item></codigoMotivosRechazo>\n"
         "<codigoAviso><item>" + warningCode + "</item></codigoAviso>\n</RespuestaPeticion>\n";
}

// Returns the raw text of the first element of that name, with or without a namespace prefix and
// attributes. Entities stay as they are, and an absent element gives "" like an empty one. The
// name must be followed by a space or ">", so "importe" does not match <importeAportacion>. It
// becomes part of the pattern, so it must hold no regex characters.
std::string ElementText(const std::string& xml, const std::string& name) {
  std::smatch match;
  if (std::regex_search(xml, match, std::regex("<(?:[A-Za-z0-9_]+:)?" + name + "(?:\\s[^>]*)?>([^<]*)</")))
    return match[1];
  return {};
}

}  // namespace roadtest
