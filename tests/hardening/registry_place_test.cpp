// Where the registry lives when a process has no home folder in its
// environment (a system service, `env -i`): the account's home from the
// password database, and failing that nowhere: never a shared folder. And
// log lines that outside text cannot break.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "common/log.h"
#include "platform/automation.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "temp_app.h"

VELMORA_PROGRAM("Interface", 2, 1)

namespace {

// The environment variables that may name a registry, cleared for one test.
class NoHomeInEnvironment : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames)
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    for (const char* name : kNames) ::unsetenv(name);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  static constexpr const char* kNames[] = {"VELMORA_REGISTRY", "HOME", "XDG_CONFIG_HOME"};
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(NoHomeInEnvironment, TheAccountsHomeFromThePasswordDatabase) {
  const passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "this account has no passwd entry";
  EXPECT_EQ(platform::RegistryFile(), std::string(me->pw_dir) + "/.config/velmora/registry.ini");
  ::setenv("HOME", "relative/home", 1);  // not a folder anyone can rely on
  EXPECT_EQ(platform::RegistryFile(), std::string(me->pw_dir) + "/.config/velmora/registry.ini");
}

// A process of an account the password database does not know: creating an
// object fails with 429 and says why, and nothing is read from /tmp.
TEST_F(NoHomeInEnvironment, WithoutAnyHomeCreationIsRefusedWith429) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take on an account without a passwd entry";
  constexpr uid_t kNobodyKnown = 54321;
  ASSERT_EQ(::getpwuid(kNobodyKnown), nullptr);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kNobodyKnown, kNobodyKnown, kNobodyKnown) != 0 ||
        ::setresuid(kNobodyKnown, kNobodyKnown, kNobodyKnown) != 0)
      ::_exit(10);
    if (!platform::RegistryFile().empty()) ::_exit(11);
    try {
      platform::CreateObject("Interface.CErrorItem");
      ::_exit(12);
    } catch (const platform::Error& e) {
      if (e.Number != platform::err::kCannotCreateObject) ::_exit(13);
      if (e.Description.find("registro") == std::string::npos) ::_exit(14);
    }
    try {
      platform::RegisterModule("/nonexistent/Interface.so");
    } catch (const platform::Error&) {
    }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 set-uid, 11 a registry place, 12 no failure, 13 number, 14 text";
}

}  // namespace

// ---- log lines ----------------------------------------------------------------

namespace {

TEST(LogLine, ControlCharactersAreWrittenEscaped) {
  testsupport::TempFolder folder;
  common::CLog log;
  log.SetFileName(folder / "Interface.log");
  log.SetOptions(common::lfgToFile);
  log.Writeln("id X\r\n2020/01/01 00:00:00 falso\tfin\x01\x7F" "\xC2\x85" "ñ");
  platform::Variant unused;
  log.WriteTrace(unused, false, "C.M\r\nfalso", std::string("r\ns"));
  const std::string text = testsupport::ReadFile(folder / "Interface.log");
  EXPECT_EQ(text.find("\n2020/01/01"), std::string::npos);
  EXPECT_NE(text.find("id X\\r\\n2020/01/01 00:00:00 falso\\tfin\\x01\\x7F\\u0085ñ\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("OUT\tC.M\\r\\nfalso\tr\\ns\t\r\n"), std::string::npos) << text;
  EXPECT_EQ(testsupport::ModeOf(folder / "Interface.log"), 0600u);
}

}  // namespace
