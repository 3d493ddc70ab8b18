// The answer read's owner guard as an ordinary user sees it (root passes
// every permission check, so the rows run in a child that has dropped to
// another account): its own file and root's are read, another user's file
// and a link of its own are refused with 70.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kReader = 65534, kSomeoneElse = 65533;

struct OwnerRow {
  std::string file;
  uid_t owner;
  bool link;
  int expected;  // 0 read, else the error number
};

TEST(AnswerReadOwner, OrdinaryUserReadsItsOwnAndRootsFilesOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to create files of other accounts";
  char pattern[] = "/tmp/velmora-owner-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path folder = pattern;
  fs::permissions(folder, fs::perms::all);
  const std::vector<OwnerRow> rows{{"own.xml", kReader, false, 0},
                                   {"root.xml", 0, false, 0},
                                   {"other.xml", kSomeoneElse, false, platform::err::kPermissionDenied},
                                   {"link.xml", kReader, true, platform::err::kPermissionDenied}};
  for (const OwnerRow& row : rows) {
    const fs::path path = folder / row.file;
    if (row.link) {
      fs::create_symlink(folder / "own.xml", path);
      ASSERT_EQ(::lchown(path.c_str(), row.owner, row.owner), 0);
    } else {
      std::ofstream(path) << "<RespuestaPeticion/>\n";
      fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
      ASSERT_EQ(::chown(path.c_str(), row.owner, row.owner), 0);
    }
  }

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kReader, kReader, kReader) != 0 || ::setresuid(kReader, kReader, kReader) != 0) ::_exit(100);
    int wrong = 0;  // one bit per row whose outcome differs
    for (std::size_t i = 0; i < rows.size(); ++i) {
      int got = 0;
      std::string why;
      try {
        if (platform::ReadOwnFile(folder / rows[i].file, 1024) != "<RespuestaPeticion/>\n") got = -1;
      } catch (const platform::Error& e) {
        got = e.Number;
        why = e.Description;
      }
      if (got != rows[i].expected) {
        wrong |= 1 << i;
        std::fprintf(stderr, "%s: %d %s\n", rows[i].file.c_str(), got, why.c_str());
      }
    }
    ::_exit(wrong);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::remove_all(folder);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "100: could not drop to the reader; else one bit per row "
                                       "(own, root, other, link) whose outcome was wrong";
}

}  // namespace
