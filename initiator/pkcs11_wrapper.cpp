/*
 * Reads one value from a PKCS#11 token per public call, each a complete round that begins with
 * C_Initialize. InSession runs the opening and closing steps around a body, which works with the
 * slot and session held in members. The steps reach Cryptoki through Call, which uses the module's
 * export or, failing that, its function list. Failed steps leave their reason in errorCode_, while
 * the read methods return 0.
 */
#include "initiator/pkcs11_wrapper.h"

#include <p11-kit/pkcs11.h>

#include <array>

#include "platform/error.h"

namespace initiator {

namespace {

constexpr CK_ULONG kSlotCapacity = 512;
constexpr CK_ULONG kValueCapacity = 80;

// This class's own codes are small and positive; a stored rv is negative, so the two cannot be
// confused.
constexpr std::int32_t kNoTokenSlot = 4;
constexpr std::int32_t kSlotIndexTooHigh = 5;
constexpr std::int32_t kNoSuchObject = 6;

CallArgument Ptr(const void* p) { return CallArgument::Pointer(p); }
CallArgument Ulong(CK_ULONG v) { return CallArgument::Long(v); }

}  // namespace

std::string DefaultPkcs11Module() { return VELMORA_P11_KIT_PROXY; }

// Fetches the list on first need and keeps it in listed_. A nullptr means that the list could not
// be had or does not name the function, and leaves the choice of error to Call.
void* Wrapper::FromFunctionList(const std::string& function) {
  if (listed_.empty()) {
    CK_FUNCTION_LIST_PTR list = nullptr;
    try {
      if (caller_.CallFunc(modulePath_, kRetLong, "C_GetFunctionList", {Ptr(&list)}).ToLong() != CKR_OK) return nullptr;
    } catch (const platform::Error&) {
      return nullptr;  // the caller's own "Function not found" tells it better
    }
    if (!list) return nullptr;
    listed_ = {{"C_Initialize", reinterpret_cast<void*>(list->C_Initialize)},
               {"C_Finalize", reinterpret_cast<void*>(list->C_Finalize)},
               {"C_GetSlotList", reinterpret_cast<void*>(list->C_GetSlotList)},
               {"C_OpenSession", reinterpret_cast<void*>(list->C_OpenSession)},
               {"C_CloseSession", reinterpret_cast<void*>(list->C_CloseSession)},
               {"C_FindObjectsInit", reinterpret_cast<void*>(list->C_FindObjectsInit)},
               {"C_FindObjects", reinterpret_cast<void*>(list->C_FindObjects)},
               {"C_FindObjectsFinal", reinterpret_cast<void*>(list->C_FindObjectsFinal)},
               {"C_GetAttributeValue", reinterpret_cast<void*>(list->C_GetAttributeValue)},
               {"C_GetTokenInfo", reinterpret_cast<void*>(list->C_GetTokenInfo)},
               {"C_Login", reinterpret_cast<void*>(list->C_Login)},
               {"C_Logout", reinterpret_cast<void*>(list->C_Logout)}};
  }
  auto found = listed_.find(function);
  return found == listed_.end() ? nullptr : found->second;
}

// Tries the export first; only "function not found" leads to the function list. Once listed_ is
// filled its entries come first, and a name it lacks goes back to the export.
unsigned long Wrapper::Call(const char* function, const std::vector<CallArgument>& args) {
  platform::Variant rv;
  if (void* listed = listed_.empty() ? nullptr : FromFunctionList(function)) {
    rv = caller_.CallPointer(kRetLong, listed, args);
  } else {
    try {
      rv = caller_.CallFunc(modulePath_, kRetLong, function, args);
    } catch (const platform::Error& error) {
      void* fromList =
          error.Number == platform::kAutomationErrorBase + kFunctionNotFound ? FromFunctionList(function) : nullptr;
      // The handler inside FromFunctionList has ended by now, so this rethrows the original error
      // of CallFunc.
      if (!fromList) throw;
      rv = caller_.CallPointer(kRetLong, fromList, args);
    }
  }
  // Every rv the standard defines fits in 32 bits.
  return static_cast<std::uint32_t>(rv.ToLong());
}

void Wrapper::SetErrorFromRv(unsigned long rv) {
  // CKR_PIN_INCORRECT, 0xA0, becomes 0xFFFF80A0, which is -32608. Only the low 15 bits still tell
  // one rv from another.
  errorCode_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(rv) | 0xFFFF8000u);
}

