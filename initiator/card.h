// Reads the patient's card into a CArgument: the card's public data object
// through its PKCS#11 module, else a matching certificate that shows up in the
// user's certificate store within the configured time (and is then removed,
// so that the next read waits for the next card).
#pragma once

#include "platform/automation.h"

namespace initiator {

class CCard : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  // objArgument: a CArgument of this module; objError: a CErrorItem of this
  // module, cleared first and filled when the read fails. True when the
  // argument was filled from the card.
  bool GetCardData(platform::Variant& objArgument, platform::Variant& objError);
};

}  // namespace initiator
