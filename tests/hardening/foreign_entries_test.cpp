// What another user put into the app folder is never used: a dispensing
// that finds an exchange folder, a log or the settings of another account
// fails with 70 naming the entry and its owner, writes nothing into it and
// sends nothing; an app folder others can write is closed to them when it is
// the user's, and reported either way. Each row runs as root and as an
// ordinary account (root passes every permission check).
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <tuple>

#include "as_user.h"
#include "platform/automation.h"
#include "road_env.h"
#include "tests/support/test_names.h"

using namespace roadtest;
using namespace hardeningtest;
namespace fs = std::filesystem;

namespace {

constexpr const char* kScenario = "[service]\nok_code = DISP_OK\n";
const std::string kStrangerText = "ajeno\r\n";

struct Foreign {
  const char* name;       // the entry of the app folder another account made first
  bool folder;
  const char* errors;     // the request's Errores, by number
  const char* loggedBy;   // the procedure whose line names it; nullptr: the entry is the log
};

class ForeignEntry : public testing::TestWithParam<std::tuple<Foreign, bool>> {};

std::optional<uid_t> Runner(bool ordinary) { return ordinary ? std::optional<uid_t>(kOwner) : std::nullopt; }

}  // namespace

TEST_P(ForeignEntry, IsRefusedWith70NamingItAndItsOwnerAndLeftAsItIs) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make entries of other accounts";
  const auto& [entry, ordinary] = GetParam();
  // A size rule that deletes any message log at every start.
  RoadApp road(kScenario, {{"Configuracion/TamanioMaximoLog", "0"}});
  const std::string path = road / entry.name;
  if (entry.folder) fs::create_directory(path);
  else testsupport::WriteFile(path, kStrangerText);
  if (ordinary) {
    GiveTree(road.App().Path(), kOwner);
    GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  }
  ASSERT_EQ(::lchown(path.c_str(), kStranger, kStranger), 0);
  fs::permissions(path, entry.folder ? fs::perms::all : fs::perms(0666));

  const std::string said = InChild(Runner(ordinary), [&] {
    platform::ObjectRef answer = road.Single(road.Request("P1"));
    std::string out = answer->Get("DatosValidos").ToBool() ? "True" : "False";
    for (std::int32_t number : road.ErrorNumbers()) out += " " + std::to_string(number);
    return out + "|" + road.ErrorText(70);
  });
  const std::string refusal = "Permiso denegado: " + path + " pertenece al usuario " + std::to_string(kStranger);
  EXPECT_EQ(said, std::string("False ") + entry.errors + "|" + refusal);
  road.WaitForExecutors();
  EXPECT_TRUE(road.Service().Requests().empty());
  if (entry.folder) {
    EXPECT_TRUE(fs::is_empty(path));
    EXPECT_EQ(testsupport::ModeOf(path), 0777u);
  } else {
    EXPECT_EQ(testsupport::ReadFile(path), kStrangerText);
    EXPECT_EQ(testsupport::ModeOf(path), 0666u);
  }
  if (entry.loggedBy) {
    const std::string log = road.MessageLog();
    EXPECT_NE(log.find(std::string(entry.loggedBy) + ":(70)" + refusal), std::string::npos) << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ForeignEntry,
    testing::Combine(testing::Values(Foreign{"Recibidos", true, "70", "CInterface.SolicitudDispensacion"},
                                     Foreign{"Enviados", true, "70", "CInterface.SolicitudDispensacion"},
                                     Foreign{"Auditoria", true, "70", "CInterface.SolicitudDispensacion"},
                                     Foreign{"Interface.log", false, "70", nullptr},
                                     // The settings are refused before they are read: no facade.
                                     Foreign{"Interface.ini", false, "70 32005", "CInterface.Class_Initialize"}),
                     testing::Bool()),
    [](const testing::TestParamInfo<std::tuple<Foreign, bool>>& info) {
      return testsupport::ReadableName(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_OrdinaryUser" : "_Root");
    });

namespace {

struct OpenFolder {
  const char* name;
  bool ordinary;      // the facade runs as an ordinary account, else as root
  bool usersOwn;      // the app folder is the runner's own
  unsigned modeAfter;
  const char* said;
};

class AppFolderOthersCanWrite : public testing::TestWithParam<OpenFolder> {};

}  // namespace

TEST_P(AppFolderOthersCanWrite, IsClosedWhenItIsTheUsersAndReportedEitherWay) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another account";
  const OpenFolder& row = GetParam();
  RoadApp road(kScenario);
  const std::string folder = road.App().Path();
  if (row.ordinary) {
    GiveTree(folder, kOwner);
    GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  }
  if (!row.usersOwn) {
    ASSERT_EQ(::chown(folder.c_str(), kStranger, kStranger), 0);
  }
  fs::permissions(folder, fs::perms::all);

  EXPECT_EQ(InChild(row.ordinary ? std::optional<uid_t>(kOwner) : std::nullopt,
                    [] { return platform::CreateObject("Interface.CInterface") ? "made" : "none"; }),
            "made");
  EXPECT_EQ(testsupport::ModeOf(folder), row.modeAfter);
  const std::string log = road.MessageLog();
  EXPECT_NE(log.find("la carpeta " + folder + " la pueden modificar otros usuarios (permisos 0777): " + row.said),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Rows, AppFolderOthersCanWrite,
                         testing::Values(OpenFolder{"Root", false, true, 0755, "se cierra a los demás usuarios"},
                                         OpenFolder{"OrdinaryUser", true, true, 0755,
                                                    "se cierra a los demás usuarios"},
                                         OpenFolder{"OrdinaryUserInAnotherUsersFolder", true, false, 0777,
                                                    "no es del usuario, no se puede cerrar"}),
                         [](const testing::TestParamInfo<OpenFolder>& info) { return std::string(info.param.name); });
