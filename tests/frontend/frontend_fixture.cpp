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
  // A dispensing's wait for the executor's answer is the subject of a few
  // tests, which shorten it themselves; the others must never see it run out,
  // however slow the machine.
  SetInterfaceSetting("Asincrono", "PeticionTimeOut", "120");
  // An empty token in the reader: without a card object the read goes on to
  // the certificate store, whose wait tests keep short. A test whose card
  // arrives through the store sets a long wait of its own.
  token_ = std::make_unique<SoftToken>();
  SetInterfaceSetting("Tarjeta", "ModuloPKCS11", SoftToken::Module());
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
  return certificates_.Make("/C=ES/O=Velmora/CN=" + holder + " -TIS " + tis, "Velmora Tarjetas Sanitarias");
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
