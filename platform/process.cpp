#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/error.h"
#include "platform/fileio.h"

extern char** environ;

namespace platform {
namespace {

// What a child reports through the pipe when it cannot go on.
struct Failure {
  enum Stage : int { Fork = 1, Chdir, Exec } stage;
  int error;
};

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The path to execute, resolved before forking: the child must not allocate.
std::string ResolveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    if (program.front() == '/') return program;
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) RaiseErrno(errno);
    return std::string(cwd) + "/" + program;
  }
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  for (;;) {
    std::size_t colon = path.find(':', start);
    std::string folder = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
    if (IsExecutableFile(candidate)) return candidate;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  Raise(err::kFileNotFound);
}

void Report(int fd, Failure::Stage stage, int error) {
  Failure failure{stage, error};
  while (::write(fd, &failure, sizeof failure) < 0 && errno == EINTR) {
  }
}

// Runs in the forked child of a possibly threaded process: async-signal-safe
// calls only, nothing allocated.
[[noreturn]] void RunChild(int reportFd, const char* program, char* const* args, char* const* env,
                           const int* inherit, std::size_t inheritCount, const char* folder) {
  // Standard descriptors are about to be replaced; keep the report pipe clear of them.
  if (reportFd <= STDERR_FILENO) reportFd = ::fcntl(reportFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::setsid();
  pid_t grandchild = ::_Fork();
  if (grandchild < 0) {
    Report(reportFd, Failure::Fork, errno);
    ::_exit(1);
  }
  if (grandchild > 0) ::_exit(0);  // the grandchild now belongs to init, not to our caller

  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaults, nullptr);

  if (::chdir(folder) != 0) {
    Report(reportFd, Failure::Chdir, errno);
    ::_exit(127);
  }
  int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    if (null > STDERR_FILENO) ::close(null);
  }
  // Descriptors the host process leaked without close-on-exec stay here.
  ::syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
  for (std::size_t i = 0; i < inheritCount; ++i) ::fcntl(inherit[i], F_SETFD, 0);
  ::execve(program, args, env);
  Report(reportFd, Failure::Exec, errno);
  ::_exit(127);
}

}  // namespace

void StartHidden(const std::vector<std::string>& argv, const std::string& workingFolder) {
  StartHidden(argv, workingFolder, {}, {});
}

void StartHidden(const std::vector<std::string>& argv, const std::string& workingFolder,
                 const std::vector<int>& inherit, const std::vector<std::string>& environment) {
  if (argv.empty() || argv.front().empty()) Raise(err::kInvalidProcedureCall);
  for (int fd : inherit)
    if (fd <= STDERR_FILENO) Raise(err::kInvalidProcedureCall);
  const std::string program = ResolveProgram(argv.front());
  const std::string folder = workingFolder.empty() ? std::string(".") : workingFolder;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Built before forking: the child must not allocate.
  std::vector<char*> env;
  if (!environment.empty()) {
    auto replaced = [&](std::string_view entry) {
      for (const std::string& e : environment) {
        const auto eq = e.find('=');
        if (entry.substr(0, eq + 1) == std::string_view(e).substr(0, eq + 1)) return true;
      }
      return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
      if (!replaced(*e)) env.push_back(*e);
    for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
    env.push_back(nullptr);
  }
  char* const* envp = environment.empty() ? environ : env.data();

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) RaiseErrno(errno);
  fileio::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);

  pid_t child = ::_Fork();
  if (child == 0)
    RunChild(writeEnd.get(), program.c_str(), args.data(), envp, inherit.data(), inherit.size(), folder.c_str());
  int forkError = errno;
  writeEnd.reset();
  if (child < 0) RaiseErrno(forkError);

  // Ends at end of file once the grandchild has executed the program (the
  // pipe closes on exec) or with the failure either child reported.
  Failure failure{};
  std::size_t got = 0;
  while (got < sizeof failure) {
    ssize_t n = ::read(readEnd.get(), reinterpret_cast<char*>(&failure) + got, sizeof failure - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (got < sizeof failure) return;
  switch (failure.stage) {
    case Failure::Chdir:
      RaiseErrno(failure.error, {}, true);
    case Failure::Exec:
      Raise(err::kFileNotFound);
    default:
      RaiseErrno(failure.error);
  }
}

}  // namespace platform
