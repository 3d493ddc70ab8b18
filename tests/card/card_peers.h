// The real peers of the card tests: a SoftHSM2 token in a folder of its own,
// certificates made by openssl, and the card reader's settings in an
// Interface.ini.
#pragma once

#include <map>
#include <string>

#include "certificate_maker.h"
#include "soft_hsm.h"

namespace cardtest {

using testsupport::CertificateMaker;
using testsupport::SoftHsm;

using Keys = std::map<std::string, std::string>;
// Every key of section [Tarjeta]: certificates of issuers whose name holds
// "velmora", the TIS after "TIS" in the CN, a wait of 10 s looking every
// second, the store `store` and the token module `module`.
Keys CardKeys(const std::string& store, const std::string& module);
void WriteIni(const std::string& folder, const Keys& tarjeta);

}  // namespace cardtest
