// What another user put into the app folder is never used: a dispensing
// that finds an exchange folder, a log or the settings of another account
// fails with 70 naming the entry and its owner, writes nothing into it and
// sends nothing; an app folder others can write is closed to them when it is
// the user's, and reported either way. Each row runs as root and as an
// ordinary account (root passes every permission check).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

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

// Who owns the app folder, as the row sets it up.
enum class FolderOwner { Runner, Root, Stranger };

struct OpenFolder {
  const char* name;
  bool ordinary;      // the facade runs as an ordinary account, else as root
  FolderOwner owner;
  unsigned mode;      // as found
  unsigned modeAfter;
  // The refusal's reason, after "Permiso denegado: la carpeta <folder> ";
  // nullptr when the folder is closed and used.
  const char* refused;
};

class AppFolderOthersCanWrite : public testing::TestWithParam<OpenFolder> {};

std::string Octal(unsigned mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", mode);
  return text;
}

}  // namespace

// A folder the user cannot close to others is never used: another account
// could swap the settings there for its own (here it rewrites them to name
// its service, through the file it may write) or take what is written.
TEST_P(AppFolderOthersCanWrite, IsClosedWhenItIsTheUsersElseRefusedWith70AndNothingIsWrittenOrSent) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another account";
  const OpenFolder& row = GetParam();
  RoadApp road(kScenario);
  testsupport::TestServiceProcess evil(kScenario);
  const std::string folder = road.App().Path();
  if (row.ordinary) {
    GiveTree(folder, kOwner);
    GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  }
  if (row.owner != FolderOwner::Runner) {
    const uid_t owner = row.owner == FolderOwner::Root ? 0 : kStranger;
    ASSERT_EQ(::chown(folder.c_str(), owner, owner), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), row.mode), 0);
  if (row.refused) {
    // A log of an earlier run, which nothing may add to.
    testsupport::WriteFile(road / "Interface.log", "previo\r\n");
    if (row.ordinary) {
      ASSERT_EQ(::chown((road / "Interface.log").c_str(), kOwner, kOwner), 0);
    }
    fs::permissions(road / "Interface.ini", fs::perms(0666));
    EXPECT_EQ(InChild(kStranger,
                      [&] {
                        testsupport::WriteFile(road / "Interface.ini", IniText(evil.WsdlUrl(), {}));
                        return "written";
                      }),
              "written");
  }
  std::vector<std::string> entriesBefore;
  for (const auto& entry : fs::directory_iterator(folder)) entriesBefore.push_back(entry.path().filename());

  const std::string said = InChild(Runner(row.ordinary), [&] {
    platform::ObjectRef answer = road.Single(road.Request("P1"));
    std::string out = answer->Get("DatosValidos").ToBool() ? "True" : "False";
    for (std::int32_t number : road.ErrorNumbers()) out += " " + std::to_string(number);
    out += "|" + road.ErrorText(70);
    // A batch's sheet, printed before any other check, is no exception.
    if (row.refused && road.Batch(road.List({road.Request("P2")}), true)->Get("DatosValidos").ToBool())
      out += "|batch taken";
    return out;
  });
  // The query module reads the same settings and sends the user's password.
  const std::string queried = InChild(Runner(row.ordinary), [&] {
    platform::ObjectRef argument = platform::CreateObject("Initiator.CArgument");
    argument->Put("Usuario", platform::Variant("farm01"));
    argument->Put("Password", platform::Variant("s3cr3t"));
    argument->Put("TIS", platform::Variant("1234567890123456"));
    platform::ObjectRef query = platform::CreateObject("Initiator.CInitiator");
    platform::ObjectRef result = query->Call("RecuperarPrescripciones", argument).ToObject();
    std::string out = result->Get("DatosValidos").ToBool() ? "True" : "False";
    for (const platform::Variant& item : *query->Get("Errores").As<platform::Collection>())
      if (item.ToObject()->Get("Number").ToLong() == 70) out += "|" + item.ToObject()->Get("Description").ToString();
    return out;
  });
  road.WaitForExecutors();
  EXPECT_TRUE(evil.Requests().empty()) << "the other account's service got the user's request";
  EXPECT_EQ(testsupport::ModeOf(folder), row.modeAfter);
  if (row.refused) {
    const std::string refusal = "Permiso denegado: la carpeta " + folder + " " + row.refused;
    EXPECT_EQ(said, "False 70 32005|" + refusal);
    EXPECT_EQ(queried, "False|" + refusal);
    EXPECT_TRUE(road.Service().Requests().empty());
    std::vector<std::string> entriesAfter;
    for (const auto& entry : fs::directory_iterator(folder)) entriesAfter.push_back(entry.path().filename());
    std::sort(entriesBefore.begin(), entriesBefore.end());
    std::sort(entriesAfter.begin(), entriesAfter.end());
    EXPECT_EQ(entriesAfter, entriesBefore) << "nothing is written there, not even a log";
    EXPECT_EQ(road.MessageLog(), "previo\r\n");
  } else {
    EXPECT_EQ(said, "True|");
    EXPECT_EQ(queried, "True");
    EXPECT_EQ(road.Service().Requests().size(), 2u);
    const std::string log = road.MessageLog();
    EXPECT_NE(log.find("la carpeta " + folder + " la pueden modificar otros usuarios (permisos " +
                       Octal(row.mode) + "): se cierra a los demás usuarios"),
              std::string::npos)
        << log;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, AppFolderOthersCanWrite,
    testing::Values(OpenFolder{"Root", false, FolderOwner::Runner, 0777, 0755, nullptr},
                    OpenFolder{"OrdinaryUser", true, FolderOwner::Runner, 0777, 0755, nullptr},
                    OpenFolder{"OrdinaryUserGroupWritable", true, FolderOwner::Runner, 0770, 0750, nullptr},
                    OpenFolder{"OrdinaryUserInRootsOpenFolder", true, FolderOwner::Root, 0777, 0777,
                               "la pueden modificar otros usuarios (permisos 0777)"},
                    OpenFolder{"OrdinaryUserInRootsStickyFolder", true, FolderOwner::Root, 01777, 01777,
                               "la pueden modificar otros usuarios (permisos 1777)"},
                    OpenFolder{"OrdinaryUserInAnotherUsersFolder", true, FolderOwner::Stranger, 0777, 0777,
                               "pertenece al usuario 65533"},
                    OpenFolder{"RootInAnotherUsersFolder", false, FolderOwner::Stranger, 0777, 0777,
                               "pertenece al usuario 65533"}),
    [](const testing::TestParamInfo<OpenFolder>& info) { return std::string(info.param.name); });

