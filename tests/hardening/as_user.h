// Running part of a test as an ordinary account: root passes every
// permission check, so rules about owners and modes are also shown by a
// child that has become another user. Header-only.
#pragma once

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace hardeningtest {

// Accounts the rows become: the app folder's owner, and another user.
constexpr uid_t kOwner = 65534;
constexpr uid_t kStranger = 65533;

// Gives `root` and everything below it (links themselves) to `user`.
inline void GiveTree(const std::filesystem::path& root, uid_t user) {
  ASSERT_EQ(::lchown(root.c_str(), user, user), 0) << root;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
}

// Runs `body` in a forked child, as `user` when given, and returns the text
// it returned; a child that could not become `user`, or that died, returns
// a text saying so.
inline std::string InChild(std::optional<uid_t> user, const std::function<std::string()>& body) {
  int fds[2];
  // Close-on-exec: a program the body starts must not keep the parent waiting.
  if (::pipe2(fds, O_CLOEXEC) != 0) return "no pipe";
  const pid_t child = ::fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    ::close(fds[0]);
    std::string said = "could not become the user";
    if (!user || (::setresgid(*user, *user, *user) == 0 && ::setresuid(*user, *user, *user) == 0)) {
      try {
        said = body();
      } catch (const std::exception& e) {
        said = std::string("threw: ") + e.what();
      } catch (...) {
        said = "threw";
      }
    }
    for (std::size_t at = 0; at < said.size();) {
      const ssize_t n = ::write(fds[1], said.data() + at, said.size() - at);
      if (n <= 0) break;
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "the child died";
  return said;
}

}  // namespace hardeningtest
