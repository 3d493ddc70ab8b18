// Start-up: one instance per user, the settings file, and the settings and
// product tables every window reads.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

#include "frontend/products.h"
#include "frontend/settings.h"
#include "frontend/startup.h"
#include "child_process.h"
#include "frontend_fixture.h"
#include "platform/error.h"
#include "tests/hardening/as_user.h"

namespace dorvale::testing {
namespace {

// Whether another process holds the instance lock now.
bool LockHeldElsewhere() {
  // Opened without O_CREAT, so the probe never makes the lock file itself; a file that is not
  // there yet counts as not held.
  int fd = ::open(InstanceLock::Path().toLocal8Bit().constData(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  // LOCK_NB makes flock fail at once when the lock is taken instead of waiting for it. If the
  // probe gets the lock, closing the descriptor gives it back.
  bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

// The real program, started from the app folder on the offscreen platform
// (the test's environment names it), its output discarded.
pid_t StartProgram(const std::string& program) { return testsupport::detail::Spawn({program}, -1, "/dev/null"); }

class StartUpTest : public FrontendTest {};

// The first instance is the real program in a child process; this process plays the second and
// later the next one.
TEST_F(StartUpTest, SecondInstanceEndsAloneAndACrashedInstanceBlocksNothing) {
  const pid_t first = StartProgram(env.AppFile("dorvale"));
  // Without this wait the check below could take the lock before the child has got that far.
  ASSERT_TRUE(WaitUntil(LockHeldElsewhere)) << "the first instance never took the lock";

  InstanceLock second;
  EXPECT_FALSE(PassStartUpChecks(second));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Critical);
  EXPECT_EQ(boxes.Boxes()[0].text, "Ya se está ejecutando la aplicación");
  // With WNOHANG, waitpid gives 0 while the child still runs and its process number once it has
  // ended.
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0) << "the first instance must go on";

  // Killed without a chance to clean up: its lock file stays, its lock does not.
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  // The kernel drops a flock lock when the process holding it dies, so the file left behind must
  // not be taken as a running instance. The child has been waited for, so its lock is gone by now.
  EXPECT_TRUE(std::filesystem::exists(InstanceLock::Path().toStdString()));
  // Drops the refusal recorded above, so that the last check sees only boxes of the new start.
  boxes.Clear();
  InstanceLock next;
  EXPECT_TRUE(PassStartUpChecks(next));
  EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(StartUpTest, MissingSettingsFileNamesTheFullPath) {
  std::filesystem::remove(env.AppFile("Dorvale.ini"));
  InstanceLock lock;
  EXPECT_FALSE(PassStartUpChecks(lock));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].kind, msg::Kind::Critical);
  EXPECT_EQ(boxes.Boxes()[0].text.toStdString(),
            "No se encuentra el archivo de configuración " + env.AppFile("Dorvale.ini"));
}

// The name exists here, so a bare test for existence would let the start go on; only a file will
// do.
TEST_F(StartUpTest, SettingsNameThatIsAFolderCountsAsMissing) {
  std::filesystem::remove(env.AppFile("Dorvale.ini"));
  std::filesystem::create_directory(env.AppFile("Dorvale.ini"));
  InstanceLock lock;
  EXPECT_FALSE(PassStartUpChecks(lock));
  EXPECT_EQ(boxes.Boxes().size(), 1u);
}

// The file text is a std::string, unlike the label and the key, because one row builds it from 300
// repeated letters.
struct SettingCase {
  const char* label;
  std::string fileText;
  const char* key;
  std::string expected;
};

// FrontendTest already is a gtest test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingsTest : public FrontendTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingsTest, KeysMatchWithoutCaseAndValuesAreTrimmedUnquotedAndCut) {
  const SettingCase& c = GetParam();
  // Replaces the whole settings file, so a row sees only the keys it writes itself.
  testsupport::WriteFile(env.AppFile("Dorvale.ini"), c.fileText);
  EXPECT_EQ(ReadSetting(QString::fromUtf8(c.key)).toStdString(), c.expected);
}

// A value of 300 letters comes back as its first 254. A missing key, an empty value and a key that
// stands only under another section all read as empty text, so a caller cannot tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsTest,
    ::testing::Values(SettingCase{"KeyInLowerCase", "[Datos]\r\nidusuario=farmacia\r\n", "IdUsuario", "farmacia"},
                      SettingCase{"SectionInOtherCase", "[DATOS]\nIdUsuario=farmacia\n", "IdUsuario", "farmacia"},
                      SettingCase{"BlanksAroundDropped", "[Datos]\nidFarmacia   =   F0001   \n", "idFarmacia", "F0001"},
                      SettingCase{"QuotesDropped", "[Datos]\nClaveUsuario=\"a b\"\n", "ClaveUsuario", "a b"},
                      SettingCase{"LongValueCut", "[Datos]\nidFarmacia=" + std::string(300, 'x') + "\n", "idFarmacia", std::string(254, 'x')},
                      SettingCase{"MissingKey", "[Datos]\nIdUsuario=farmacia\n", "ProvinciaFarmacia", ""},
                      SettingCase{"EmptyValue", "[Datos]\nProvinciaFarmacia=\n", "ProvinciaFarmacia", ""},
                      SettingCase{"OtherSection", "[Otros]\nIdUsuario=farmacia\n", "IdUsuario", ""}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.label); });