bool Wrapper::initialize() {
  const CK_RV rv = Call("C_Initialize", {Ptr(nullptr)});
  if (rv != CKR_OK) SetErrorFromRv(rv);
  return rv == CKR_OK;
}

bool Wrapper::getSlot(std::int32_t slot) {
  std::array<CK_SLOT_ID, kSlotCapacity + 1> slots{};
  CK_ULONG count = kSlotCapacity;
  // CK_TRUE limits the list to slots with a token, so `slot` is an index into those and not a slot
  // ID. `count` goes in as the room available and comes back as the number of slots.
  const CK_RV rv = Call("C_GetSlotList", {CallArgument::Byte(CK_TRUE), Ptr(slots.data()), Ptr(&count)});
  if (rv != CKR_OK) SetErrorFromRv(rv);
  // What the module reported about its slots tells more than its rv.
  const bool indexTooHigh =
      slot < 0 || static_cast<CK_ULONG>(slot) >= count || static_cast<CK_ULONG>(slot) > kSlotCapacity;
  // These codes replace one set from the rv. With two slots, index 2 gives 5; with none, every
  // index gives 4, and indexTooHigh is true as well, so the method still fails.
  if (count == 0)
    errorCode_ = kNoTokenSlot;
  else if (indexTooHigh)
    errorCode_ = kSlotIndexTooHigh;
  if (rv != CKR_OK || indexTooHigh) return false;
  slotId_ = slots[static_cast<std::size_t>(slot)];
  return true;
}

bool Wrapper::openSession() {
  CK_SESSION_HANDLE session = 0;
  // Cryptoki requires CKF_SERIAL_SESSION; without CKF_RW_SESSION beside it the session is
  // read-only.
  const CK_RV rv = Call("C_OpenSession", {Ulong(slotId_), Ulong(CKF_SERIAL_SESSION), Ptr(nullptr), Ptr(nullptr),
                                          Ptr(&session)});
  if (rv != CKR_OK) {
    SetErrorFromRv(rv);
    return false;
  }
  session_ = session;
  return true;
}

void Wrapper::closeSession() {
  Call("C_CloseSession", {Ulong(session_)});
  session_ = 0;
}

bool Wrapper::login(const std::string& pin) {
  // The PIN travels with its length, so no terminator is needed.
  const CK_RV rv = Call("C_Login", {Ulong(session_), Ulong(CKU_USER), Ptr(pin.data()), Ulong(pin.size())});
  if (rv != CKR_OK) SetErrorFromRv(rv);
  return rv == CKR_OK;
}

void Wrapper::logout() { Call("C_Logout", {Ulong(session_)}); }

// Returns the first object with exactly this label, or 0, which Cryptoki never uses as a valid
// handle.
unsigned long Wrapper::findObject(const std::string& label) {
  CK_ATTRIBUTE templ[2] = {};
  templ[0].type = CKA_LABEL;
  templ[0].pValue = const_cast<char*>(label.data());
  templ[0].ulValueLen = label.size();
  CK_RV rv = Call("C_FindObjectsInit", {Ulong(session_), Ptr(templ), Ulong(1)});
  if (rv != CKR_OK) {
    SetErrorFromRv(rv);
    return 0;
  }
  std::array<CK_OBJECT_HANDLE, kSlotCapacity + 1> handles{};
  CK_ULONG found = 0;
  bool failed = false;
  rv = Call("C_FindObjects", {Ulong(session_), Ptr(handles.data()), Ulong(1), Ptr(&found)});
  if (rv != CKR_OK) {
    SetErrorFromRv(rv);
    failed = true;
  }
  // Ends the search even after a failed C_FindObjects: a session has one active search at a time,
  // and an open one would block the next C_FindObjectsInit.
  rv = Call("C_FindObjectsFinal", {Ulong(session_)});
  if (rv != CKR_OK && !failed) SetErrorFromRv(rv);
  return failed || found == 0 ? 0 : handles[0];
}

