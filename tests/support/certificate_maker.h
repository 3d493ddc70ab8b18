// Certificates made by openssl, issued by small CAs of the test's own.
#pragma once

#include <map>
#include <string>

#include "temp_app.h"

namespace testsupport {

// Certificates issued by small CAs, one per issuer name.
class CertificateMaker {
 public:
  // A file holding a certificate for `subject` (openssl's "/C=ES/O=x/CN=y"
  // form, UTF-8) issued by the CA named `issuer`; DER or PEM.
  std::string Make(const std::string& subject, const std::string& issuer, bool der = false);

 private:
  std::string Ca(const std::string& issuer);
  TempFolder folder_;
  std::map<std::string, std::string> cas_;
  int count_ = 0;
};

}  // namespace testsupport
