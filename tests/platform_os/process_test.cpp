/*
 * Checks that StartHidden launches a program without waiting for it, in its own session and with
 * its arguments unchanged, and that failures come back as error numbers. The programs started are
 * mostly the helper in its probe mode, which writes its working folder, standard streams, session
 * and arguments to a file the tests wait for and read. NoChildren then confirms that nothing is
 * left for the caller to reap.
 */
#include "platform/process.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support.h"
#include "tests/support/error_of.h"

namespace {

using ostest::ReadFile;
using ostest::TempFolder;

int ErrorOf(const std::vector<std::string>& argv, const std::string& folder) {
  return testsupport::ErrorOf([&] { platform::StartHidden(argv, folder); });
}

// Cuts the value out of the probe's report: "sid=123" followed by a line end gives "123", and a
// report without that entry gives an empty string.
std::string SessionOf(const std::string& probeReport) {
  std::string text = ReadFile(probeReport);
  auto at = text.find("sid=");
  return at == std::string::npos ? "" : text.substr(at + 4, text.find('\n', at) - at - 4);
}

// No child left over: neither a running one nor a zombie.
bool NoChildren() {
  // With WNOHANG, waitpid gives 0 for a running child and a pid for a zombie; -1 with ECHILD is
  // left for having no child at all.
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
}

TEST(StartHidden, RunsDetachedWithArgumentsVerbatim) {
  TempFolder folder;
  const std::string out = folder / "probe.txt";
  const std::string go = folder / "go";
  // A shell would run the substitution, expand the star and drop the empty argument, so these show
  // that none is involved.
  platform::StartHidden({OS_HELPER, "probe", out, go, "a b", "$(touch pwned)", "*", ""}, folder.Path());
  // Returned while the program still waits for its go: not waited for.
  EXPECT_FALSE(std::filesystem::exists(out));
  // The program is still running here, so it must not be a child of this process.
  EXPECT_TRUE(NoChildren());
  ostest::WriteFile(go, "");
  ASSERT_TRUE(ostest::WaitForFile(out));
  // A session of its own: the caller's terminal and its signals stay out.
  EXPECT_EQ(ReadFile(out), "cwd=" + folder.Path() +
                              "\nfd0=/dev/null\nfd1=/dev/null\nfd2=/dev/null\nsid=" + SessionOf(out) +
                              "\narg=a b\narg=$(touch pwned)\narg=*\narg=\n");
  // The expected text above takes its session number from the report itself, so this is the line
  // that checks it.
  EXPECT_NE(SessionOf(out), std::to_string(::getsid(0)));
  EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
  EXPECT_TRUE(NoChildren());
}

TEST(StartHidden, MissingOrUnrunnableProgramIs53) {
  TempFolder folder;
  // One file is a script without the execute bit, the other has the bit but content that cannot be
  // executed.
  ostest::WriteFile(folder / "text.sh", "#!/bin/sh\n");
  ::chmod((folder / "text.sh").c_str(), 0644);
  ostest::WriteFile(folder / "badformat", "not a program");
  ::chmod((folder / "badformat").c_str(), 0755);
  EXPECT_EQ(ErrorOf({folder / "executor"}, folder.Path()), 53);
  EXPECT_EQ(ErrorOf({"velmora-no-such-program"}, folder.Path()), 53);
  EXPECT_EQ(ErrorOf({folder / "text.sh"}, folder.Path()), 53);
  EXPECT_EQ(ErrorOf({folder / "badformat"}, folder.Path()), 53);
  EXPECT_EQ(ErrorOf({folder.Path()}, folder.Path()), 53);
  // The program itself is fine; the missing working folder gives 76.
  EXPECT_EQ(ErrorOf({OS_HELPER, "probe", folder / "x", "-"}, folder / "nofolder"), 76);
  // An empty argument list is a bad call, not a missing program.
  EXPECT_EQ(ErrorOf({}, folder.Path()), 5);
  EXPECT_TRUE(NoChildren());
}

// Threads starting programs at once must neither deadlock nor leak.
TEST(StartHidden, FromSeveralThreads) {
  TempFolder folder;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        try {
          // t * 10 + i gives every start its own output name, from out0 to out34.
          platform::StartHidden({OS_HELPER, "probe", folder / ("out" + std::to_string(t * 10 + i)), "-"},
                                folder.Path());
        } catch (...) {
          // An exception that escaped the thread function would end the whole test program.
          ++failures;
        }
      }
    });
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures, 0);
  for (int t = 0; t < 4; ++t)
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(ostest::WaitForFile(folder / ("out" + std::to_string(t * 10 + i))));
  EXPECT_TRUE(NoChildren());
}

}  // namespace
