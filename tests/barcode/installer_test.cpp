// Installing the barcode font into temporary XDG folders, found afterwards by fontconfig.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "barcode_support.h"
#include "pdf/barcode/barcode_font.h"
#include "pdf/barcode/font_installer.h"
#include "tests/support/error_of.h"

namespace barcode {
namespace {

namespace fs = std::filesystem;
using testsupport::ErrorOf;

// Sets an environment variable, or removes it when the value is null, and puts the former state
// back at the end of the scope. Guards on the same name may be nested, since locals are destroyed
// in reverse order. Only the pointer to the name is kept, so the name has to outlive the guard.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before the change, because setenv may invalidate what getenv
    // returned. An empty optional means the variable was not set, which differs from being set to
    // an empty text.
    if (const char* old = std::getenv(name)) old_ = old;
    value ? setenv(name, value, 1) : unsetenv(name);
  }
  ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// A file that cannot be opened reads as empty, so a missing installed font fails the comparison
// with FontBytes.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces what the file held. The folder has to exist already, as ofstream does not create it.
void WriteFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FontBytes() {
  auto f = BarcodeFontFile();
  // The length is passed along, since font data contains zero bytes that would otherwise end the
  // string.
  return {reinterpret_cast<const char*>(f.data()), f.size()};
}

// A user whose data, cache and home folders are temporary.
class InstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/velmora-font-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "src");
    WriteFile(root_ / "src" / "pdffont.ttf", FontBytes());
    // The guards are optionals because the folder name is known only now. The data, cache and home
    // folders are named but not created, so a test can put something else in their place first.
    // setenv copies the text, so the temporary strings may go.
    data_.emplace("XDG_DATA_HOME", (root_ / "data").c_str());
    cache_.emplace("XDG_CACHE_HOME", (root_ / "cache").c_str());
    home_.emplace("HOME", (root_ / "home").c_str());
  }
  void TearDown() override {
    // With an error code, remove_all does not throw out of the clean-up. The variables are
    // restored later, when the fixture's members are destroyed.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }

  // A user-level environment for programs started by the test.
  std::vector<std::string> UserEnv() const {
    // The configuration folder is redirected too, so that a started program does not read the
    // fontconfig settings of the account running the tests.
    return {"XDG_DATA_HOME=" + (root_ / "data").string(), "XDG_CACHE_HOME=" + (root_ / "cache").string(),
            "HOME=" + (root_ / "home").string(), "XDG_CONFIG_HOME=" + (root_ / "config").string()};
  }

  fs::path root_;
  std::optional<ScopedEnv> data_, cache_, home_;
};

TEST_F(InstallerTest, InstallsForThisProcessAndForOtherPrograms) {
  // Compared again after the installation, which has to leave the working folder of the process as
  // it was.
  const fs::path before = fs::current_path();
  tqInstalarFuente installer;
  EXPECT_EQ(installer.FontsFolder(), (root_ / "data" / "fonts").string());
  // Set and run by name, as the sheet's callers do.
  installer.Put("FicheroTTF", platform::Variant("  pdffont.ttf "));
  // The property is found although its name is written in lower case. The blanks around the value
  // are dropped and a final slash is added, as the getters below show.
  installer.Put("pathttf", platform::Variant(" " + (root_ / "src").string() + " "));
  EXPECT_EQ(installer.FicheroTTF(), "pdffont.ttf");
  EXPECT_EQ(installer.PathTTF(), (root_ / "src").string() + "/");
  installer.Call("Instalar");

  const fs::path installed = root_ / "data" / "fonts" / "pdffont.ttf";
  EXPECT_EQ(ReadFile(installed), FontBytes());
  EXPECT_EQ(fs::current_path(), before);

  // This process knows the font at once.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Code PDF417"));
  FcObjectSet* files = FcObjectSetBuild(FC_FILE, nullptr);
  // A null configuration means the current one of this process, so this sees the font only if the
  // installation registered it here and did not merely copy the file.
  FcFontSet* found = FcFontList(nullptr, pattern, files);
  std::set<std::string> paths;
  for (int i = 0; found && i < found->nfont; ++i) {
    FcChar8* file = nullptr;
    // The text belongs to the pattern, so it is copied into the set before the font set is
    // destroyed.
    if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
      paths.insert(reinterpret_cast<const char*>(file));
  }
  FcFontSetDestroy(found);
  FcObjectSetDestroy(files);
  FcPatternDestroy(pattern);
  EXPECT_TRUE(paths.count(installed.string()));

  // And so does any other program of the user.
  const std::string match = barcode_test::RunProgram({"fc-match", "-f", "%{file}", "CodePDF417"}, UserEnv());
  EXPECT_EQ(match, installed.string());
}

TEST_F(InstallerTest, ReplacesAFileOfTheSameName) {
  fs::create_directories(root_ / "data" / "fonts");
  // The old contents differ from the font in length and bytes, so a file left in place cannot pass
  // for the new one.
  WriteFile(root_ / "data" / "fonts" / "pdffont.ttf", "old");
  tqInstalarFuente installer;
  installer.SetFicheroTTF("pdffont.ttf");
  installer.SetPathTTF((root_ / "src/").string());
  EXPECT_EQ(installer.PathTTF(), (root_ / "src/").string()) << "a final slash is kept, not doubled";
  installer.Instalar();
  EXPECT_EQ(ReadFile(root_ / "data" / "fonts" / "pdffont.ttf"), FontBytes());
  for (const auto& entry : fs::directory_iterator(root_ / "data" / "fonts"))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".velmora-")) << "no temporary left";
}