// Shows that no value is kept between calls: a change is seen by the next read, and once the file
// is gone the answer is empty and not the last value.
TEST_F(FrontendTest, SettingsAreReadAfreshAndMissingFileReadsEmpty) {
  EXPECT_EQ(ReadSetting("IdUsuario"), "farmacia");
  env.SetSetting("IdUsuario", "otro");
  EXPECT_EQ(ReadSetting("IdUsuario"), "otro");
  std::filesystem::remove(env.AppFile("Dorvale.ini"));
  EXPECT_EQ(ReadSetting("IdUsuario"), "");
}

// The byte f1 opens a four-byte sequence in UTF-8, but a plain "o" follows it, and 80 cannot start
// a character. Text that fails as UTF-8 is read as Windows-1252, where these bytes are "ñ" and
// "€".
TEST_F(FrontendTest, SettingsThatAreNotUtf8AreReadAsWindows1252) {
  // "Muñoz" and "€5" in Windows-1252: not valid UTF-8.
  testsupport::WriteFile(env.AppFile("Dorvale.ini"), "[Datos]\r\nIdUsuario=Mu\xf1oz\r\nidFarmacia=\x80" "5\r\n");
  EXPECT_EQ(ReadSetting("IdUsuario"), QStringLiteral("Muñoz"));
  // This tells Windows-1252 from Latin-1, where the byte 80 is a control character. The literal
  // above is split before the 5, as the escape would otherwise take that digit in.
  EXPECT_EQ(ReadSetting("idFarmacia"), QStringLiteral("€5"));
  // The same names in UTF-8 stay as they are.
  testsupport::WriteFile(env.AppFile("Dorvale.ini"), "[Datos]\nIdUsuario=Mu\xc3\xb1oz\n");
  // Valid UTF-8 goes first: read as Windows-1252, the bytes c3 b1 would come out as the two
  // characters "Ã±".
  EXPECT_EQ(ReadSetting("IdUsuario"), QStringLiteral("Muñoz"));
}

// A file with too wide a mode does not stop the start; the checks pass and narrow 0644 to 0600 on
// the way.
TEST_F(StartUpTest, SettingsFileOpenToOthersIsClosedAtStartUp) {
  const std::string settings = env.AppFile("Dorvale.ini");
  ::chmod(settings.c_str(), 0644);
  InstanceLock lock;
  EXPECT_TRUE(PassStartUpChecks(lock));
  EXPECT_EQ(testsupport::ModeOf(settings), 0600);
}

// The same as an ordinary user, whom the permission bits bind (root's own
// run proves little): the user's own file is closed to others.
TEST(SettingsFileOfAnOrdinaryUser, IsClosedToOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take on a helper account";
  constexpr uid_t kHelper = 65534;
  testsupport::TempFolder folder;
  ::chmod(folder.Path().c_str(), 0755);
  const std::string settings = folder.Path() + "/Dorvale.ini";
  testsupport::WriteFile(settings, "[Datos]\nClaveUsuario=secreto\n");
  ASSERT_EQ(::chown(settings.c_str(), kHelper, kHelper), 0);
  ASSERT_EQ(::chmod(settings.c_str(), 0664), 0);
  // Giving up root cannot be undone, so it happens in a child. The parent stays root to read the
  // result.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because after the user is changed the process may no longer change its
    // group. The child leaves through _exit, so it runs none of the exit handlers and test code
    // inherited from the parent.
    if (::setresgid(kHelper, kHelper, kHelper) != 0 || ::setresuid(kHelper, kHelper, kHelper) != 0) ::_exit(10);
    OverrideProgramFolder(QString::fromStdString(folder.Path()));
    KeepSettingsToOwner();
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: could not take on the helper account";
  // The mode is the real proof, for exit status 0 says only that the child reached its end.
  EXPECT_EQ(testsupport::ModeOf(settings), 0600);
}

