// A real HTTP proxy (tinyproxy) on a free loopback port, stopped by the destructor.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace testsupport {

// tinyproxy on a free loopback port; with a user, it requires Basic credentials.
class TinyproxyProcess {
 public:
  explicit TinyproxyProcess(const std::string& user = {}, const std::string& password = {});
  ~TinyproxyProcess();
  TinyproxyProcess(const TinyproxyProcess&) = delete;
  TinyproxyProcess& operator=(const TinyproxyProcess&) = delete;

  int Port() const { return port_; }
  // The proxy's log so far (one "Request ..." line per forwarded request).
  std::string Log() const;
  void Stop();

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace testsupport
