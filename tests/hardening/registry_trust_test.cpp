// The registry decides which library a process loads, so another user must
// not be able to write it: a registry file (or its folder) that anyone but
// the user or root owns or can write is refused with 429 saying why, and
// every folder regsvr makes for it is 0700 whatever the umask. Root passes
// every permission check, so the refusals are also shown as an ordinary
// user: a child dropped to a helper uid.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/automation.h"
#include "platform/module.h"
#include "platform/registry.h"
#include "temp_app.h"
#include "tests/support/error_of.h"

VELMORA_PROGRAM("hardening-registry", 1, 0)

namespace fs = std::filesystem;
using testsupport::ErrorOf;

namespace {

constexpr uid_t kHelper = 65534;   // the ordinary user a child becomes
constexpr uid_t kStranger = 65533; // another user, owner of planted files

const std::string kModule = std::string(VELMORA_APP_DIR) + "/Interface.so";
const std::string kRegistryText = "[ProgID]\r\nInterface.CErrorItem=" + kModule + "\r\n";

unsigned ModeOf(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

// A registry holding one good entry at `folder`/registry.ini, file 0600 and
// folder 0700, owned by `owner`.
std::string PlantRegistry(const std::string& folder, uid_t owner) {
  fs::create_directories(folder);
  const std::string file = folder + "/registry.ini";
  testsupport::WriteFile(file, kRegistryText);
  EXPECT_EQ(::chmod(file.c_str(), 0600), 0);
  EXPECT_EQ(::chmod(folder.c_str(), 0700), 0);
  EXPECT_EQ(::chown(file.c_str(), owner, owner), 0);
  EXPECT_EQ(::chown(folder.c_str(), owner, owner), 0);
  return file;
}

// CreateObject through `registry`: 0 when it succeeds, else the number; the
// description into `why`.
int CreateThrough(const std::string& registry, std::string* why = nullptr) {
  ::setenv("VELMORA_REGISTRY", registry.c_str(), 1);
  const int number = ErrorOf([] { platform::CreateObject("Interface.CErrorItem"); }, why);
  ::unsetenv("VELMORA_REGISTRY");
  return number;
}

struct Planted {
  const char* name;
  std::function<void(const std::string& folder, const std::string& file)> plant;
  const char* why;  // part of the refusal's text; nullptr: the registry is used
};

const Planted kPlanted[] = {
    {"OwnFile0600", [](const std::string&, const std::string&) {}, nullptr},
    {"OwnFileReadableByAll0644", [](const std::string&, const std::string& f) { ::chmod(f.c_str(), 0644); }, nullptr},
    {"RootsFile",
     [](const std::string&, const std::string& f) {
       (void)::chown(f.c_str(), 0, 0);
       ::chmod(f.c_str(), 0644);
     },
     nullptr},
    // Planted as the attacker would: theirs, readable by all.
    {"FileOfAnotherUser",
     [](const std::string&, const std::string& f) {
       (void)::chown(f.c_str(), kStranger, kStranger);
       ::chmod(f.c_str(), 0644);
     },
     "pertenece al usuario 65533"},
    {"GroupWritableFile", [](const std::string&, const std::string& f) { ::chmod(f.c_str(), 0620); },
     "la pueden modificar otros usuarios (permisos 0620)"},
    {"WorldWritableFile", [](const std::string&, const std::string& f) { ::chmod(f.c_str(), 0602); },
     "la pueden modificar otros usuarios (permisos 0602)"},
    {"LinkToAGoodFile",
     [](const std::string& d, const std::string& f) {
       fs::rename(f, d + "/real.ini");
       fs::create_symlink(d + "/real.ini", f);
     },
     "enlace simbólico"},
    {"Fifo",
     [](const std::string&, const std::string& f) {
       fs::remove(f);
       ::mkfifo(f.c_str(), 0644);
     },
     "no es un archivo normal"},
    {"WorldWritableFolder", [](const std::string& d, const std::string&) { ::chmod(d.c_str(), 0777); },
     "permisos 0777"},
    {"StickySharedFolder", [](const std::string& d, const std::string&) { ::chmod(d.c_str(), 01777); },
     "permisos 1777"},
    {"FolderOfAnotherUser",
     [](const std::string& d, const std::string&) {
       (void)::chown(d.c_str(), kStranger, kStranger);
       ::chmod(d.c_str(), 0755);
     },
     "la carpeta"},
};

class RegistryTrust : public testing::TestWithParam<Planted> {};

// As root: only the ownership by another user and the write bits count.
TEST_P(RegistryTrust, AsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "plants files of other users";
  testsupport::TempFolder scratch;
  const std::string folder = scratch / "velmora";
  const std::string file = PlantRegistry(folder, 0);
  GetParam().plant(folder, file);
  std::string why;
  const int number = CreateThrough(file, &why);
  if (!GetParam().why) {
    EXPECT_EQ(number, 0) << why;
    return;
  }
  EXPECT_EQ(number, platform::err::kCannotCreateObject);
  EXPECT_NE(why.find(GetParam().why), std::string::npos) << why;
  EXPECT_NE(why.find(file), std::string::npos) << "names the registry: " << why;
}

// Runs `body` in a child that is the helper user; its exit status.
int AsHelperUser(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setresgid(kHelper, kHelper, kHelper) != 0 || ::setresuid(kHelper, kHelper, kHelper) != 0) ::_exit(100);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// As an ordinary user whose registry another user planted or opened up. A
// root-owned registry stays trusted (root can change anything anyway).
TEST_P(RegistryTrust, AsAnOrdinaryUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the helper user";
  testsupport::TempFolder scratch;
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  const std::string folder = scratch / "velmora";
  const std::string file = PlantRegistry(folder, kHelper);
  GetParam().plant(folder, file);
  const int status = AsHelperUser([&] {
    std::string why;
    const int number = CreateThrough(file, &why);
    if (!GetParam().why) return number == 0 ? 0 : 1;
    if (number != platform::err::kCannotCreateObject) return 2;
    return why.find(GetParam().why) != std::string::npos ? 0 : 3;
  });
  EXPECT_EQ(status, 0) << "1 refused a sound registry, 2 not refused with 429, 3 not saying why";
}

INSTANTIATE_TEST_SUITE_P(Planted, RegistryTrust, testing::ValuesIn(kPlanted),
                         [](const testing::TestParamInfo<Planted>& info) { return std::string(info.param.name); });

// Registering adds nothing to a registry that reading would refuse.
TEST(RegistryTrust, RegisteringIntoAnotherUsersRegistryIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as the helper user";
  testsupport::TempFolder scratch;
  ASSERT_EQ(::chmod(scratch.Path().c_str(), 0755), 0);
  const std::string folder = scratch / "velmora";
  const std::string file = PlantRegistry(folder, kHelper);
  ASSERT_EQ(::chown(file.c_str(), kStranger, kStranger), 0);
  const int status = AsHelperUser([&] {
    ::setenv("VELMORA_REGISTRY", file.c_str(), 1);
    return ErrorOf([] { platform::RegisterModule(kModule); }) == platform::err::kCannotCreateObject ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(testsupport::ReadFile(file), kRegistryText) << "the planted registry was written";
}

// regsvr makes every missing folder of the registry's place exactly 0700 and
// the registry 0600, whatever the umask: one that gives everything away, and
// one that takes the owner's own write and search bits too.
TEST(RegistryFolders, MadeOwnerOnlyWhateverTheUmask) {
  for (const char* umask : {"000", "277"}) {
    testsupport::TempFolder scratch;
    const std::string home = scratch / "home";
    ASSERT_EQ(testsupport::Run(std::string("umask ") + umask + " && env -u VELMORA_REGISTRY -u XDG_CONFIG_HOME HOME='" +
                               home + "' '" + VELMORA_APP_DIR + "/regsvr' '" + kModule + "' >/dev/null"),
              0)
        << "umask " << umask;
    for (const std::string& folder : {home, home + "/.config", home + "/.config/velmora"})
      EXPECT_EQ(ModeOf(folder), 0700u) << folder << ", umask " << umask;
    const std::string registry = home + "/.config/velmora/registry.ini";
    EXPECT_EQ(ModeOf(registry), 0600u) << "umask " << umask;
    EXPECT_EQ(CreateThrough(registry), 0) << "umask " << umask;
  }
}

// A folder of this user's found open to others is closed when the user
// registers again: registering is the user's own act.
TEST(RegistryFolders, RegisteringClosesTheUsersOwnOpenFolder) {
  testsupport::TempFolder scratch;
  const std::string folder = scratch / "velmora";
  const std::string file = PlantRegistry(folder, ::geteuid());
  ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
  EXPECT_EQ(CreateThrough(file), platform::err::kCannotCreateObject);
  ASSERT_EQ(testsupport::Run("umask 000 && VELMORA_REGISTRY='" + file + "' '" + VELMORA_APP_DIR + "/regsvr' '" +
                             kModule + "' >/dev/null"),
            0);
  EXPECT_EQ(ModeOf(folder), 0700u);
  EXPECT_EQ(CreateThrough(file), 0);
}

}  // namespace