namespace {

class ForeignLockFile : public testing::TestWithParam<bool> {};

// Another account's lock files, planted while Auditoria/ was still open to it.
void PlantForeignLockFiles(RoadApp& road, const std::vector<std::string>& names, bool ordinary) {
  fs::create_directories(road / "Auditoria");
  if (ordinary) {
    GiveTree(road.App().Path(), kOwner);
    GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  }
  fs::permissions(road / "Auditoria", fs::perms::all);
  for (const std::string& name : names) {
    const std::string path = road / ("Auditoria/" + name);
    testsupport::WriteFile(path, kStrangerText);
    ASSERT_EQ(::lchown(path.c_str(), kStranger, kStranger), 0);
    fs::permissions(path, fs::perms(0666));
  }
}

}  // namespace

// An exchange never takes another user's lock on its identifier: it fails at
// once with 70 naming the file and its owner, sends nothing, and the file
// stays as it was, held by that user or not.
TEST_P(ForeignLockFile, IsRefusedWith70AndKeptWhetherOrNotItsOwnerHoldsIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make entries of other accounts";
  const bool ordinary = GetParam();
  // A lock held by someone would make a facade that waited for it fall back
  // after a second, with DatosValidos True.
  RoadApp road(kScenario, {{"Asincrono/PeticionTimeOut", "1"}});
  PlantForeignLockFiles(road, {".P1.lock", ".P2.lock"}, ordinary);
  const std::string held = road / "Auditoria/.P2.lock";
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  for (const char* id : {"P1", "P2"}) {
    const std::string lock = road / ("Auditoria/." + std::string(id) + ".lock");
    EXPECT_EQ(InChild(Runner(ordinary),
                      [&] {
                        platform::ObjectRef answer = road.Single(road.Request(id));
                        std::string out = answer->Get("DatosValidos").ToBool() ? "True" : "False";
                        for (std::int32_t number : road.ErrorNumbers()) out += " " + std::to_string(number);
                        return out + "|" + road.ErrorText(70);
                      }),
              "False 70|Permiso denegado: " + lock + " pertenece al usuario " + std::to_string(kStranger))
        << id;
    EXPECT_EQ(testsupport::ReadFile(lock), kStrangerText) << id;
    EXPECT_EQ(testsupport::ModeOf(lock), 0666u) << id;
  }
  ::close(holder);
  road.WaitForExecutors();
  EXPECT_TRUE(road.Service().Requests().empty());
  EXPECT_EQ(road.FilesIn("Enviados"), std::vector<std::string>{});
  const std::string log = road.MessageLog();
  for (const char* name : {".P1.lock", ".P2.lock"}) {
    const std::string said = " pertenece al usuario " + std::to_string(kStranger) + ": no se usa";
    EXPECT_NE(log.find(road / ("Auditoria/" + std::string(name)) + said), std::string::npos) << log;
  }
}

