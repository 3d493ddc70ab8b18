// A file of the app folder found open to others is replaced when a facade
// starts, never tightened in place: another account that opened the
// settings and the audit file while they were 0666 keeps handles on them,
// and what it writes through those handles afterwards reaches nothing the
// system reads. Run as two ordinary accounts (root passes every check): the
// app folder's owner, who dispenses, and the other, who keeps the handles.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "as_user.h"
#include "platform/automation.h"
#include "road_env.h"

using namespace roadtest;
using namespace hardeningtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScenario = "[service]\nok_code = DISP_OK\n";
const std::string kForged = "[FORGED]\r\nRESPUESTA_GENERADA=srv\r\n";

// One byte through a pipe, so that each side acts only once the other has.
void Signal(int fd) { (void)!::write(fd, "x", 1); }
bool AwaitSignal(int fd) {
  char c;
  return ::read(fd, &c, 1) == 1;
}

// The other account's side: opens both files while they are open to all,
// says so, waits, then writes through those handles: the settings' service
// rewritten to `evilWsdl`, a record appended to the audit file. 0 when every
// open and write went through.
int KeepHandlesThenWrite(const RoadApp& road, const std::string& evilWsdl, int opened, int go) {
  const int ini = ::open((road / "Interface.ini").c_str(), O_RDWR | O_CLOEXEC);
  const int audit = ::open((road / "Auditoria/audit.log").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  Signal(opened);
  if (ini < 0 || audit < 0) return 1;
  if (!AwaitSignal(go)) return 2;
  const std::string settings = IniText(evilWsdl, {});
  if (::ftruncate(ini, 0) != 0 || ::pwrite(ini, settings.data(), settings.size(), 0) != ssize_t(settings.size()))
    return 3;
  if (::write(audit, kForged.data(), kForged.size()) != ssize_t(kForged.size())) return 4;
  return 0;
}

}  // namespace

TEST(TighteningByReplacement, HandlesOpenedWhileOpenToOthersReachNothingTheSystemReads) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become two accounts";
  // A wait no executor here outlasts, however busy the machine.
  RoadApp road(kScenario, {{"Asincrono/PeticionTimeOut", "600"}});
  testsupport::TestServiceProcess evil(kScenario);
  fs::create_directories(road / "Auditoria");
  testsupport::WriteFile(road / "Auditoria/audit.log", "[OLD]\r\nRESPUESTA_GENERADA=srv\r\n");
  testsupport::WriteFile(road / "Auditoria/.audit.log.idx", "an index another account could write");
  GiveTree(road.App().Path(), kOwner);
  GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  // Open to everybody, as an old installation or a careless umask left them.
  fs::permissions(road.App().Path(), fs::perms(0755));
  fs::permissions(road / "Auditoria", fs::perms::all);
  fs::permissions(road / "Interface.ini", fs::perms(0666));
  fs::permissions(road / "Auditoria/audit.log", fs::perms(0666));
  fs::permissions(road / "Auditoria/.audit.log.idx", fs::perms(0666));

  int opened[2], go[2];
  ASSERT_EQ(::pipe2(opened, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(go, O_CLOEXEC), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (::setresgid(kStranger, kStranger, kStranger) != 0 || ::setresuid(kStranger, kStranger, kStranger) != 0)
      ::_exit(10);
    ::_exit(KeepHandlesThenWrite(road, evil.WsdlUrl(), opened[1], go[0]));
  }
  ASSERT_TRUE(AwaitSignal(opened[0]));

  // The owner's facade starts while the other account holds its handles.
  EXPECT_EQ(InChild(kOwner, [] { return platform::CreateObject("Interface.CInterface") ? "made" : "none"; }), "made");
  // An index others could write is not believed: its next writer rebuilds it.
  EXPECT_EQ(testsupport::ReadFile(road / "Auditoria/.audit.log.idx"), "");
  Signal(go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "10 set-uid; 1 open, 3 settings write, 4 audit write through the handles";

  // The owner's next dispensing goes where the owner's settings say.
  EXPECT_EQ(InChild(kOwner,
                    [&] {
                      return road.Single(road.Request("P1"))->Get("DispensacionRealizada").ToBool() ? "done"
                                                                                                   : "refused";
                    }),
            "done");
  road.WaitForExecutors();
  EXPECT_EQ(road.Service().Requests().size(), 1u);
  EXPECT_TRUE(evil.Requests().empty()) << "the other account's service got the user's request";
  const std::string audit = testsupport::ReadFile(road / "Auditoria/audit.log");
  EXPECT_EQ(audit.find("FORGED"), std::string::npos) << audit;
  EXPECT_NE(audit.find("[P1]"), std::string::npos) << audit;
  EXPECT_EQ(testsupport::ReadFile(road / "Interface.ini").find(evil.WsdlUrl()), std::string::npos);
  for (const char* file : {"Interface.ini", "Auditoria/audit.log"})
    EXPECT_EQ(testsupport::ModeOf(road / file), 0600u) << file;
  const std::string log = road.MessageLog();
  for (const char* file : {"Interface.ini", "Auditoria/audit.log"})
    EXPECT_NE(log.find("restringidos al propietario: " + (road / file)), std::string::npos) << file;
}

// A file replaced to be tightened leaves its old inode owner-only too: a hard
// link another account made to it while it was open (the app folder was
// open as well) opens nothing anew, and the folder, closed meanwhile, takes
// no rename of it back in place of the settings.
TEST(TighteningByReplacement, ALinkMadeToTheOldFileWhileItWasOpenOpensNothingAnew) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become two accounts";
  RoadApp road(kScenario);
  GiveTree(road.App().Path(), kOwner);
  GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  fs::permissions(road.App().Path(), fs::perms::all);
  fs::permissions(road / "Interface.ini", fs::perms(0666));
  const std::string link = road / ".enlace";
  EXPECT_EQ(InChild(kStranger,
                    [&] { return ::link((road / "Interface.ini").c_str(), link.c_str()) == 0 ? "linked" : "no link"; }),
            "linked");

  EXPECT_EQ(InChild(kOwner, [] { return platform::CreateObject("Interface.CInterface") ? "made" : "none"; }), "made");
  EXPECT_EQ(testsupport::ModeOf(road / "Interface.ini"), 0600u);
  EXPECT_EQ(testsupport::ModeOf(link), 0600u) << "the old file, out of reading";
  EXPECT_EQ(InChild(kStranger,
                    [&] {
                      const int fd = ::open(link.c_str(), O_WRONLY | O_CLOEXEC);
                      if (fd >= 0) ::close(fd);
                      const bool renamed = ::rename(link.c_str(), (road / "Interface.ini").c_str()) == 0;
                      return std::string(fd >= 0 ? "opened" : "refused") + (renamed ? " renamed" : " stays");
                    }),
            "refused stays");
}
