/*
 * Makes a self-signed certificate and runs openssl s_server with it as a child process. The
 * constructor creates the served folder and the certificate first, because the server's command
 * line needs both. Serve writes into the server's working folder, so a test can add or replace
 * files while it runs; the key lies one level above that folder.
 */
#include "tests/support/tls_server_process.h"

#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"

namespace testsupport {

TlsServerProcess::TlsServerProcess(Serving serving)
    : folder_(MakeScratchFolder("velmora-tls")), served_(folder_ / "www") {
  std::filesystem::create_directories(served_);
  const std::string cert = (folder_ / "cert.pem").string(), key = (folder_ / "key.pem").string();
  // Right name and address, valid dates: the only fault is that nobody vouches for it.
  const int made = Run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2"
                       " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1,DNS:localhost"
                       " -keyout '" + key + "' -out '" + cert + "' 2>'" + (folder_ / "req.txt").string() + "'");
  if (made != 0) throw std::runtime_error("openssl req failed: " + ReadFile(folder_ / "req.txt"));
  const detail::Listening server = detail::SpawnListening(
      [&](int port) -> std::vector<std::string> {
        // -WWW and -HTTP serve paths relative to the working folder.
        const std::string mode = serving == Serving::Files ? " -WWW" : " -HTTP";
        // With exec, openssl takes the shell's place and keeps its pid, so Stop reaches the server
        // itself and not a shell waiting for it.
        return {"/bin/sh", "-c",
                "cd '" + served_.string() + "' && exec openssl s_server -quiet" + mode + " -accept 127.0.0.1:" +
                    std::to_string(port) + " -cert '" + cert + "' -key '" + key + "'"};
      },
      folder_ / "stderr.txt");
  pid_ = server.pid;
  port_ = server.port;
  // Port 0 marks a failed start. The destructor does not run after a throw here, so the folder is
  // removed by hand, once the error text has been read.
  if (port_ == 0) {
    const std::string why = ReadFile(folder_ / "stderr.txt");
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("openssl s_server did not start: " + why);
  }
}

TlsServerProcess::~TlsServerProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string TlsServerProcess::Url(const std::string& path) const {
  // The slash is added here, so `path` comes without one: "a.xml" on port 4433 ends in
  // ":4433/a.xml".
  return "https://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void TlsServerProcess::Serve(const std::string& name, const std::string& content) const {
  WriteFile(served_ / name, content);
}

void TlsServerProcess::Stop() {
  detail::StopChild(pid_);
  pid_ = -1;
}

}  // namespace testsupport