// The sweep of a start leaves another user's lock file, and the answer it
// stands for, since that exchange is not the user's to end.
TEST_P(ForeignLockFile, IsLeftBySweepWithTheAnswerItStandsFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to make entries of other accounts";
  const bool ordinary = GetParam();
  RoadApp road(kScenario, {{"Asincrono/EliminarXMLRespuesta", "1"}});
  fs::create_directories(road / "Recibidos");
  testsupport::WriteFile(road / "Recibidos/P3.xml", AnswerFileText("", ""));
  ASSERT_EQ(::chmod((road / "Recibidos/P3.xml").c_str(), 0600), 0);
  PlantForeignLockFiles(road, {".P3.lock"}, ordinary);

  EXPECT_EQ(InChild(Runner(ordinary), [&] { return platform::CreateObject("Interface.CInterface") ? "made" : "none"; }),
            "made");
  EXPECT_EQ(testsupport::ReadFile(road / "Auditoria/.P3.lock"), kStrangerText);
  EXPECT_TRUE(fs::exists(road / "Recibidos/P3.xml"));
  const std::string log = road.MessageLog();
  EXPECT_NE(log.find("CFileAdmin.RemoveLeftovers: " + (road / "Auditoria/.P3.lock") + " pertenece al usuario " +
                     std::to_string(kStranger) + ": no se usa"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("se elimina"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Runners, ForeignLockFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OrdinaryUser" : "Root");
                         });

namespace {

struct RootEntry {
  const char* name;
  const char* path;
  unsigned mode;
};

class RootsEntry : public testing::TestWithParam<RootEntry> {};

}  // namespace

// Root is trusted as the user is: an entry of root's in an ordinary user's app
// folder (settings an administrator installed, a lock file root's run left)
// is used, never refused as another user's.
TEST_P(RootsEntry, InAnOrdinaryUsersAppFolderIsUsed) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary account";
  const RootEntry& row = GetParam();
  RoadApp road(kScenario);
  fs::create_directories(road / "Auditoria");
  if (!fs::exists(road / row.path)) testsupport::WriteFile(road / row.path, "");
  GiveTree(road.App().Path(), kOwner);
  GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  ASSERT_EQ(::lchown((road / row.path).c_str(), 0, 0), 0);
  ASSERT_EQ(::chmod((road / row.path).c_str(), row.mode), 0);

  EXPECT_EQ(InChild(kOwner,
                    [&] {
                      platform::ObjectRef answer = road.Single(road.Request("P1"));
                      std::string out = answer->Get("DispensacionRealizada").ToBool() ? "done" : "not done";
                      for (std::int32_t number : road.ErrorNumbers()) out += " " + std::to_string(number);
                      return out;
                    }),
            "done");
  road.WaitForExecutors();
  EXPECT_EQ(road.Service().Requests().size(), 1u);
  EXPECT_EQ(road.MessageLog().find("pertenece al usuario"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Entries, RootsEntry,
                         testing::Values(RootEntry{"Settings", "Interface.ini", 0644},
                                         RootEntry{"AuditFile", "Auditoria/audit.log", 0666}),
                         [](const testing::TestParamInfo<RootEntry>& info) { return std::string(info.param.name); });

// A lock file of root's is a lock like the user's own: while someone holds it
// the exchange waits for it (here up to its second, then the fallback answer),
// never refused as another user's.
TEST(RootsLockFile, IsWaitedForAsTheUsersOwn) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become an ordinary account";
  RoadApp road(kScenario, {{"Asincrono/PeticionTimeOut", "1"}});
  fs::create_directories(road / "Auditoria");
  GiveTree(road.App().Path(), kOwner);
  GiveTree(fs::path(road.App().Registry()).parent_path(), kOwner);
  const std::string lock = road / "Auditoria/.P1.lock";
  const int holder = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  EXPECT_EQ(InChild(kOwner,
                    [&] {
                      platform::ObjectRef answer = road.Single(road.Request("P1"));
                      std::string out = answer->Get("DatosValidos").ToBool() ? "True" : "False";
                      for (const std::string& code : Texts(answer->Get("m_colCodigoMotivosRechazo"))) out += " " + code;
                      for (std::int32_t number : road.ErrorNumbers()) out += " " + std::to_string(number);
                      return out;
                    }),
            "True SINRESPUESTA");
  ::close(holder);
  EXPECT_TRUE(fs::exists(lock));
  EXPECT_TRUE(road.Service().Requests().empty());
  EXPECT_NE(road.MessageLog().find("Otra solicitud con el identificador P1 sigue en curso"), std::string::npos);
}
