#include "tests/support/tinyproxy_process.h"

#include <chrono>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"

namespace testsupport {

TinyproxyProcess::TinyproxyProcess(const std::string& user, const std::string& password)
    : folder_(MakeScratchFolder("velmora-tinyproxy")) {
  // The free port may be taken by someone else before tinyproxy binds it: try again then.
  for (int attempt = 0; attempt < 5 && port_ == 0; ++attempt) {
    const int port = detail::FreeLoopbackPort();
    {
      std::ofstream conf(folder_ / "tinyproxy.conf");
      conf << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
           << "LogFile \"" << (folder_ / "tinyproxy.log").string() << "\"\nLogLevel Info\n";
      if (!user.empty()) conf << "BasicAuth " << user << " " << password << "\n";
    }
    pid_ = detail::Spawn({"/usr/bin/tinyproxy", "-d", "-c", (folder_ / "tinyproxy.conf").string()}, -1,
                         folder_ / "stderr.txt");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline && detail::Running(pid_)) {
      if (detail::Accepts(port)) {
        port_ = port;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (port_ == 0) Stop();
  }
  if (port_ == 0) {
    std::string why = ReadFile(folder_ / "stderr.txt");
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("tinyproxy did not start: " + why);
  }
}

TinyproxyProcess::~TinyproxyProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TinyproxyProcess::Stop() {
  detail::StopChild(pid_);
  pid_ = -1;
}

std::string TinyproxyProcess::Log() const { return ReadFile(folder_ / "tinyproxy.log"); }

}  // namespace testsupport