bool Wrapper::getAttributeValue(unsigned long handle, std::string& buffer, unsigned long& length) {
  std::array<char, kValueCapacity + 1> value{};
  CK_ATTRIBUTE templ[2] = {};
  templ[0].type = CKA_VALUE;
  templ[0].pValue = value.data();
  // Goes in as the room and comes back as the value's length. The array's last byte is not offered
  // to the module, so a zero follows even an 80-byte value.
  templ[0].ulValueLen = kValueCapacity;
  const CK_RV rv = Call("C_GetAttributeValue", {Ulong(session_), Ulong(handle), Ptr(templ), Ulong(1)});
  if (rv != CKR_OK) {
    SetErrorFromRv(rv);
    return false;
  }
  // A module that reports more than it was given room for would otherwise
  // make us read past the buffer.
  if (templ[0].ulValueLen > kValueCapacity) {
    SetErrorFromRv(CKR_BUFFER_TOO_SMALL);
    return false;
  }
  // Copies the whole array and does not stop at a zero byte, so binary values survive. A 16-byte
  // value gives 81 characters, 65 of them padding, and a length of 16.
  buffer.assign(value.data(), value.size());
  length = templ[0].ulValueLen;
  return true;
}

void Wrapper::finalize() { Call("C_Finalize", {Ptr(nullptr)}); }

bool Wrapper::InSession(std::int32_t slot, const std::function<void()>& body) {
  // Forgets the previous read's code; before the first read it is 32767.
  errorCode_ = 0;
  if (!initialize()) return false;
  bool opened = false;
  if (getSlot(slot)) {
    if (openSession()) {
      opened = true;
      body();
      closeSession();
    }
    resetSlot();
  }
  // The rvs of closing and finalising are not looked at, so they cannot replace the code left by
  // the read.
  finalize();
  return opened;
}

std::int16_t Wrapper::ReadObject(std::int32_t slot, const std::string& object, const std::string* pin,
                                 std::string& buffer) {
  unsigned long length = 0;
  bool read = false;
  InSession(slot, [&] {
    // Leaves only the lambda: InSession still closes the session and finalises.
    if (pin && !login(*pin)) return;
    const unsigned long handle = findObject(object);
    if (handle != 0)
      read = getAttributeValue(handle, buffer, length);
    else
      errorCode_ = kNoSuchObject;
    if (pin) logout();
  });
  // The length is at most 80 here, so the narrowing loses nothing.
  return read ? static_cast<std::int16_t>(length) : 0;
}

std::int16_t Wrapper::getPublicObject(std::int32_t slot, const std::string& object, std::string& buffer) {
  return ReadObject(slot, object, nullptr, buffer);
}

std::int16_t Wrapper::getPrivateObject(std::int32_t slot, const std::string& object, const std::string& pin,
                                       std::string& buffer) {
  return ReadObject(slot, object, &pin, buffer);
}

std::int16_t Wrapper::getSerialNumber(std::int32_t slot, std::string& buffer) {
  bool read = false;
  InSession(slot, [&] {
    CK_TOKEN_INFO info{};
    // Asks by slot, not by session; slotId_ is still set because InSession resets it only after
    // the body.
    const CK_RV rv = Call("C_GetTokenInfo", {Ulong(slotId_), Ptr(&info)});
    if (rv != CKR_OK) {
      SetErrorFromRv(rv);
      return;
    }
    // The field is padded with blanks and has no terminator, so its size must be given.
    buffer.assign(reinterpret_cast<const char*>(info.serialNumber), sizeof info.serialNumber);
    read = true;
  });
  return read ? static_cast<std::int16_t>(sizeof(CK_TOKEN_INFO::serialNumber)) : 0;
}

}  // namespace initiator
