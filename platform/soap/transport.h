// HTTP(S) exchange of the SOAP client, over libcurl.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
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

// Whether `url` is an https address (scheme without regard to case).
bool IsHttps(std::string_view url);

// GET (empty `body`) or POST. From an https address, a redirect is followed
// only to https: one to anything else raises kConnection saying so. Raises kConnection or kTimeout; any HTTP status
// is returned to the caller.
HttpResponse HttpExchange(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                          const ConnectorSettings& settings);

}  // namespace platform::soap::detail
