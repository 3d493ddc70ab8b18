// The requests of one batch: independent copies of the caller's requests,
// and the batch request text and file the facade sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interface/peticion_dispensacion.h"
#include "platform/automation.h"
#include "platform/collection.h"

namespace dispensing {

class CListadoDispensaciones : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  std::shared_ptr<platform::Collection> Dispensaciones();
  // Gives a request without identifier an "ITP" one (written into the
  // caller's object), checks it (32002) and stores a copy. Returns Empty.
  platform::Variant aniadirDispensacion(std::shared_ptr<CPeticionDispensacion> objPeticionDispensacion);
  void ResetDispensacionesCol();

  // For the facade. Empty list: 32014 and an empty text; ToXMLFile then also 32003.
  bool ToXMLFile(const std::string& strFile);
  std::string ToString();

  // The copies in order (C++ view of Dispensaciones).
  std::vector<std::shared_ptr<CPeticionDispensacion>> Requests();

 private:
  std::shared_ptr<platform::Collection> dispensaciones_;
  // One slot per add attempted since the last reset, as the log lines number them.
  std::vector<std::shared_ptr<CPeticionDispensacion>> slots_{1};
};

// "ITP", pharmacy, province, pharmacy, user, card number and the local time
// as "yymmddhhmmss": the identifier of a request that came without one.
std::string MakeItpIdentifier(const CPeticionDispensacion& request);

}  // namespace dispensing
