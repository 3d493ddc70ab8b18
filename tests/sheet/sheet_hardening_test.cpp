// The sheet against what an outside reviewer does to it: a caller killed in
// the middle of printing, and a user whose umask lets everyone write.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <optional>

#include "pdf/writer/cpdf.h"
#include "pdf_tools.h"
#include "platform/hooks.h"
#include "sheet_env.h"

using namespace sheettest;
namespace fs = std::filesystem;

namespace {

std::vector<RequestData> ManyRequests(int count) {
  std::vector<RequestData> requests;
  for (int i = 1; i <= count; ++i) requests.push_back({"K-" + std::to_string(i)});
  return requests;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Whether `pid` holds open a file in `folder` into which it has written:
// a sheet being printed, whatever name the file has (or none yet).
bool WritingInto(pid_t pid, const std::string& folder) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(proc + "/fd", ec)) {
    std::error_code linkError;
    const std::string target = fs::read_symlink(entry.path(), linkError);
    if (linkError || !target.starts_with(folder + "/")) continue;
    std::ifstream info(proc + "/fdinfo/" + entry.path().filename().string());
    std::string key;
    long long position = 0;
    if (info >> key >> position && key == "pos:" && position > 0) return true;
  }
  return false;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

}  // namespace

TEST_F(SheetTest, KilledWhilePrintingLeavesThePreviousSheetWhole) {
  const std::string path = ModuleFile("Interface.pdf");
  pdf::cPDF first;
  first.mostrarPDF(MakeList({{"K-0"}}));
  ASSERT_EQ(pdftest::CheckPdf(path), "");
  const std::vector<std::string> entries = Entries(module_.Path());
  const auto list = MakeList(ManyRequests(160));  // 40 pages: printing takes a while

  for (int round = 0; round < 3; ++round) {
    int done[2];
    ASSERT_EQ(::pipe(done), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Prints sheet after sheet, saying when each is complete.
      ::close(done[0]);
      platform::SetOpenDocumentHook([&](const std::string&) { (void)!::write(done[1], "x", 1); });
      try {
        for (;;) {
          pdf::cPDF sheet;
          sheet.mostrarPDF(list);
        }
      } catch (...) {
      }
      ::_exit(1);
    }
    ::close(done[1]);
    // Once a sheet is complete, the caller is killed in the middle of writing
    // the next one.
    char byte = 0;
    const bool printed = ::read(done[0], &byte, 1) == 1;
    bool writing = false;
    while (printed && !writing && ::waitpid(child, nullptr, WNOHANG) == 0) {
      writing = WritingInto(child, module_.Path());
      if (!writing) ::sched_yield();
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(done[0]);
    ASSERT_TRUE(printed) << "the child printed no sheet";
    ASSERT_TRUE(writing) << "the child ended before it was killed";

    EXPECT_EQ(pdftest::CheckPdf(path), "") << "round " << round;
    EXPECT_EQ(Entries(module_.Path()), entries) << "nothing half-written stays beside the sheet";
  }
}

TEST_F(SheetTest, FontFoldersMadeUnderAnOpenUmaskAreTheUsersAlone) {
  // Without XDG_DATA_HOME the fonts go under the home folder, every folder on
  // the way made by the sheet.
  const fs::path home = data_ / "home";
  const std::optional<std::string> previousHome =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", home.c_str(), 1);
  const mode_t previousMask = ::umask(0);
  pdf::cPDF sheet;
  sheet.mostrarPDF(MakeList({{"U-1"}}));
  ::umask(previousMask);
  if (previousHome) ::setenv("HOME", previousHome->c_str(), 1);
  else ::unsetenv("HOME");

  EXPECT_TRUE(fs::exists(home / ".local/share/fonts/pdffont.ttf"));
  for (const fs::path& folder : {home, home / ".local", home / ".local/share", home / ".local/share/fonts"})
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  EXPECT_EQ(ModeOf(ModuleFile("Interface.pdf")), 0600u);
}
