// HTTP(S) exchange of the SOAP client, over libcurl.
#pragma once

#include <cstdint>
#include <memory>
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

// The connections one client's exchanges leave open for its next exchange
// with the same host, so that the description's GET and the calls' POSTs
// share one. They close when the cache is destroyed. An exchange made while
// another is running on it (from the message pump) opens its own.
class ConnectionCache {
 public:
  ConnectionCache();
  ~ConnectionCache();
  ConnectionCache(const ConnectionCache&) = delete;
  ConnectionCache& operator=(const ConnectionCache&) = delete;

  struct State;

 private:
  friend struct CacheUse;
  std::unique_ptr<State> state_;
};

// GET (empty `body`) or POST, on a connection of `cache` when one to the same
// host is open (nullptr: a connection of its own). From an https address, a redirect is followed
// only to https: one to anything else raises kConnection saying so. Raises kConnection or kTimeout; any HTTP status
// is returned to the caller.
HttpResponse HttpExchange(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                          const ConnectorSettings& settings, ConnectionCache* cache = nullptr);

}  // namespace platform::soap::detail
