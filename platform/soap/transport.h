// HTTP(S) exchange of the SOAP client, over libcurl.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::soap::detail {

struct ConnectorSettings {
  bool useProxy = false;
  std::string proxyServer;
  std::int32_t proxyPort = 0;
  std::string proxyUser;
  std::string proxyPassword;
  std::int32_t timeoutMs = 0;  // 0: the client's default
};

struct HttpResponse {
  long status = 0;
  std::string body;
};

// GET (empty `body`) or POST. Raises kConnection or kTimeout; any HTTP status
// is returned to the caller.
HttpResponse HttpExchange(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                          const ConnectorSettings& settings);

}  // namespace platform::soap::detail
