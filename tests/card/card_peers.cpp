#include "card_peers.h"

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace cardtest {

namespace {

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void MustRun(const std::string& command) {
  ASSERT_EQ(testsupport::Run(command + " >/dev/null 2>&1"), 0) << command;
}

}  // namespace

SoftHsm::SoftHsm() {
  std::filesystem::create_directory(folder_ / "tokens");
  testsupport::WriteFile(folder_ / "softhsm2.conf", "directories.tokendir = " + (folder_ / "tokens") +
                                                        "\nobjectstore.backend = file\nlog.level = ERROR\n");
  if (const char* previous = std::getenv("SOFTHSM2_CONF")) hadPrevious_ = true, previous_ = previous;
  setenv("SOFTHSM2_CONF", (folder_ / "softhsm2.conf").c_str(), 1);
  MustRun("softhsm2-util --init-token --free --label card --so-pin 12345678 --pin 123456");
}

SoftHsm::~SoftHsm() {
  if (hadPrevious_) setenv("SOFTHSM2_CONF", previous_.c_str(), 1);
  else unsetenv("SOFTHSM2_CONF");
}

void SoftHsm::WriteObject(const std::string& label, const std::string& value) {
  const std::string file = folder_ / "object.bin";
  testsupport::WriteFile(file, value);
  // Without --private the object is public: readable without login.
  MustRun("pkcs11-tool --module " + Quoted(Module()) + " --login --pin 123456 --write-object " + Quoted(file) +
          " --type data --label " + Quoted(label));
}

std::string CertificateMaker::Ca(const std::string& issuer) {
  auto known = cas_.find(issuer);
  if (known != cas_.end()) return known->second;
  const std::string base = folder_ / ("ca" + std::to_string(cas_.size()));
  MustRun("openssl req -x509 -utf8 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -keyout " +
          Quoted(base + ".key") + " -out " + Quoted(base + ".pem") + " -subj " + Quoted("/O=Test/CN=" + issuer));
  return cas_[issuer] = base;
}

std::string CertificateMaker::Make(const std::string& subject, const std::string& issuer, bool der) {
  const std::string ca = Ca(issuer);
  const std::string base = folder_ / ("card" + std::to_string(++count_));
  MustRun("openssl req -new -utf8 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
          Quoted(base + ".key") + " -out " + Quoted(base + ".csr") + " -subj " + Quoted(subject));
  MustRun("openssl x509 -req -days 2 -set_serial " + std::to_string(count_) + " -in " + Quoted(base + ".csr") +
          " -CA " + Quoted(ca + ".pem") + " -CAkey " + Quoted(ca + ".key") + " -outform " + (der ? "DER" : "PEM") +
          " -out " + Quoted(base + ".crt"));
  return base + ".crt";
}

Keys CardKeys(const std::string& store, const std::string& module) {
  return {{"InsercionTarjetaTimeOut", "10"}, {"IntervaloComprobacion", "1"}, {"QuitarCeros", "False"},
          {"CertIssuerSimpleName", "velmora"}, {"CertIssuerSimpleName4", ""},    {"IdentificadorTIS", "TIS"},
          {"GrupoCertificado", "CN"},          {"AlmacenCertificados", store},   {"ModuloPKCS11", module}};
}

void WriteIni(const std::string& folder, const Keys& tarjeta) {
  std::string text = "[Tarjeta]\r\n";
  for (const auto& [key, value] : tarjeta) text += key + "=" + value + "\r\n";
  const std::string path = folder + "/Interface.ini";
  testsupport::WriteFile(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace cardtest
