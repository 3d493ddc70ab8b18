// A second process for the platform OS tests.
//   bump <ini> <section> <key> <times> <go-file>    increments a counter
//   append <log> <tag> <times> <go-file>            appends numbered lines
//   probe <out> <wait-file|-> [args...]             reports how it was started
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"

namespace {

// Waiting for a common signal makes the processes really run at once.
void WaitFor(const std::string& path) {
  while (::access(path.c_str(), F_OK) != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

int Bump(const std::string& ini, const std::string& section, const std::string& key, int times) {
  for (int i = 0; i < times; ++i) {
    bool ok = platform::UpdateProfileString(ini, section, key, [](const std::string& current) {
      return std::to_string(std::stol(current.empty() ? "0" : current) + 1);
    });
    if (!ok) return 2;
  }
  return 0;
}

std::string AppendLine(const std::string& tag, int i) {
  // Long enough that a torn write would show.
  return tag + ":" + std::to_string(i) + ":" + std::string(700, static_cast<char>('a' + i % 26)) + "\r\n";
}

int Probe(const std::string& out, const std::vector<std::string>& args) {
  std::string report;
  char cwd[4096];
  report += std::string("cwd=") + (::getcwd(cwd, sizeof cwd) ? cwd : "?") + "\n";
  for (int fd = 0; fd <= 2; ++fd) {
    char target[4096];
    ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    report += "fd" + std::to_string(fd) + "=" + std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0) + "\n";
  }
  report += "sid=" + std::to_string(::getsid(0)) + "\n";
  for (const std::string& a : args) report += "arg=" + a + "\n";
  platform::WriteFileAtomically(out, report);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 6 && a[0] == "bump") {
      WaitFor(a[5]);
      return Bump(a[1], a[2], a[3], std::stoi(a[4]));
    }
    if (a.size() == 5 && a[0] == "append") {
      WaitFor(a[4]);
      for (int i = 0, n = std::stoi(a[3]); i < n; ++i)
        platform::AppendToFile(a[1], AppendLine(a[2], i), 0644, "HEADER\r\n");
      return 0;
    }
    if (a.size() >= 3 && a[0] == "probe") {
      if (a[2] != "-") WaitFor(a[2]);
      return Probe(a[1], std::vector<std::string>(a.begin() + 3, a.end()));
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 3;
  }
  std::fprintf(stderr, "usage: see the source\n");
  return 1;
}
