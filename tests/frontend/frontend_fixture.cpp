#include "frontend_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdlib>
#include <filesystem>

#include "frontend/settings.h"
#include "platform/profile.h"

namespace fs = std::filesystem;

namespace dorvale::testing {
namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void MustRun(const std::string& command) {
  if (testsupport::Run(command + " >/dev/null 2>&1") != 0) throw std::runtime_error("failed: " + command);
}

constexpr const char* kSampleSettings =
    "[Datos]\r\n"
    "IdUsuario=farmacia\r\n"
    "ClaveUsuario=demo\r\n"
    "idFarmacia=F0001\r\n"
    "idFarmaceutico=1\r\n"
    "ProvinciaFarmacia=48\r\n";

}  // namespace

BoxRecorder::BoxRecorder() {
  previous_ = msg::SetResponder([this](const msg::Box& box) {
    boxes_.push_back(box);
    if (onBox) onBox(box);
    Reply reply{true, {}};
    if (!answers_.empty()) {
      reply = answers_.front();
      answers_.pop_front();
    }
    if (box.typed) *box.typed = reply.typed;
    return reply.answer;
  });
}

BoxRecorder::~BoxRecorder() { msg::SetResponder(std::move(previous_)); }

std::vector<QString> BoxRecorder::Texts() const {
  std::vector<QString> texts;
  for (const msg::Box& box : boxes_) texts.push_back(box.text);
  return texts;
}

SoftToken::SoftToken() {
  fs::create_directory(folder_ / "tokens");
  testsupport::WriteFile(folder_ / "softhsm2.conf", "directories.tokendir = " + (folder_ / "tokens") +
                                                        "\nobjectstore.backend = file\nlog.level = ERROR\n");
  if (const char* previous = std::getenv("SOFTHSM2_CONF")) hadConf_ = true, previousConf_ = previous;
  setenv("SOFTHSM2_CONF", (folder_ / "softhsm2.conf").c_str(), 1);
  MustRun("softhsm2-util --init-token --free --label card --so-pin 12345678 --pin 123456");
}

SoftToken::~SoftToken() {
  if (hadConf_) setenv("SOFTHSM2_CONF", previousConf_.c_str(), 1);
  else unsetenv("SOFTHSM2_CONF");
}

std::string SoftToken::ModulePath() {
  for (const char* candidate : {"/usr/lib/softhsm/libsofthsm2.so", "/usr/lib/x86_64-linux-gnu/softhsm/libsofthsm2.so"})
    if (fs::exists(candidate)) return candidate;
  return "/usr/lib/softhsm/libsofthsm2.so";
}

void SoftToken::WriteCard(const std::string& tis) {
  const std::string file = folder_ / "vurn-pub.bin";
  testsupport::WriteFile(file, "VURN01" + tis);
  // Without --private the object is public: the card reader reads it without login.
  MustRun("pkcs11-tool --module " + Quoted(ModulePath()) + " --login --pin 123456 --write-object " + Quoted(file) +
          " --type data --label VURN-PUB");
}

void SoftToken::DeleteCard() {
  MustRun("pkcs11-tool --module " + Quoted(ModulePath()) +
          " --login --pin 123456 --delete-object --type data --label VURN-PUB");
}

FrontendEnvironment::FrontendEnvironment(const std::string& scenario) {
  // Private runtime and data folders: the instance lock and the certificate
  // store of one test never meet another's.
  for (const char* name : {"XDG_RUNTIME_DIR", "XDG_DATA_HOME"}) {
    const char* value = std::getenv(name);
    savedEnvironment_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  fs::create_directory(home_ / "run");
  fs::permissions(home_ / "run", fs::perms::owner_all);
  fs::create_directories(home_ / "data/velmora/certificados/My");
  setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
  setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);

  app_ = std::make_unique<testsupport::TempApp>();
  service_ = std::make_unique<testsupport::TestServiceProcess>(scenario);
  SetInterfaceSetting("Configuracion", "Servicio", service_->WsdlUrl());
  // An empty token in the reader: without a card object the read goes on to
  // the certificate store, whose wait tests keep short.
  token_ = std::make_unique<SoftToken>();
  SetInterfaceSetting("Tarjeta", "ModuloPKCS11", SoftToken::ModulePath());
  SetInterfaceSetting("Tarjeta", "AlmacenCertificados", CertificateStore());
  const std::pair<const char*, const char*> cardKeys[] = {
      {"InsercionTarjetaTimeOut", "2"}, {"IntervaloComprobacion", "1"}, {"QuitarCeros", "False"},
      {"CertIssuerSimpleName", "velmora"}, {"CertIssuerSimpleName4", ""}, {"IdentificadorTIS", "TIS"},
      {"GrupoCertificado", "CN"},
  };
  for (const auto& [key, value] : cardKeys) SetInterfaceSetting("Tarjeta", key, value);

  const std::string settings = AppFile("Dorvale.ini");
  testsupport::WriteFile(settings, kSampleSettings);
  fs::permissions(settings, fs::perms::owner_read | fs::perms::owner_write);
  OverrideProgramFolder(QString::fromStdString(app_->Path()));
}

FrontendEnvironment::~FrontendEnvironment() {
  OverrideProgramFolder({});
  token_.reset();
  service_.reset();
  app_.reset();
  for (const auto& [name, value] : savedEnvironment_) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

void FrontendEnvironment::SetSetting(const std::string& key, std::optional<std::string> value) {
  if (!platform::WriteProfileString(AppFile("Dorvale.ini"), "Datos", key, value, 0600))
    throw std::runtime_error("cannot write Dorvale.ini");
}

void FrontendEnvironment::SetInterfaceSetting(const std::string& section, const std::string& key,
                                              const std::string& value) {
  if (!platform::WriteProfileString(AppFile("Interface.ini"), section, key, value, 0600))
    throw std::runtime_error("cannot write Interface.ini");
}

std::string FrontendEnvironment::CertificateStore() const { return home_ / "data/velmora/certificados/My"; }

std::string FrontendEnvironment::MakeCardCertificate(const std::string& holder, const std::string& tis) {
  const std::string ca = home_ / "ca";
  if (!fs::exists(ca + ".pem"))
    MustRun("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
            Quoted(ca + ".key") + " -out " + Quoted(ca + ".pem") + " -subj " +
            Quoted("/O=Velmora Pruebas/CN=Velmora Tarjetas Sanitarias"));
  const std::string card = home_ / ("card-" + tis);
  MustRun("openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " + Quoted(card + ".key") +
          " -out " + Quoted(card + ".csr") + " -subj " + Quoted("/C=ES/O=Velmora/CN=" + holder + " -TIS " + tis));
  MustRun("openssl x509 -req -days 2 -set_serial 7 -in " + Quoted(card + ".csr") + " -CA " + Quoted(ca + ".pem") +
          " -CAkey " + Quoted(ca + ".key") + " -out " + Quoted(card + ".pem"));
  return card + ".pem";
}

SoftToken& FrontendEnvironment::Token() { return *token_; }

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace dorvale::testing
