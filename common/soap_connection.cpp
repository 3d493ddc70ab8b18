/*
 * Prepares a SOAP client by copying INI proxy settings to its connector and then loading the
 * service description. The caller decides through `proxy` whether the settings are read at all,
 * with ProxyWanted giving the INI file's own answer. Nothing is caught here, so a failed
 * conversion or load reaches the caller.
 */
#include "common/soap_connection.h"

#include <string_view>

#include "common/routines.h"
#include "platform/convert.h"

namespace common {
namespace {

std::string ProxySetting(const std::string& iniFile, const char* key) {
  return GetPrivateProfileStringEx(iniFile, "Proxy", key);
}

}  // namespace

bool ProxyWanted(const std::string& iniFile) {
  return platform::ToInteger(std::string_view(ProxySetting(iniFile, "UtilizarProxy"))) != 0;
}

void ConnectSoapClient(platform::soap::SoapClient& client, const std::string& service, const std::string& iniFile,
                       bool proxy, const std::optional<std::string>& timeOut) {
  if (proxy) {
    const std::string server = ProxySetting(iniFile, "Servidor");
    const std::string port = ProxySetting(iniFile, "Puerto");
    const std::string user = ProxySetting(iniFile, "Usuario");
    const std::string password = ProxySetting(iniFile, "Password");
    // A time-out passed in wins even when it is empty; the INI file is then not asked.
    const std::string timeout = timeOut ? *timeOut : ProxySetting(iniFile, "TimeOut");
    // Separate from UtilizarProxy: this value only sets the connector's UseProxy property.
    const bool useProxy = platform::ToInteger(std::string_view(ProxySetting(iniFile, "UsarProxy"))) != 0;
    client.ConnectorProperty("UseProxy", platform::Variant(useProxy));
    client.ConnectorProperty("ProxyPort", platform::Variant(platform::ToLong(std::string_view(port))));
    client.ConnectorProperty("ProxyServer", platform::Variant(server));
    client.ConnectorProperty("ProxyUser", platform::Variant(user));
    client.ConnectorProperty("ProxyPassword", platform::Variant(password));
    // Text that is not a number leaves the connector's own time-out untouched.
    if (platform::IsNumeric(timeout))
      client.ConnectorProperty("Timeout", platform::Variant(platform::ToLong(std::string_view(timeout))));
  }
  // With a proxy, the description comes through it as the calls do.
  client.mssoapinit(service);
}

}  // namespace common
