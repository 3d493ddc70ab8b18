// The SOAP client object of the platform: reads a WSDL 1.1 service description
// and calls its operations by name, SOAP 1.1 over HTTP(S).
//
//   platform::soap::SoapClient client;
//   client.mssoapinit("http://127.0.0.1:8080/service?wsdl");
//   client.ConnectorProperty("Timeout", std::int32_t{30000});
//   std::optional<xml::NodeList> answer = client.Invoke("consultaPrescripcionesNoDispensadasPorTis", args);
//
// Transport rules: certificates are always verified; without a configured
// "Timeout" a call gives up after kDefaultTimeoutMs; with "UseProxy" off the
// proxy environment variables are ignored, so only the caller's settings
// decide. The service description is read through the proxy and credentials
// set before mssoapinit (with the default time-out), so callers that use a
// proxy set them first.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/variant.h"
#include "platform/xml/document.h"

namespace platform::soap {

inline constexpr std::int32_t kDefaultTimeoutMs = 120000;

// The largest answer (and service description) taken, decompressed: far
// above any real answer, so a runaway or hostile service cannot make its
// caller hold hundreds of megabytes. Larger ones fail before any parsing.
inline constexpr std::size_t kMaxAnswerBytes = std::size_t{16} << 20;

// Numbers of the errors the client raises (platform::Error, source "SoapClient").
namespace err {
inline constexpr std::int32_t kBase = kAutomationErrorBase + 0x1000;
inline constexpr std::int32_t kDescriptionUnreadable = kBase + 1;  // the WSDL cannot be fetched or read
inline constexpr std::int32_t kDescriptionInvalid = kBase + 2;     // it is not a usable WSDL 1.1 SOAP description
inline constexpr std::int32_t kUnknownOperation = kBase + 3;       // the description has no such operation
inline constexpr std::int32_t kNotInitialised = kBase + 4;         // Invoke before a successful mssoapinit
inline constexpr std::int32_t kConnection = kBase + 5;             // transport failure: refused, DNS, TLS, proxy
inline constexpr std::int32_t kTimeout = kBase + 6;                // no complete answer within the time-out
inline constexpr std::int32_t kHttpStatus = kBase + 7;             // HTTP error status without a SOAP fault
inline constexpr std::int32_t kBadAnswer = kBase + 8;              // the answer is not a SOAP 1.1 message
inline constexpr std::int32_t kFault = kBase + 9;                  // SOAP fault; detail() holds its detail
inline constexpr std::int32_t kUnknownProperty = kBase + 10;       // ConnectorProperty with an unknown name
}  // namespace err

class SoapClient {
 public:
  SoapClient();
  ~SoapClient();
  SoapClient(const SoapClient&) = delete;
  SoapClient& operator=(const SoapClient&) = delete;

  // Reads the service description at `address` (http, https, file:// URL or a
  // path) and prepares the client for its operations, fetching it through
  // the connector properties set so far (they are kept). Raises
  // kDescriptionUnreadable or kDescriptionInvalid.
  void mssoapinit(const std::string& address);
  bool initialised() const;

  // Sets a connector property; names compare without regard to letter case:
  // "UseProxy" (Boolean), "ProxyServer", "ProxyPort" (32-bit), "ProxyUser",
  // "ProxyPassword", "Timeout" (milliseconds, 32-bit; 0 or less restores the
  // default). Values convert by the runtime's rules (13, 6). Unknown names
  // raise kUnknownProperty.
  void ConnectorProperty(std::string_view name, const platform::Variant& value);

  // Calls `operation` (name compared without regard to letter case) with
  // `arguments` as the content of its input part. Returns the children of the
  // answer's result element, whose owner document is the whole answer
  // message, or nullopt when the answer carries no result element. A fault
  // raises kFault (description: the fault string) and fills detail(); a
  // transport failure raises kConnection, kTimeout or kHttpStatus.
  std::optional<xml::NodeList> Invoke(std::string_view operation, const xml::NodeList& arguments);

  // Detail text of the last call's fault; empty when it raised none.
  const std::string& detail() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::soap
