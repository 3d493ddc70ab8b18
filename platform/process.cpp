#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string_view>

#include "platform/error.h"
#include "platform/internal/fileio.h"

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

// Everything the two children need, set up by the caller: they share its
// memory and must not allocate.
struct Launch {
  int reportFd;
  const char* program;
  char* const* args;
  char* const* env;
  const int* inherit;
  std::size_t inheritCount;
  const char* folder;
  char* grandchildStackTop;
};

// Both children run in the caller's memory while the caller (and, for the
// grandchild, the intermediate child) is suspended until the exec: nothing
// is copied of a possibly large caller, unlike fork(). Async-signal-safe
// calls only, nothing allocated.
[[noreturn]] int RunProgram(void* arg) {
  const Launch& launch = *static_cast<const Launch*>(arg);
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &defaults, nullptr);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  if (::chdir(launch.folder) != 0) {
    Report(launch.reportFd, Failure::Chdir, errno);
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
  for (std::size_t i = 0; i < launch.inheritCount; ++i) ::fcntl(launch.inherit[i], F_SETFD, 0);
  ::execve(launch.program, launch.args, launch.env);
  Report(launch.reportFd, Failure::Exec, errno);
  ::_exit(127);
}

// The short-lived intermediate child: it starts the program and ends at
// once, so the program belongs to init and never becomes our zombie.
[[noreturn]] int DetachProgram(void* arg) {
  Launch& launch = *static_cast<Launch*>(arg);
  // Standard descriptors are about to be replaced; keep the report pipe clear of them.
  if (launch.reportFd <= STDERR_FILENO) launch.reportFd = ::fcntl(launch.reportFd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  ::setsid();
  if (::clone(RunProgram, launch.grandchildStackTop, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch) < 0) {
    Report(launch.reportFd, Failure::Fork, errno);
    ::_exit(1);
  }
  ::_exit(0);
}

// Blocks every signal for the lifetime of the object: no handler of the
// caller may run in a child that shares its memory.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &saved_);
  }
  ~SignalsBlocked() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

constexpr std::size_t kChildStack = 64 * 1024;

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

  // One mapping holds both children's stacks; they grow down from the top of their half.
  void* stacks = ::mmap(nullptr, 2 * kChildStack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (stacks == MAP_FAILED) RaiseErrno(errno);
  char* base = static_cast<char*>(stacks);
  Launch launch{writeEnd.get(), program.c_str(), args.data(),       envp,
                inherit.data(), inherit.size(),  folder.c_str(), base + kChildStack};
  pid_t child;
  int forkError;
  {
    SignalsBlocked blocked;
    child = ::clone(DetachProgram, base + 2 * kChildStack, CLONE_VM | CLONE_VFORK | SIGCHLD, &launch);
    forkError = errno;
  }
  ::munmap(stacks, 2 * kChildStack);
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
