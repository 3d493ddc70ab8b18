// Who owns the certificate store and its files: the store carries the
// patient's identity, so what is found open to others is tightened, and what
// another user owns is never read nor deleted. Run as root (the suite's
// user) and, in a child, as an ordinary user, since root bypasses the modes.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <ostream>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "module_logs.h"
#include "platform/module.h"

namespace cardtest {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;
const std::string kIssuer = "Velmora Tarjeta CA";

class StoreOwner : public CardFolder {
 protected:
  StoreOwner() {
    keys_["InsercionTarjetaTimeOut"] = "2";  // one look into the store
    SetKeys(keys_);
  }
  std::string Card(const std::string& tis) { return maker_.Make("/C=ES/CN=HOLDER -TIS " + tis, kIssuer); }
  std::string Log() const { return testsupport::ReadFile(folder_ / "Interface.log"); }
  static void RequireRoot() {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a file to another user";
  }

  testsupport::ModuleLogs logs_{folder_};
};

TEST_F(StoreOwner, AStoreFolderAndCertificateOpenToOthersAreTightenedAndSaidSo) {
  ::chmod(Store().c_str(), 0777);
  Drop(Card("0012345"), "open.pem");
  testsupport::WriteFile(StoreFile("other.txt"), "not a certificate");  // stays
  ::chmod(StoreFile("open.pem").c_str(), 0666);
  ::chmod(StoreFile("other.txt").c_str(), 0646);
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(testsupport::ModeOf(Store()), 0700u);
  EXPECT_EQ(testsupport::ModeOf(StoreFile("other.txt")), 0600u);
  const std::string log = Log();
  EXPECT_NE(log.find("restringidos al propietario: " + Store() + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("restringidos al propietario: " + StoreFile("open.pem")), std::string::npos) << log;
}

TEST_F(StoreOwner, AStoreFolderTheReadMakesIsOwnerOnlyWhateverTheUmask) {
  keys_["AlmacenCertificados"] = folder_ / "made/here/My";
  SetKeys(keys_);
  const mode_t previous = ::umask(0);
  const Read read = ReadCard();
  ::umask(previous);
  EXPECT_EQ(read.error->Number(), 32018);
  for (const char* folder : {"made", "made/here", "made/here/My"})
    EXPECT_EQ(testsupport::ModeOf(folder_ / folder), 0700u) << folder;
}

struct Planted {
  const char* name;
  bool byLink;  // a link to a certificate elsewhere, else a file another user owns
};
void PrintTo(const Planted& c, std::ostream* out) { *out << c.name; }

class PlantedCertificate : public StoreOwner, public ::testing::WithParamInterface<Planted> {};

TEST_P(PlantedCertificate, IsNeitherReadNorDeleted) {
  const std::string planted = StoreFile("forged.pem");
  if (GetParam().byLink) {
    fs::create_symlink(Card("6666666666666666"), planted);
  } else {
    RequireRoot();
    Drop(Card("6666666666666666"), "forged.pem");
    ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
    ::chmod(planted.c_str(), 0666);
  }
  const Read read = ReadCard();
  EXPECT_EQ(read.error->Number(), 32018);
  EXPECT_EQ(read.argument->TIS(), "");
  EXPECT_TRUE(fs::is_symlink(planted) || fs::exists(planted));
  if (!GetParam().byLink) {
    EXPECT_EQ(testsupport::ModeOf(planted), 0666u);  // not ours to change
  }
  EXPECT_NE(Log().find(planted + " no es un archivo normal del usuario: no se lee ni se borra"), std::string::npos)
      << Log();
}

INSTANTIATE_TEST_SUITE_P(Plants, PlantedCertificate,
                         ::testing::Values(Planted{"OtherUsersFile", false}, Planted{"SymbolicLink", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreOwner, AStoreFolderOfAnotherUserFailsTheReadWith70) {
  RequireRoot();
  Drop(Card("6666666666666666"), "forged.pem");
  ASSERT_EQ(::chown(Store().c_str(), kOtherUser, kOtherUser), 0);
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), 70);
  EXPECT_EQ(read.error->Source(), "CertificateStore.Open");
  EXPECT_NE(read.error->Description().find(Store()), std::string::npos) << read.error->Description();
  EXPECT_TRUE(fs::exists(StoreFile("forged.pem")));
}

TEST_F(StoreOwner, AFileOverOneMebibyteIsPassedOverWithALogLine) {
  std::string big = testsupport::ReadFile(Card("0012345"));
  big.resize((1 << 20) + 1, '\n');
  testsupport::WriteFile(StoreFile("big.pem"), big);
  const Read read = ReadCard();
  EXPECT_EQ(read.error->Number(), 32018);
  EXPECT_TRUE(fs::exists(StoreFile("big.pem")));
  EXPECT_NE(Log().find(StoreFile("big.pem") + " supera el tamaño máximo de 1048576 bytes"), std::string::npos)
      << Log();
}

// The same checks made by an ordinary user, for whom modes and owners count:
// a child that has become uid 65534 reads its own store, which holds one
// card of its own (left open) and one root planted.
TEST_F(StoreOwner, AsAnOrdinaryUserTheOwnCardIsTakenAndTheOtherLeft) {
  RequireRoot();
  const std::string home = folder_ / "user";
  const std::string store = home + "/store";
  fs::create_directories(store);
  ::chmod(folder_.Path().c_str(), 0711);
  Keys keys = keys_;
  keys["AlmacenCertificados"] = store;
  WriteIni(home, keys);
  fs::copy_file(Card("0012345"), store + "/mine.pem");
  fs::copy_file(Card("6666666666666666"), store + "/planted.pem");
  for (const std::string& path : {home, store, home + "/Interface.ini", store + "/mine.pem"})
    ASSERT_EQ(::chown(path.c_str(), kOtherUser, kOtherUser), 0);
  ::chmod(store.c_str(), 0777);
  ::chmod((store + "/mine.pem").c_str(), 0666);
  ::chmod((store + "/planted.pem").c_str(), 0644);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setresgid(kOtherUser, kOtherUser, kOtherUser) != 0 || ::setresuid(kOtherUser, kOtherUser, kOtherUser) != 0)
      ::_exit(10);
    platform::OverrideModuleFolder(home);
    common::objLog().SetFileName(home + "/Interface.log");
    const Read read = ReadCard();
    if (!read.result) ::_exit(11);
    if (read.argument->TIS() != "0012345") ::_exit(12);
    if (::access((store + "/planted.pem").c_str(), F_OK) != 0) ::_exit(13);
    if (::access((store + "/mine.pem").c_str(), F_OK) == 0) ::_exit(14);
    if (testsupport::ModeOf(store) != 0700) ::_exit(15);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10 set-uid, 11 read failed, 12 number, 13 planted gone, 14 own card left, "
                                       "15 store still open";
  const std::string log = testsupport::ReadFile(home + "/Interface.log");
  EXPECT_NE(log.find(store + "/planted.pem no es un archivo normal del usuario"), std::string::npos) << log;
  EXPECT_NE(log.find("restringidos al propietario: " + store + "\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace cardtest