// The program's folder holds its settings (the service password) and the
// modules: one of the user's own found open to others is closed at start-up,
// one the user cannot close (root's 0777, say) is refused with a box that
// names it, and nothing there is changed. As an ordinary user, whom the
// permission bits bind.
struct ProgramFolderCase {
  const char* label;
  // Owner of the folder alone; the settings file in it belongs to the acting user in every row, so
  // the folder is what decides.
  uid_t folderOwner;
  unsigned mode;
  bool starts;
  // Equals mode in the refused rows, where nothing may be changed.
  unsigned modeAfter;
  const char* box;  // after "No se puede usar la aplicación: Permiso denegado: la carpeta <folder> "
};

class ProgramFolderOpenToOthers : public FrontendTest, public ::testing::WithParamInterface<ProgramFolderCase> {};

// Root prepares the folder, a child then runs the start-up checks as the ordinary account, and
// root reads the modes afterwards.
TEST_P(ProgramFolderOpenToOthers, IsClosedWhenItIsTheUsersElseRefusedWithABox) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take on an ordinary account";
  const ProgramFolderCase& c = GetParam();
  testsupport::TempFolder folder;
  const std::string settings = folder.Path() + "/Dorvale.ini";
  testsupport::WriteFile(settings, "[Datos]\nClaveUsuario=secreto\n");
  ASSERT_EQ(::chown(settings.c_str(), hardeningtest::kOwner, hardeningtest::kOwner), 0);
  // Open to others on purpose: a start must narrow it to 0600, while a refusal must leave 0644,
  // which shows that the folder is judged before the settings are touched.
  ASSERT_EQ(::chmod(settings.c_str(), 0644), 0);
  ASSERT_EQ(::chown(folder.Path().c_str(), c.folderOwner, c.folderOwner), 0);
  ASSERT_EQ(::chmod(folder.Path().c_str(), c.mode), 0);
  // The account's own runtime folder, so that rows running at once never
  // meet at one instance lock.
  testsupport::TempFolder runtime;
  // The child is no longer root, so it must own this folder to make its lock file there.
  ASSERT_EQ(::chown(runtime.Path().c_str(), hardeningtest::kOwner, hardeningtest::kOwner), 0);

  // Boxes shown in the child are recorded in the child's own memory, so they travel back inside
  // the answer, each after a bar. A start with no box gives just "starts", and an unexpected box
  // makes the comparison fail.
  const std::string said = hardeningtest::InChild(hardeningtest::kOwner, [&] {
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    OverrideProgramFolder(QString::fromStdString(folder.Path()));
    InstanceLock lock;
    std::string out = PassStartUpChecks(lock) ? "starts" : "refused";
    for (const msg::Box& box : boxes.Boxes()) out += "|" + box.text.toStdString();
    return out;
  });
  // The row's box text is joined in only for a refusal, so the null pointer of the starting row is
  // never used.
  const std::string expected =
      c.starts ? std::string("starts")
               : "refused|No se puede usar la aplicación: Permiso denegado: la carpeta " + folder.Path() + " " + c.box +
                     ". Instálela en una carpeta que solo pueda modificar su usuario.";
  EXPECT_EQ(said, expected);
  EXPECT_EQ(testsupport::ModeOf(folder.Path()) & 07777, c.modeAfter);
  EXPECT_EQ(testsupport::ModeOf(settings), c.starts ? 0600 : 0644) << "the settings are left as they are when refused";
}

