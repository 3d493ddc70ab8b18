// A real TLS peer: `openssl s_server` on a free loopback port with a freshly
// made self-signed certificate, serving the files of its own folder over
// HTTPS (GET only). No client trusts it, so every verifying client must
// refuse it. Stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

class TlsServerProcess {
 public:
  // Files: each served file is a page's body. Responses: each served file is
  // a whole HTTP/1.0 response (status line and headers with CR LF), so that
  // a test can answer with a redirect.
  enum class Serving { Files, Responses };
  explicit TlsServerProcess(Serving serving = Serving::Files);
  ~TlsServerProcess();
  TlsServerProcess(const TlsServerProcess&) = delete;
  TlsServerProcess& operator=(const TlsServerProcess&) = delete;

  int Port() const { return port_; }
  // https://127.0.0.1:<port>/<path>
  std::string Url(const std::string& path) const;
  // Puts a file where the server serves it as /<name>.
  void Serve(const std::string& name, const std::string& content) const;
  void Stop();
  // The server's self-signed certificate (PEM), for a client made to trust it.
  std::filesystem::path Certificate() const { return folder_ / "cert.pem"; }

 private:
  std::filesystem::path folder_;  // certificate and key
  std::filesystem::path served_;  // the server's working folder
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
