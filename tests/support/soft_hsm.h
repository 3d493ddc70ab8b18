// SoftHSM2 as the card: a token in a folder of its own.
#pragma once

#include <string>

#include "temp_app.h"

namespace testsupport {

// A SoftHSM2 token labelled "card" (user PIN 123456), made in a temporary
// folder that SOFTHSM2_CONF points at for the life of the object.
class SoftHsm {
 public:
  SoftHsm();
  ~SoftHsm();
  SoftHsm(const SoftHsm&) = delete;
  SoftHsm& operator=(const SoftHsm&) = delete;
  // A public data object (readable without login), or a private one (readable
  // only after logging in with the user PIN).
  void WriteObject(const std::string& label, const std::string& value, bool isPrivate = false);
  // The token's serial number as softhsm2-util shows it (16 characters).
  std::string SerialNumber() const;
  // The PKCS#11 module to load or to name in Interface.ini.
  static std::string Module();

 private:
  TempFolder folder_;
  std::string previous_;
  bool hadPrevious_ = false;
};

}  // namespace testsupport
