// The user's folders come from HOME and XDG_* only when those are absolute:
// a relative value depends on the working folder, which someone else may
// own. Without them, the account's home from the password database. The
// registry, the certificate store and the fonts folder all follow.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "initiator/cert_store.h"
#include "pdf/barcode/font_installer.h"
#include "platform/registry.h"
#include "platform/user_folders.h"

namespace {

// Sets (or with nullptr unsets) one variable for the life of the object.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnv() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

std::string AccountHome() {
  const passwd* me = ::getpwuid(::geteuid());
  return me ? me->pw_dir : "";
}

struct Case {
  const char* name;
  const char* home;
  const char* config;  // XDG_CONFIG_HOME
  const char* data;    // XDG_DATA_HOME
  // Expected, with "~" standing for the password database's home.
  const char* expectedHome;
  const char* expectedConfig;
  const char* expectedData;
};

std::string Expand(const char* expected, const std::string& account) {
  std::string out = expected;
  if (!out.empty() && out[0] == '~') out = account + out.substr(1);
  return out;
}

class UserFolders : public testing::TestWithParam<Case> {};

TEST_P(UserFolders, RelativeValuesAreIgnored) {
  const Case& c = GetParam();
  const std::string account = AccountHome();
  ASSERT_FALSE(account.empty()) << "this account has no passwd entry";
  ASSERT_NE(account, "/home/velmora-absolute") << "the table's absolute home must differ from the account's";
  ScopedEnv registry("VELMORA_REGISTRY", nullptr);
  ScopedEnv home("HOME", c.home);
  ScopedEnv config("XDG_CONFIG_HOME", c.config);
  ScopedEnv data("XDG_DATA_HOME", c.data);

  const std::string expectedConfig = Expand(c.expectedConfig, account);
  const std::string expectedData = Expand(c.expectedData, account);
  EXPECT_EQ(platform::HomeFolder(), Expand(c.expectedHome, account));
  EXPECT_EQ(platform::ConfigHome(), expectedConfig);
  EXPECT_EQ(platform::DataHome(), expectedData);
  // Every user of the folders follows the same rule.
  EXPECT_EQ(platform::RegistryFile(), expectedConfig + "/velmora/registry.ini");
  EXPECT_EQ(initiator::DefaultStoreFolder(), expectedData + "/velmora/certificados/My");
  EXPECT_EQ(barcode::UserFontsFolder(), expectedData + "/fonts");
}

const Case kCases[] = {
    {"Absolute", "/home/velmora-absolute", "/cfg", "/data", "/home/velmora-absolute", "/cfg", "/data"},
    {"TrailingSlashesDropped", "/home/velmora-absolute//", "/cfg/", "/data//", "/home/velmora-absolute", "/cfg",
     "/data"},
    {"XdgFromAbsoluteHome", "/home/velmora-absolute", nullptr, nullptr, "/home/velmora-absolute",
     "/home/velmora-absolute/.config", "/home/velmora-absolute/.local/share"},
    {"RelativeXdgIgnored", "/home/velmora-absolute", "cfg", "./data", "/home/velmora-absolute",
     "/home/velmora-absolute/.config", "/home/velmora-absolute/.local/share"},
    {"RelativeHomeIgnored", "relative/home", nullptr, nullptr, "~", "~/.config", "~/.local/share"},
    {"DotHomeIgnored", ".", "data", "cfg", "~", "~/.config", "~/.local/share"},
    {"EmptyHomeIgnored", "", "", "", "~", "~/.config", "~/.local/share"},
    {"NoHome", nullptr, nullptr, nullptr, "~", "~/.config", "~/.local/share"},
    {"AbsoluteXdgWithoutHome", nullptr, "/cfg", "/data", "~", "/cfg", "/data"},
};

INSTANTIATE_TEST_SUITE_P(Environments, UserFolders, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
