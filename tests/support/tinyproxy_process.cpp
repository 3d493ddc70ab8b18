/*
 * Runs tinyproxy as a child process with its configuration and log in a scratch folder. The
 * constructor hands SpawnListening a function that prepares the command for a given port, and
 * keeps the pid for Stop. Log reads the file on each call, so it still works after Stop.
 */
#include "tests/support/tinyproxy_process.h"

#include <fstream>
#include <stdexcept>

#include "tests/support/child_process.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"

namespace testsupport {

TinyproxyProcess::TinyproxyProcess(const std::string& user, const std::string& password)
    : folder_(MakeScratchFolder("velmora-tinyproxy")) {
  const std::string conf = (folder_ / "tinyproxy.conf").string();
  const detail::Listening proxy = detail::SpawnListening(
      [&](int port) -> std::vector<std::string> {
        // The port stands in the file, so the file is written anew for each port. The stream
        // closes on return, before the caller can use the command.
        std::ofstream out(conf);
        out << "Port " << port << "\nListen 127.0.0.1\nTimeout 60\nMaxClients 20\nAllow 127.0.0.1\n"
            << "LogFile \"" << (folder_ / "tinyproxy.log").string() << "\"\nLogLevel Info\n";
        if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
        return {"/usr/bin/tinyproxy", "-d", "-c", conf};
      },
      folder_ / "stderr.txt");
  pid_ = proxy.pid;
  port_ = proxy.port;
  if (port_ == 0) {
    // Read before the folder that holds it is removed.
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
