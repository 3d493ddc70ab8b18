// Reads a data object, or the token's serial number, from the card through
// the card's PKCS#11 module. The module is not linked: every Cryptoki function is called by its
// export name through the dynamic library caller, so a module that cannot be
// loaded, or lacks a function, raises the caller's error at once. A module
// that exports only the standard's C_GetFunctionList (the p11-kit proxy
// does) serves its functions from that list.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "initiator/dynamic_caller.h"

namespace initiator {

// The system's p11-kit proxy module, which reaches every registered module.
std::string DefaultPkcs11Module();

class Wrapper {
 public:
  explicit Wrapper(std::string modulePath) : modulePath_(std::move(modulePath)) {}

  // Initialise, take the `slot`-th slot with a token, open a session, find
  // the object labelled `object` and read its value into `buffer` (81
  // characters afterwards: the value, then zero bytes). Returns the value's
  // length, or 0 when the module yielded no value (getErrorCode says why).
  std::int16_t getPublicObject(std::int32_t slot, const std::string& object, std::string& buffer);

  // The same read behind the user's PIN: logged in after the session opens,
  // logged out before it closes (never logged out when the login failed).
  std::int16_t getPrivateObject(std::int32_t slot, const std::string& object, const std::string& pin,
                                std::string& buffer);

  // The token's serial number (16 characters, as the token pads it) into
  // `buffer`; returns 16, or 0 when the module yielded none.
  std::int16_t getSerialNumber(std::int32_t slot, std::string& buffer);

  // The last read's code: 0, a Cryptoki rv with the bits of 0xFFFF8000 set,
  // 4 (no slot with a token), 5 (slot index too high), 6 (no such object).
  std::int32_t getErrorCode() const { return errorCode_; }

  const cCallFunc2& Caller() const { return caller_; }

 private:
  unsigned long Call(const char* function, const std::vector<CallArgument>& args);
  void* FromFunctionList(const std::string& function);
  void SetErrorFromRv(unsigned long rv);

  // Initialise, take the slot, open a session, run `body`, then close,
  // reset and finalise in that order, each only after its opening step
  // succeeded. False when a step before `body` failed.
  bool InSession(std::int32_t slot, const std::function<void()>& body);
  std::int16_t ReadObject(std::int32_t slot, const std::string& object, const std::string* pin,
                          std::string& buffer);

  bool initialize();
  bool getSlot(std::int32_t slot);
  void resetSlot() { slotId_ = 0; }
  bool openSession();
  void closeSession();
  bool login(const std::string& pin);
  void logout();
  unsigned long findObject(const std::string& label);
  bool getAttributeValue(unsigned long handle, std::string& buffer, unsigned long& length);
  void finalize();

  std::string modulePath_;
  cCallFunc2 caller_;
  std::int32_t errorCode_ = 32767;
  unsigned long slotId_ = 0;
  unsigned long session_ = 0;
  std::unordered_map<std::string, void*> listed_;  // functions taken from the module's function list
};

}  // namespace initiator
