#include "initiator/card.h"

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "common/log.h"
#include "common/system_errors.h"
#include "common/xml_text.h"
#include "initiator/argument.h"
#include "initiator/card_handler.h"
#include "initiator/card_text.h"
#include "initiator/cert_store.h"
#include "initiator/pkcs11_wrapper.h"
#include "platform/convert.h"
#include "platform/hooks.h"
#include "platform/text.h"

namespace initiator {

namespace {

constexpr const char* kName = "CCard.GetCardData";
constexpr const char* kSource = "GetCardData";
constexpr const char* kLabel = "VURN-PUB";
constexpr const char* kLector = "C";
// The wait sleeps between its passes and keeps the caller's window alive.
constexpr std::chrono::milliseconds kPass{5};
// The token's value starts with six bytes that are not the card number.
constexpr std::size_t kTokenPrefix = 6;

std::string ModulePath() {
  std::string path = Pkcs11ModulePath();
  return path.empty() ? DefaultPkcs11Module() : path;
}

// The card number on the token, or empty when the token yields none.
std::string ReadToken() {
  const std::string module = ModulePath();
  // A bare name would be looked for along the library search path.
  if (module.front() != '/')
    throw platform::Error(platform::kAutomationErrorBase + kDllFailedLoad, "DLL failed load", "cCallFunc2.CallFunc");
  Wrapper wrapper(module);
  std::string buffer(80, ' ');
  const std::int16_t length = wrapper.getPublicObject(0, kLabel, buffer);
  if (length <= static_cast<std::int16_t>(kTokenPrefix)) return {};
  std::string tis = BytesToText(std::string_view(buffer).substr(kTokenPrefix, length - kTokenPrefix));
  return HasControlCharacter(tis) ? std::string() : tis;
}

std::int64_t TimeOfDay() { return static_cast<std::int64_t>(std::time(nullptr)); }

// What one certificate gives the argument: every TIS its subject yields, in
// order (the last one counts), with the holder's name. Card text that is not
// plain text yields nothing.
std::vector<std::string> TisOf(const StoredCertificate& certificate, const CardSettings& settings) {
  std::vector<std::string> out;
  if (HasControlCharacter(certificate.subjectSimpleName)) return out;
  for (const std::string& raw :
       ExtractTis(certificate.subjectName, settings.grupoCertificado, settings.identificadorTIS)) {
    if (HasControlCharacter(raw)) continue;
    out.push_back(ApplyQuitarCeros(raw, settings.quitarCeros));
  }
  return out;
}

// The issuer's name in lower case (case-folded, whatever its script) against
// the key as configured: a key with capitals never matches.
bool IssuerMatches(const StoredCertificate& certificate, const std::string& wanted) {
  return !wanted.empty() && platform::text::FoldCase(certificate.issuerSimpleName).find(wanted) != std::string::npos;
}

void Fill(CArgument& argument, const std::string& tis, const StoredCertificate& certificate) {
  argument.SetTIS(tis);
  argument.SetTitularTarjeta(certificate.subjectSimpleName);
  argument.SetLector(kLector);
}

// One look into the store: takes every matching certificate that yields a
// TIS and removes it. True when one did.
bool LookIntoStore(const CardSettings& settings, CArgument& argument) {
  CertificateStore store;
  store.Open(settings.almacenCertificados);
  bool found = false;
  for (const StoredCertificate& certificate : store.Certificates()) {
    if (!IssuerMatches(certificate, settings.certIssuerSimpleName) &&
        !IssuerMatches(certificate, settings.certIssuerSimpleName4))
      continue;
    bool yielded = false;
    for (const std::string& tis : TisOf(certificate, settings)) {
      Fill(argument, tis, certificate);
      found = yielded = true;
    }
    if (yielded) store.Remove(certificate);
  }
  return found;
}

bool WaitForCertificate(const CardSettings& settings, CArgument& argument) {
  const auto start = std::chrono::steady_clock::now();
  std::int64_t lastLook = TimeOfDay();
  bool found = false;
  for (;;) {
    const std::int64_t now = TimeOfDay();
    if (now != lastLook && std::llabs(now - lastLook) >= settings.intervaloComprobacion) {
      if (LookIntoStore(settings, argument)) found = true;
      lastLook = now;
    }
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    platform::DoEvents();
    const double elapsed = platform::RoundHalfEven(static_cast<double>(ms.count()) / 1000.0);
    if (elapsed >= settings.insercionTarjetaTimeOut || found) return found;
    platform::Sleep(kPass);
  }
}

// The second look: a certificate of the first issuer that gives another
// number than the one taken wins; nothing is removed.
void SecondLook(const CardSettings& settings, CArgument& argument) {
  CertificateStore store;
  store.Open(settings.almacenCertificados);
  for (const StoredCertificate& certificate : store.Certificates()) {
    if (!IssuerMatches(certificate, settings.certIssuerSimpleName)) continue;
    for (const std::string& tis : TisOf(certificate, settings))
      if (tis != argument.TIS()) Fill(argument, tis, certificate);
  }
}

}  // namespace

const platform::ClassInfo& CCard::Class() const {
  static const auto info = platform::ClassInfo::Of<CCard>("CCard").Method("GetCardData", &CCard::GetCardData);
  return info;
}

bool CCard::GetCardData(platform::Variant& objArgument, platform::Variant& objError) {
  common::objTrace().Trace(true, kName, "False");
  std::shared_ptr<common::CErrorItem> item;
  bool result = false;
  CardHandler(kName, item, [&] {
    item = objError.As<common::CErrorItem>();
    if (!item) platform::Raise(platform::err::kObjectVariableNotSet);
    item->Clear();
    const std::shared_ptr<CArgument> argument = objArgument.As<CArgument>();
    if (!argument) platform::Raise(platform::err::kObjectVariableNotSet);

    const std::string tis = ReadToken();
    if (!tis.empty()) {
      argument->SetTIS(tis);
      argument->SetLector(kLector);
      result = true;
      return;
    }
    if (!CardIniPresent()) common::RaiseSystemError(common::kErrIniMissing, kSource);
    const CardSettings settings = ReadCardSettings();
    if (!WaitForCertificate(settings, *argument)) common::RaiseSystemError(common::kErrCardTimeout, kSource);
    SecondLook(settings, *argument);
    result = true;
  });
  common::objTrace().Trace(false, kName, common::BooleanText(result));
  return result;
}

}  // namespace initiator
