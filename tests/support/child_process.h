// Small process helpers shared by the test peers.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace testsupport::detail {

// Starts `argv` with stdin on /dev/null, stdout into `stdoutFd` (or /dev/null
// when -1) and stderr appended to `stderrFile`. Default signal dispositions
// and an empty signal mask. Throws std::runtime_error.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd, const std::filesystem::path& stderrFile);

// SIGTERM, wait up to 10 s, then SIGKILL; reaps the child.
void StopChild(pid_t pid);

// True while the child runs (reaps it when it has ended).
bool Running(pid_t pid);

// A loopback port that was free a moment ago.
int FreeLoopbackPort();

// True when something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

struct Listening {
  pid_t pid = -1;
  int port = 0;  // 0 when the server never accepted
};

// Starts the server `argvFor(port)` on a free loopback port (stderr appended
// to `stderrFile`) and waits up to 20 s until it accepts connections. The
// free port may be taken by someone else before the server binds it, so a
// server that ends or never accepts is stopped and tried again on another
// port, five times at most.
Listening SpawnListening(const std::function<std::vector<std::string>(int port)>& argvFor,
                         const std::filesystem::path& stderrFile);

}  // namespace testsupport::detail
