// One read of the patient's card through the Initiator module, shared by the
// main window and the test window: each window fills the argument before and
// reports a failure its own way after.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/automation.h"

namespace dorvale {

class LecturaTarjeta {
 public:
  // Makes the error item and then the card reader; both are released with
  // the object.
  LecturaTarjeta();

  // GetCardData into `argument` (an Initiator.CArgument), as one library
  // call: the window stays live and its commands inert until the read has
  // ended. True when the argument was filled from the card.
  bool Leer(const platform::ObjectRef& argument);

  // The error item's number and description after a read that failed.
  std::int32_t NumeroError() const;
  QString DescripcionError() const;

  // The error item and the card reader, watched without being held.
  std::vector<std::weak_ptr<platform::Object>> Objetos() const { return {errorItem_, card_}; }

 private:
  platform::ObjectRef errorItem_;
  platform::ObjectRef card_;
};

}  // namespace dorvale
