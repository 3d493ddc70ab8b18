#include "platform/soap/client.h"

#include "platform/automation.h"
#include "platform/soap/description.h"
#include "platform/soap/envelope.h"
#include "platform/soap/transport.h"

namespace platform::soap {

namespace {
constexpr const char* kSource = "SoapClient";

bool IsHttp(const std::string& address) {
  return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}
}  // namespace

struct SoapClient::Impl {
  std::optional<detail::ServiceDescription> description;
  detail::ConnectorSettings settings;
  std::string detail;
  // The description and the calls usually come from one host: one connection serves them.
  detail::ConnectionCache connections;
};

SoapClient::SoapClient() : impl_(std::make_unique<Impl>()) {}
SoapClient::~SoapClient() = default;

void SoapClient::mssoapinit(const std::string& address) {
  impl_->description.reset();
  xml::Document wsdl;
  if (IsHttp(address)) {
    // Through the proxy and credentials set so far: where the proxy is the
    // only way out, the description must come through it too. The time-out
    // belongs to the operations; the description keeps the default one.
    detail::ConnectorSettings settings = impl_->settings;
    settings.timeoutMs = 0;
    detail::HttpResponse r;
    try {
      r = detail::HttpExchange(address, {}, {}, settings, &impl_->connections);
    } catch (const Error& e) {
      throw Error(err::kDescriptionUnreadable, "No se puede leer la descripción del servicio: " + e.Description,
                  kSource);
    }
    if (r.status != 200)
      throw Error(err::kDescriptionUnreadable,
                  "No se puede leer la descripción del servicio: estado HTTP " + std::to_string(r.status), kSource);
    if (!wsdl.loadXML(r.body))
      throw Error(err::kDescriptionUnreadable, "No se puede leer la descripción del servicio: " + wsdl.parseError(),
                  kSource);
  } else {
    std::string path = address.rfind("file://", 0) == 0 ? address.substr(7) : address;
    if (!wsdl.Load(path))
      throw Error(err::kDescriptionUnreadable, "No se puede leer la descripción del servicio: " + wsdl.parseError(),
                  kSource);
  }
  detail::ServiceDescription description = detail::ReadDescription(wsdl);
  // A description that came encrypted names no endpoint that would not be:
  // the calls carry the user's key.
  if (detail::IsHttps(address) && !detail::IsHttps(description.endpoint))
    throw Error(err::kDescriptionInvalid,
                "La descripción del servicio, leída por https, indica un punto de acceso sin cifrar (" +
                    description.endpoint + "): no se usa",
                kSource);
  impl_->description = std::move(description);
}

bool SoapClient::initialised() const { return impl_->description.has_value(); }

void SoapClient::ConnectorProperty(std::string_view name, const Variant& value) {
  auto& s = impl_->settings;
  if (NamesEqual(name, "UseProxy"))
    s.useProxy = value.ToBool();
  else if (NamesEqual(name, "ProxyServer"))
    s.proxyServer = value.ToString();
  else if (NamesEqual(name, "ProxyPort"))
    s.proxyPort = value.ToLong();
  else if (NamesEqual(name, "ProxyUser"))
    s.proxyUser = value.ToString();
  else if (NamesEqual(name, "ProxyPassword"))
    s.proxyPassword = value.ToString();
  else if (NamesEqual(name, "Timeout"))
    s.timeoutMs = value.ToLong();
  else
    throw Error(err::kUnknownProperty, "Propiedad de conector desconocida: " + std::string(name), kSource);
}

std::optional<xml::NodeList> SoapClient::Invoke(std::string_view operation, const xml::NodeList& arguments) {
  impl_->detail.clear();
  if (!impl_->description) throw Error(err::kNotInitialised, "El cliente SOAP no está inicializado", kSource);
  const detail::Operation* op = impl_->description->Find(operation);
  if (op == nullptr)
    throw Error(err::kUnknownOperation,
                "La operación '" + std::string(operation) + "' no está en la descripción del servicio", kSource);

  const std::string request = detail::BuildRequest(*op, arguments);
  // The action comes from the description: it must not break out of its header.
  std::string action;
  for (char c : op->soapAction)
    if (c != '"' && c != '\r' && c != '\n') action += c;
  const std::vector<std::string> headers = {"Content-Type: text/xml; charset=utf-8",
                                            "SOAPAction: \"" + action + "\""};
  detail::HttpResponse r = detail::HttpExchange(impl_->description->endpoint, request, headers, impl_->settings,
                                                 &impl_->connections);
  return detail::ReadAnswer(*op, r.status, r.body, impl_->detail);
}

const std::string& SoapClient::detail() const { return impl_->detail; }

}  // namespace platform::soap
