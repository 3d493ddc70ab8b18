// What a printed sheet leaves in the user's home under umask 000: the fonts
// folder with the barcode font and fontconfig's caches, every folder and file
// the user's alone. The sheet is printed by a process of its own, so that its
// first font lookup (when fontconfig writes its caches) is the sheet's, and by
// an ordinary user: root's processes write fontconfig's caches into the
// system's cache folder, never the home, and root passes every permission.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "temp_app.h"

extern char** environ;

namespace fs = std::filesystem;
using testsupport::ModeOf;

namespace {

constexpr uid_t kOrdinaryUser = 54321;  // an account the machine does not know, when the test runs as root

// Runs print_sheet with HOME at `home` (no XDG folders), under umask 000, as
// an ordinary user; its exit status, or -1.
int PrintSheetAs(const fs::path& home, const fs::path& module) {
  std::vector<std::string> env{"HOME=" + home.string()};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "HOME=", 5) != 0 && std::strncmp(*e, "XDG_", 4) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = PRINT_SHEET, folder = module.string();
  char* argv[] = {program.data(), folder.data(), nullptr};

  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setresgid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0 ||
                             ::setresuid(kOrdinaryUser, kOrdinaryUser, kOrdinaryUser) != 0))
      ::_exit(100);
    ::umask(0);
    ::execve(argv[0], argv, envp.data());
    ::_exit(101);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Every entry under `home` that grants group or others anything (a file's
// execute bits aside, which hold its attributes), as "mode path".
std::vector<std::string> OpenToOthers(const fs::path& home) {
  std::vector<std::string> open;
  for (const auto& entry : fs::recursive_directory_iterator(home)) {
    const mode_t mode = ModeOf(entry.path().string());
    const mode_t others = entry.is_directory() ? 077 : 066;
    if (mode & others) {
      char octal[16];
      std::snprintf(octal, sizeof octal, "%04o", static_cast<unsigned>(mode));
      open.push_back(octal + (" " + entry.path().string()));
    }
  }
  return open;
}

void GiveToTheUser(const fs::path& path) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(path.c_str(), kOrdinaryUser, kOrdinaryUser), 0) << path;
  }
}

}  // namespace

TEST(SheetFontCache, APrintedSheetLeavesNothingInTheHomeOpenToOthers) {
  const struct {
    const char* what;
    std::function<void(const fs::path& home)> before;
  } cases[] = {
      {"a new home", [](const fs::path&) {}},
      // Left by another program: fontconfig makes its folders 0755 and, under
      // an open umask, cache files anyone can write.
      {"a cache folder open to others, with a cache file anyone could write",
       [](const fs::path& home) {
         fs::create_directories(home / ".cache/fontconfig");
         fs::permissions(home / ".cache", fs::perms(0700));
         testsupport::WriteFile((home / ".cache/fontconfig/forged-le64.cache-9").string(), "forged");
         fs::permissions(home / ".cache/fontconfig", fs::perms(0755));
         fs::permissions(home / ".cache/fontconfig/forged-le64.cache-9", fs::perms(0666));
         for (const fs::path& p : {home / ".cache", home / ".cache/fontconfig",
                                   home / ".cache/fontconfig/forged-le64.cache-9"})
           GiveToTheUser(p);
       }},
  };
  for (const auto& c : cases) {
    testsupport::TempFolder root;
    const fs::path home = root / "home", module = root / "module";
    fs::create_directories(home);
    fs::create_directories(module);
    fs::permissions(root.Path(), fs::perms(0711));  // the ordinary user passes through
    fs::permissions(home, fs::perms(0700));
    GiveToTheUser(home);
    GiveToTheUser(module);
    c.before(home);

    ASSERT_EQ(PrintSheetAs(home, module), 0) << c.what << ": 100 set-uid, 101 exec, 1 the sheet failed";
    EXPECT_TRUE(fs::exists(module / "Interface.pdf")) << c.what;
    EXPECT_TRUE(fs::exists(home / ".local/share/fonts/pdffont.ttf")) << c.what;
    EXPECT_EQ(OpenToOthers(home), std::vector<std::string>{}) << c.what;
    EXPECT_FALSE(fs::exists(home / ".cache/fontconfig/forged-le64.cache-9")) << c.what;
    // An ordinary user's fontconfig caches the fonts folder in the home.
    bool cached = false;
    for (const auto& entry : fs::directory_iterator(home / ".cache/fontconfig"))
      cached = cached || entry.path().filename().string().find(".cache-") != std::string::npos;
    EXPECT_TRUE(cached) << c.what << ": no cache written, so nothing was checked";
  }
}
