/*
 * Builds the card reader's settings as a key map and writes them out as an Interface.ini that
 * tests can change key by key and write again.
 */
#include "card_peers.h"

#include <filesystem>

namespace cardtest {

Keys CardKeys(const std::string& store, const std::string& module) {
  return {{"InsercionTarjetaTimeOut", "10"}, {"IntervaloComprobacion", "1"}, {"QuitarCeros", "False"},
          {"CertIssuerSimpleName", "velmora"}, {"CertIssuerSimpleName4", ""},    {"IdentificadorTIS", "TIS"},
          {"GrupoCertificado", "CN"},          {"AlmacenCertificados", store},   {"ModuloPKCS11", module}};
}

void WriteIni(const std::string& folder, const Keys& tarjeta) {
  // Each pair becomes one line ending in CRLF, such as QuitarCeros=False, in the map's sorted key
  // order.
  std::string text = "[Tarjeta]\r\n";
  for (const auto& [key, value] : tarjeta) text += key + "=" + value + "\r\n";
  const std::string path = folder + "/Interface.ini";
  testsupport::WriteFile(path, text);
  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace cardtest
