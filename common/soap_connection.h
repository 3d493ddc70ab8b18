// The connection both modules make to the service: the proxy settings of the
// module's INI file go to the SOAP client's connector before the service
// description is read, since the description comes through the same proxy.
#pragma once

#include <optional>
#include <string>

#include "platform/soap/client.h"

namespace common {

// The "UtilizarProxy" switch of the [Proxy] section of `iniFile`.
bool ProxyWanted(const std::string& iniFile);

// Reads the service description at `service` into `client`. With `proxy`,
// the connector first takes the [Proxy] settings of `iniFile`, read in this
// order: Servidor, Puerto, Usuario, Password, TimeOut (unless the caller
// read it already and passes it as `timeOut`), UsarProxy. The password goes
// to the connector only.
void ConnectSoapClient(platform::soap::SoapClient& client, const std::string& service, const std::string& iniFile,
                       bool proxy, const std::optional<std::string>& timeOut = std::nullopt);

}  // namespace common
