// Cuts the card number (TIS) and the holder's name out of the text that a
// magnetic-stripe reader typed: "...^<TIS>^<holder>?...".
#pragma once

#include <string>

#include "platform/automation.h"

namespace initiator {

class CCardBM : public platform::Object {
 public:
  const platform::ClassInfo& Class() const override;

  // False with the error item cleared when the text holds no two "^" (or
  // yields a number or name that is not plain text); False with the error
  // in objError when the read fails.
  bool GetCardDataBM(std::string strLecturaBM, platform::Variant& objArgument, platform::Variant& objError);
};

}  // namespace initiator
