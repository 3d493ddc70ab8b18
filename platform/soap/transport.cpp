#include "platform/soap/transport.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/hooks.h"
#include "platform/soap/client.h"
#include "platform/text.h"

namespace platform::soap::detail {
namespace {

constexpr const char* kSource = "SoapClient";

void InitCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
  std::string data;
  bool tooLarge = false;
};

std::size_t Collect(char* ptr, std::size_t size, std::size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t bytes = size * n;
  if (sink->data.size() + bytes > kMaxAnswerBytes) {
    sink->tooLarge = true;
    return 0;
  }
  sink->data.append(ptr, bytes);
  return bytes;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// The address as it may appear in an error text: without user and password.
std::string Shown(const std::string& url) {
  auto scheme = url.find("://");
  auto start = scheme == std::string::npos ? 0 : scheme + 3;
  auto end = url.find_first_of("/?#", start);
  auto at = url.rfind('@', end == std::string::npos ? url.size() : end);
  if (at == std::string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

// The call stays synchronous on the caller's thread, but never blocks it
// without pumping: curl's multi interface drives the exchange and the
// thread's message pump runs between polls, so a host window keeps
// repainting while the service takes its time.
constexpr int kPumpIntervalMs = 10;

struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
using MultiPtr = std::unique_ptr<CURLM, MultiDeleter>;

}  // namespace

struct ConnectionCache::State {
  MultiPtr multi;
  bool busy = false;
};

ConnectionCache::ConnectionCache() : state_(std::make_unique<State>()) {}
ConnectionCache::~ConnectionCache() = default;

// The multi handle one exchange runs on: the cache's when it is free (its
// connection cache is curl's), else one of the exchange's own.
struct CacheUse {
  ConnectionCache::State* kept = nullptr;
  MultiPtr own;
  explicit CacheUse(ConnectionCache* cache) {
    if (cache && !cache->state_->busy) {
      kept = cache->state_.get();
      if (!kept->multi) kept->multi.reset(curl_multi_init());
      kept->busy = true;
    } else {
      own.reset(curl_multi_init());
    }
  }
  ~CacheUse() {
    if (kept) kept->busy = false;
  }
  CacheUse(const CacheUse&) = delete;
  CacheUse& operator=(const CacheUse&) = delete;
  CURLM* multi() const { return kept ? kept->multi.get() : own.get(); }
};

namespace {

CURLcode PerformPumping(CURL* easy, CURLM* multi) {
  if (!multi) return CURLE_OUT_OF_MEMORY;
  struct Attached {
    CURLM* multi;
    CURL* easy;
    CURLMcode added;
    Attached(CURLM* m, CURL* e) : multi(m), easy(e), added(curl_multi_add_handle(m, e)) {}
    // The connection goes back to the multi handle's cache.
    ~Attached() {
      if (added == CURLM_OK) curl_multi_remove_handle(multi, easy);
    }
  } attached(multi, easy);
  if (attached.added != CURLM_OK) return attached.added == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_FAILED_INIT;
  for (;;) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(multi, &running);
    if (mc == CURLM_OK && running) mc = curl_multi_poll(multi, nullptr, 0, kPumpIntervalMs, nullptr);
    if (mc != CURLM_OK) return mc == CURLM_OUT_OF_MEMORY ? CURLE_OUT_OF_MEMORY : CURLE_RECV_ERROR;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued))
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy) return message->data.result;
    DoEvents();
  }
}

}  // namespace

bool IsHttps(std::string_view url) { return text::EqualNoCase(url.substr(0, 8), "https://"); }

HttpResponse HttpExchange(const std::string& url, const std::string& body, const std::vector<std::string>& headers,
                          const ConnectorSettings& settings, ConnectionCache* cache) {
  InitCurl();
  CacheUse use(cache);
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) throw platform::Error(err::kConnection, "No se puede iniciar la conexión HTTP", kSource);
  CURL* c = curl.get();

  std::unique_ptr<curl_slist, ListDeleter> list;
  for (const auto& h : headers) list.reset(curl_slist_append(list.release(), h.c_str()));
  // A POST waits for no "100 Continue".
  list.reset(curl_slist_append(list.release(), "Expect:"));

  Sink sink;
  char errorText[CURL_ERROR_SIZE] = {};
  const long timeoutMs = settings.timeoutMs > 0 ? settings.timeoutMs : kDefaultTimeoutMs;

  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, list.get());
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  // gzip only: cheap for both ends, where the slowest brotli levels are not.
  curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip");
  // An announced length over the limit fails before a byte is read.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  if (body.empty()) {
    curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    // What starts encrypted stays encrypted: no redirect down to plain http.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
  } else {
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  }

  if (settings.useProxy) {
    if (settings.proxyServer.empty())
      throw platform::Error(err::kConnection, "No se ha configurado el servidor proxy", kSource);
    curl_easy_setopt(c, CURLOPT_PROXY, settings.proxyServer.c_str());
    if (settings.proxyPort > 0) curl_easy_setopt(c, CURLOPT_PROXYPORT, static_cast<long>(settings.proxyPort));
    // The configured proxy is used for every address, loopback included.
    curl_easy_setopt(c, CURLOPT_NOPROXY, "");
    if (!settings.proxyUser.empty()) {
      curl_easy_setopt(c, CURLOPT_PROXYUSERNAME, settings.proxyUser.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYPASSWORD, settings.proxyPassword.c_str());
      curl_easy_setopt(c, CURLOPT_PROXYAUTH, CURLAUTH_ANY);
    }
  } else {
    // Only the caller's settings decide: no proxy from the environment.
    curl_easy_setopt(c, CURLOPT_PROXY, "");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  }

  CURLcode rc = PerformPumping(c, use.multi());
  if (rc == CURLE_OPERATION_TIMEDOUT)
    throw platform::Error(err::kTimeout,
                          "El servicio no respondió en " + std::to_string(timeoutMs) + " ms (" + Shown(url) + ")", kSource);
  if (sink.tooLarge || rc == CURLE_FILESIZE_EXCEEDED)
    throw platform::Error(err::kBadAnswer,
                          "La respuesta del servicio es demasiado grande (más de " +
                              std::to_string(kMaxAnswerBytes >> 20) + " MiB): no se ha leído",
                          kSource);
  if (rc == CURLE_UNSUPPORTED_PROTOCOL && IsHttps(url)) {
    // The address curl was led to and refused to take.
    char* target = nullptr;
    curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &target);
    if (target && !IsHttps(target))
      throw platform::Error(err::kConnection,
                            "No se sigue la redirección de " + Shown(url) + " a " + Shown(target) +
                                ": una dirección https solo puede llevar a otra https",
                            kSource);
  }
  if (rc != CURLE_OK) {
    std::string why = errorText[0] ? errorText : curl_easy_strerror(rc);
    throw platform::Error(err::kConnection, "No se puede conectar con " + Shown(url) + ": " + why, kSource);
  }
  HttpResponse out;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &out.status);
  out.body = std::move(sink.data);
  return out;
}

}  // namespace platform::soap::detail