// fontconfig writes its cache files as the umask leaves them (0666 under
// umask 000): the user's cache folders are made owner-only before it does.
TEST_F(InstallerTest, CacheFoldersMadeUnderAnOpenUmaskAreTheUsersAlone) {
  // fontconfig reads its cache folders once per configuration: this test's.
  ASSERT_TRUE(FcInitReinitialize());
  tqInstalarFuente installer;
  installer.SetFicheroTTF("pdffont.ttf");
  installer.SetPathTTF((root_ / "src").string());
  // With no mask, the modes seen below are the ones the code asked for; a strict umask could
  // produce 0700 by itself. The setting belongs to the whole process, so it is put back straight
  // after the call.
  const mode_t previous = ::umask(0);
  installer.Instalar();
  ::umask(previous);
  for (const fs::path& folder : {root_ / "cache", root_ / "cache" / "fontconfig"}) {
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0) << folder;
    // The mask drops the file type and keeps the permission, set-id and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(InstallerTest, FontsFolderFromHomeWhenXdgDataHomeIsNotAbsolute) {
  // The XDG rules have relative paths ignored, so this counts as not set. The second guard below
  // covers the unset case, and both unwind to the fixture's value.
  ScopedEnv relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(UserFontsFolder(), (root_ / "home" / ".local/share/fonts").string());
  ScopedEnv unset("XDG_DATA_HOME", nullptr);
  EXPECT_EQ(UserFontsFolder(), (root_ / "home" / ".local/share/fonts").string());
}

// Without HOME the password database gives the home, so only an account it
// does not know has no fonts folder.
TEST_F(InstallerTest, NoFontsFolderIsErrorOne) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to take on an account without a passwd entry";
  // With a relative data folder and no HOME, the password database is the only source left for the
  // home folder.
  ScopedEnv relative("XDG_DATA_HOME", "relative");
  ScopedEnv home("HOME", nullptr);
  // Giving up root cannot be undone in the same process, so a child does it and reports through
  // its exit code.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kUnknown = 54321;
    // The group changes first, because after the user id is given up the process may no longer
    // change its group.
    if (::setresgid(kUnknown, kUnknown, kUnknown) != 0 || ::setresuid(kUnknown, kUnknown, kUnknown) != 0) ::_exit(10);
    std::string text;
    // Creating the object is enough to raise the error; nothing is set or installed. The child
    // leaves with _exit, so it does not run TearDown on the parent's folder or go on with the
    // remaining tests.
    if (ErrorOf([] { tqInstalarFuente installer; }, &text) != platform::kAutomationErrorBase + 1) ::_exit(11);
    ::_exit(text == "No se ha podido determinar el directorio de fuentes del sistema." ? 0 : 12);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status to read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 set-uid, 11 number, 12 text";
}

TEST_F(InstallerTest, MissingSettingsAndFilesAreReported) {
  std::string text;
  {
    // Each block uses a new object, so no setting carries over from the case before.
    tqInstalarFuente installer;
    installer.SetPathTTF((root_ / "src").string());
    EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }, &text), platform::kAutomationErrorBase + 3);
    EXPECT_EQ(text, "No se ha introducido el nombre del fichero que contiene la fuente.");
  }
  {
    tqInstalarFuente installer;
    installer.SetFicheroTTF("pdffont.ttf");
    EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }, &text), platform::kAutomationErrorBase + 4);
    EXPECT_EQ(text, "No se ha introducido el path del fichero que contiene la fuente.");
    // A path of blanks counts as missing, since the value is trimmed.
    installer.SetPathTTF("   ");
    EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }), platform::kAutomationErrorBase + 4);
  }
  {
    tqInstalarFuente installer;
    installer.SetFicheroTTF("missing.ttf");
    installer.SetPathTTF((root_ / "src").string());
    EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }, &text), platform::kAutomationErrorBase + 5);
    EXPECT_EQ(text, "No se ha podido encontrar el fichero " + (root_ / "src").string() + "/missing.ttf.");
    EXPECT_FALSE(fs::exists(root_ / "data" / "fonts" / "missing.ttf"));
  }
}

TEST_F(InstallerTest, AFileThatIsNoFontIsErrorSix) {
  WriteFile(root_ / "src" / "broken.ttf", "this is not a font");
  tqInstalarFuente installer;
  installer.SetFicheroTTF("broken.ttf");
  installer.SetPathTTF((root_ / "src").string());
  // The working folder has to be unchanged on the failing way out as well.
  const fs::path before = fs::current_path();
  std::string text;
  EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }, &text), platform::kAutomationErrorBase + 6);
  EXPECT_EQ(text, "Error ejecutando AddFontResource.");
  EXPECT_EQ(fs::current_path(), before);
}

TEST_F(InstallerTest, CopyErrorsReachTheCaller) {
  // The data folder is a file: the fonts folder cannot be made.
  WriteFile(root_ / "data", "a file");
  tqInstalarFuente installer;
  installer.SetFicheroTTF("pdffont.ttf");
  installer.SetPathTTF((root_ / "src").string());
  // The file error arrives with its own number, not as one of the installer's own, which start at
  // kAutomationErrorBase.
  EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }), platform::err::kPathNotFound);
}

TEST_F(InstallerTest, AFileNameCannotLeaveTheFontsFolder) {
  fs::create_directories(root_ / "src" / "sub");
  // The file really exists below the source folder, so the refusal comes from the slash in the
  // name and not from a file that is missing.
  WriteFile(root_ / "src" / "sub" / "pdffont.ttf", FontBytes());
  tqInstalarFuente installer;
  installer.SetFicheroTTF("sub/pdffont.ttf");
  installer.SetPathTTF((root_ / "src").string());
  EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }), 52);
  // This name holds no slash, so a check for separators alone would let it through.
  installer.SetFicheroTTF("..");
  EXPECT_EQ(ErrorOf([&] { installer.Instalar(); }), 52);
}

}  // namespace
}  // namespace barcode
