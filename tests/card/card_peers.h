// The real peers of the card tests: a SoftHSM2 token in a folder of its own,
// certificates made by openssl, and the card reader's settings in an
// Interface.ini.
#pragma once

#include <map>
#include <string>

#include "temp_app.h"

namespace cardtest {

// A SoftHSM2 token labelled "card", made in a temporary folder that
// SOFTHSM2_CONF points at for the life of the object.
class SoftHsm {
 public:
  SoftHsm();
  ~SoftHsm();
  SoftHsm(const SoftHsm&) = delete;
  SoftHsm& operator=(const SoftHsm&) = delete;
  // A public data object (readable without login).
  void WriteObject(const std::string& label, const std::string& value);
  static std::string Module() { return VELMORA_SOFTHSM2_MODULE; }

 private:
  testsupport::TempFolder folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};

// Certificates issued by small CAs, one per issuer name.
class CertificateMaker {
 public:
  // A file holding a certificate for `subject` (openssl's "/C=ES/O=x/CN=y"
  // form, UTF-8) issued by the CA named `issuer`; DER or PEM.
  std::string Make(const std::string& subject, const std::string& issuer, bool der = false);

 private:
  std::string Ca(const std::string& issuer);
  testsupport::TempFolder folder_;
  std::map<std::string, std::string> cas_;
  int count_ = 0;
};

using Keys = std::map<std::string, std::string>;
// Every key of section [Tarjeta]: certificates of issuers whose name holds
// "velmora", the TIS after "TIS" in the CN, a wait of 10 s looking every
// second, the store `store` and the token module `module`.
Keys CardKeys(const std::string& store, const std::string& module);
void WriteIni(const std::string& folder, const Keys& tarjeta);

}  // namespace cardtest