// For the user's own folder only the write bits of group and others go: 0777 becomes 0755, still
// readable. Root's folder is refused for its mode, not for its owner. The stranger's folder is
// group-writable as well, yet the box gives the owner as the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFolderOpenToOthers,
    ::testing::Values(ProgramFolderCase{"UsersOwn", hardeningtest::kOwner, 0777, true, 0755, nullptr},
                      ProgramFolderCase{"RootsOpenFolder", 0, 0777, false, 0777,
                                        "la pueden modificar otros usuarios (permisos 0777)"},
                      ProgramFolderCase{"AnotherUsersFolder", hardeningtest::kStranger, 0775, false, 0775,
                                        "pertenece al usuario 65533"}),
    [](const ::testing::TestParamInfo<ProgramFolderCase>& info) { return std::string(info.param.label); });

// Reads the shipped file by its full path through LeerIni, so no program folder has to be set. A
// key that is there but empty fails too.
TEST(SampleSettings, ShipOwnerOnlyWithEveryKey) {
  const std::string sample = std::string(VELMORA_APP_DIR) + "/Dorvale.ini";
  EXPECT_EQ(testsupport::ModeOf(sample), 0600);
  for (const char* key : {"IdUsuario", "ClaveUsuario", "idFarmacia", "idFarmaceutico", "ProvinciaFarmacia"})
    EXPECT_FALSE(LeerIni(QString::fromStdString(sample), "Datos", key).isEmpty()) << key;
}

struct CodeCase {
  const char* label;
  const char* code;
  const char* name;  // nullptr: error 13
};

class CodeToNameTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeToNameTest, LastDigitGivesTheName) {
  const CodeCase& c = GetParam();
  // The error rows end here, since a null name would turn into an empty QString below. FAIL
  // returns from the test and does not throw, so the catch does not swallow it.
  if (!c.name) {
    try {
      ObtenerNombreProducto(QString::fromUtf8(c.code));
      FAIL() << "no error";
    } catch (const platform::Error& error) {
      EXPECT_EQ(error.Number, 13);
    }
    return;
  }
  EXPECT_EQ(ObtenerNombreProducto(QString::fromUtf8(c.code)), QString::fromUtf8(c.name));
}

// Only the last character counts: 0012345 ends in 5 and gives Amoxicilina, 987800 ends in 0 and
// gives Clamoxil. It is not trimmed first, so "12345 " is an error although a 5 stands before the
// blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodeToNameTest,
    ::testing::Values(CodeCase{"LeadingZeros", "0012345", "Amoxicilina"}, CodeCase{"TriptizolCode", "987800", "Clamoxil"},
                      CodeCase{"One", "650671", "Diazepan"}, CodeCase{"Six", "6", "Aspirina"},
                      CodeCase{"Nine", "685089", "Kurgan"}, CodeCase{"EndsInLetter", "12345A", nullptr},
                      CodeCase{"EndsInBlank", "12345 ", nullptr}, CodeCase{"Empty", "", nullptr}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.label); });

struct NameCase {
  const char* label;
  const char* name;
  const char* code;
};

class NameToCodeTest : public ::testing::TestWithParam<NameCase> {};

// Unlike the way from code to name, this one reports no error: an unknown name quietly gets
// 650671, the code of Diazepan.
TEST_P(NameToCodeTest, ExactNameGivesItsCodeElseTheDefault) {
  EXPECT_EQ(ObtenerCodigoProducto(QString::fromUtf8(GetParam().name)), QString::fromUtf8(GetParam().code));
}

// The two directions are not inverses. Aspirina gives 650671, whose last digit 1 leads back to
// Diazepan, and so does 685081, the code given for Kurgan. Names are compared exactly, so another
// case or a trailing blank ends at the default.
INSTANTIATE_TEST_SUITE_P(
    Cases, NameToCodeTest,
    ::testing::Values(NameCase{"Diazepan", "Diazepan", "650671"}, NameCase{"Clamoxil", "Clamoxil", "493270"},
                      NameCase{"AspirinaTakesTheDefault", "Aspirina", "650671"},
                      NameCase{"LowerCaseIsAnotherName", "clamoxil", "650671"},
                      NameCase{"NoExistente", "No existente", "123456"}, NameCase{"NoVale", "NoVale", "919191"},
                      NameCase{"Kurgan", "Kurgan", "685081"}, NameCase{"Empty", "", "650671"},
                      NameCase{"TrailingBlankCounts", "Serc ", "650671"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace dorvale::testing
