// The wait for the card's certificate in the user's store, with real
// certificates made by openssl. A certificate "arrives" from the message
// pump, which the wait runs on the caller's thread.
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include <ostream>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "initiator/cert_store.h"
#include "platform/hooks.h"

namespace cardtest {
namespace {

namespace fs = std::filesystem;

const std::string kHolder = "HOLDER NAME -TIS 0012345";
const std::string kCardSubject = "/C=ES/O=Servicio de Salud/CN=" + kHolder;
const std::string kIssuer = "Velmora Tarjeta CA";

// Installs `pump` as the thread's message pump for the life of the object.
class PumpScope {
 public:
  explicit PumpScope(std::function<void()> pump) : previous_(platform::SetMessagePump(std::move(pump))) {}
  ~PumpScope() { platform::SetMessagePump(std::move(previous_)); }

 private:
  platform::MessagePump previous_;
};

class CertificateWait : public CardFolder {
 protected:
  void SetWait(int seconds) {
    keys_["InsercionTarjetaTimeOut"] = std::to_string(seconds);
    SetKeys(keys_);
  }
  // A pump that drops `first` as "a.pem" on its first pass and `later` as
  // "b.pem" right after the look that took the first.
  std::function<void()> AroundTheFirstLook(std::string first, std::string later, bool& droppedLater) {
    return [this, first, later, &droppedLater, droppedFirst = false]() mutable {
      if (!droppedFirst) {
        Drop(first, "a.pem");
        droppedFirst = true;
      } else if (!droppedLater && !fs::exists(StoreFile("a.pem"))) {
        Drop(later, "b.pem");
        droppedLater = true;
      }
    };
  }
  void ExpectTimedOut(const Read& read) {
    EXPECT_FALSE(read.result);
    EXPECT_EQ(read.error->Number(), 32018);
    EXPECT_EQ(read.error->Description(), "Se ha excedido el tiempo máximo de espera para leer los datos de la tarjeta");
    EXPECT_EQ(read.error->Source(), "GetCardData");
    EXPECT_EQ(read.argument->TIS(), "");
    EXPECT_EQ(read.argument->Lector(), "");
  }
};

struct Arrival {
  const char* name;
  bool quitarCeros;
  bool der;
  const char* tis;
};
void PrintTo(const Arrival& c, std::ostream* out) { *out << c.name; }


class CertificateArrives : public CertificateWait, public ::testing::WithParamInterface<Arrival> {};

TEST_P(CertificateArrives, DuringTheWaitAndIsTakenAndRemoved) {
  keys_["QuitarCeros"] = GetParam().quitarCeros ? "True" : "False";
  SetKeys(keys_);
  const std::string certificate = maker_.Make(kCardSubject, kIssuer, GetParam().der);
  int passes = 0;
  PumpScope pump([&] {
    if (++passes == 3) Drop(certificate, "card.crt");
  });
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), GetParam().tis);
  EXPECT_EQ(read.argument->TitularTarjeta(), kHolder);
  EXPECT_EQ(read.argument->Lector(), "C");
  EXPECT_EQ(read.error->Number(), 0);
  EXPECT_EQ(read.error->Description(), "");
  EXPECT_FALSE(fs::exists(StoreFile("card.crt")));
}

INSTANTIATE_TEST_SUITE_P(Forms, CertificateArrives,
                         ::testing::Values(Arrival{"Pem", false, false, "0012345"},
                                           Arrival{"PemQuitarCeros", true, false, "12345"},
                                           Arrival{"Der", false, true, "0012345"},
                                           Arrival{"DerQuitarCeros", true, true, "12345"}),
                         [](const auto& info) { return std::string(info.param.name); });

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

TEST_F(CertificateWait, TimesOutWith32018RunningThePumpAndSleeping) {
  // A store folder that does not exist yet is made, for its owner only.
  keys_["AlmacenCertificados"] = folder_ / "made/My";
  SetWait(3);  // 2.5 s: the elapsed seconds are rounded
  int passes = 0;
  PumpScope pump([&] { ++passes; });
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = CpuSeconds();
  const Read read = ReadCard();
  const double cpu = CpuSeconds() - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ExpectTimedOut(read);
  EXPECT_GE(wall, 2.4);
  // The pump runs every few milliseconds; the wait sleeps in between.
  EXPECT_GE(passes, 100) << "over " << wall << " s";
  EXPECT_LT(cpu, 0.1 * wall) << cpu << " s of processor time over " << wall << " s";
  EXPECT_EQ(testsupport::ModeOf(folder_ / "made"), 0700u);
  EXPECT_EQ(testsupport::ModeOf(folder_ / "made/My"), 0700u);
}

// The time-out seen from above, without a timed assertion: once a pass of
// the pump has ended past the rounded time-out, counted from the first pass
// (which comes after the wait's start), the wait's next clock reading is past
// it too, so at most one more pass may follow.
TEST_F(CertificateWait, StopsOnThePassAfterTheTimeOutIsReached) {
  SetWait(3);  // rounded: 2.5 s and a little
  using Clock = std::chrono::steady_clock;
  std::optional<Clock::time_point> first;
  int passesAfterTheTimeOut = 0;
  bool timedOut = false;
  PumpScope pump([&] {
    if (!first) first = Clock::now();
    if (timedOut) ++passesAfterTheTimeOut;
    timedOut = timedOut || Clock::now() - *first > std::chrono::milliseconds(2501);
  });
  ExpectTimedOut(ReadCard());
  EXPECT_TRUE(timedOut);
  EXPECT_LE(passesAfterTheTimeOut, 1);
}

TEST_F(CertificateWait, AWaitOfZeroFailsAtOnceWithoutLookingIntoTheStore) {
  keys_["AlmacenCertificados"] = folder_ / "never";
  SetWait(0);
  ExpectTimedOut(ReadCard());
  EXPECT_FALSE(fs::exists(folder_ / "never"));
}

struct IssuerCase {
  const char* name;
  std::string issuer, key, key4;
  bool taken;
};
void PrintTo(const IssuerCase& c, std::ostream* out) { *out << c.name; }


class IssuerMatch : public CertificateWait, public ::testing::WithParamInterface<IssuerCase> {};

TEST_P(IssuerMatch, DecidesWhichCertificatesAreCards) {
  keys_["CertIssuerSimpleName"] = GetParam().key;
  keys_["CertIssuerSimpleName4"] = GetParam().key4;
  SetWait(2);  // at least one look
  Drop(maker_.Make(kCardSubject, GetParam().issuer), "card.pem");
  const Read read = ReadCard();
  if (GetParam().taken) {
    EXPECT_TRUE(read.result);
    EXPECT_EQ(read.argument->TIS(), "0012345");
    EXPECT_FALSE(fs::exists(StoreFile("card.pem")));
  } else {
    ExpectTimedOut(read);
    EXPECT_TRUE(fs::exists(StoreFile("card.pem")));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Issuers, IssuerMatch,
    ::testing::Values(IssuerCase{"FirstKey", "Velmora Tarjeta CA", "velmora", "", true},
                      IssuerCase{"OtherIssuer", "Other CA", "velmora", "", false},
                      IssuerCase{"KeyWithCapitalsNeverMatches", "Velmora Tarjeta CA", "Velmora", "", false},
                      IssuerCase{"SecondKey", "Segunda Autoridad", "velmora", "segunda", true},
                      IssuerCase{"BothKeysEmpty", "Velmora Tarjeta CA", "", "", false},
                      IssuerCase{"AccentedIssuerInLowerCase", "ÁREA DE SALUD", "área", "", true},
                      IssuerCase{"LatinExtendedIssuerInLowerCase", "ŁÓDŹ KARTA ZDROWIA", "łódź", "", true},
                      IssuerCase{"GreekIssuerInLowerCase", "ΚΑΡΤΑ ΥΓΕΙΑΣ", "υγεια", "", true},
                      IssuerCase{"LatinExtendedKeyWithCapitals", "ŁÓDŹ KARTA ZDROWIA", "Łódź", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateWait, SecondLookTakesACardOfTheFirstIssuerThatArrivedMeanwhile) {
  const std::string first = maker_.Make(kCardSubject, kIssuer);
  const std::string second = maker_.Make("/C=ES/CN=OTHER HOLDER -TIS 0099999", kIssuer);
  bool droppedSecond = false;
  PumpScope pump(AroundTheFirstLook(first, second, droppedSecond));
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "0099999");
  EXPECT_EQ(read.argument->TitularTarjeta(), "OTHER HOLDER -TIS 0099999");
  EXPECT_TRUE(fs::exists(StoreFile("b.pem")));  // the second look removes nothing
}

// The second look heeds the first issuer key only: a card of the second
// key's issuer that arrives after the first look is not taken.
struct SecondLookCase {
  const char* name;
  std::string laterIssuer;
  std::string tis;  // what the read gives
};
void PrintTo(const SecondLookCase& c, std::ostream* out) { *out << c.name; }

class SecondLookKey : public CertificateWait, public ::testing::WithParamInterface<SecondLookCase> {};

TEST_P(SecondLookKey, IsTheFirstKeyAlone) {
  keys_["CertIssuerSimpleName"] = "velmora";
  keys_["CertIssuerSimpleName4"] = "segunda";
  SetKeys(keys_);
  const std::string first = maker_.Make(kCardSubject, "Segunda Autoridad");  // taken by the second key
  const std::string later = maker_.Make("/C=ES/CN=LATER HOLDER -TIS 0099999", GetParam().laterIssuer);
  bool droppedLater = false;
  PumpScope pump(AroundTheFirstLook(first, later, droppedLater));
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_TRUE(droppedLater);
  EXPECT_EQ(read.argument->TIS(), GetParam().tis);
  EXPECT_TRUE(fs::exists(StoreFile("b.pem")));
}

INSTANTIATE_TEST_SUITE_P(Keys, SecondLookKey,
                         ::testing::Values(SecondLookCase{"FirstKeysIssuerTaken", "Velmora Tarjeta CA", "0099999"},
                                           SecondLookCase{"SecondKeysIssuerIgnored", "Segunda Autoridad", "0012345"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateWait, TheLastCertificateThatYieldsANumberWins) {
  Drop(maker_.Make(kCardSubject, kIssuer), "1.pem");
  Drop(maker_.Make("/CN=LATER HOLDER -TIS 0077777", kIssuer), "2.pem");
  testsupport::WriteFile(StoreFile("0.txt"), "not a certificate");
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "0077777");
  EXPECT_EQ(read.argument->TitularTarjeta(), "LATER HOLDER -TIS 0077777");
  EXPECT_FALSE(fs::exists(StoreFile("1.pem")));
  EXPECT_FALSE(fs::exists(StoreFile("2.pem")));
  EXPECT_TRUE(fs::exists(StoreFile("0.txt")));
}

// A card's certificate stored after its authority's in one PEM file: the card
// is found and taken out of the file, the authority's certificate stays.
TEST_F(CertificateWait, ACardAfterItsAuthorityInOneFileIsTakenAndTheAuthorityKept) {
  const std::string authority = testsupport::ReadFile(maker_.Make("/CN=Autoridad Regional", kIssuer));
  const std::string card = testsupport::ReadFile(maker_.Make(kCardSubject, kIssuer));
  testsupport::WriteFile(StoreFile("chain.pem"), authority + card);
  const Read read = ReadCard();
  EXPECT_TRUE(read.result);
  EXPECT_EQ(read.argument->TIS(), "0012345");
  const std::vector<initiator::StoredCertificate> left = initiator::ReadCertificateFile(StoreFile("chain.pem"));
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].subjectSimpleName, "Autoridad Regional");
  EXPECT_EQ(testsupport::ModeOf(StoreFile("chain.pem")), 0600u);
}

// Subjects the settings cannot read, or that hold text that is not plain.
struct SubjectCase {
  const char* name;
  std::string subject;
  bool quitarCeros;
  std::int32_t error;  // 0: not taken, the wait times out
};
void PrintTo(const SubjectCase& c, std::ostream* out) { *out << c.name; }


class UnreadableSubject : public CertificateWait, public ::testing::WithParamInterface<SubjectCase> {};

TEST_P(UnreadableSubject, FailsTheReadOrIsNotTaken) {
  keys_["QuitarCeros"] = GetParam().quitarCeros ? "True" : "False";
  SetWait(2);
  Drop(maker_.Make(GetParam().subject, kIssuer), "card.pem");
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), GetParam().error == 0 ? 32018 : GetParam().error);
  // The platform's errors name the module, in the item as in the thread's list.
  EXPECT_EQ(read.error->Source(), GetParam().error == 0 ? "GetCardData" : "Initiator");
  EXPECT_EQ(read.error->Source(), LastListedSource());
  EXPECT_EQ(read.argument->TIS(), "");
  EXPECT_TRUE(fs::exists(StoreFile("card.pem")));
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, UnreadableSubject,
    ::testing::Values(SubjectCase{"NoNumberAfterTheMarker", "/CN=HOLDER NAME -TIS", false, 9},
                      SubjectCase{"LettersWithQuitarCeros", "/CN=HOLDER -TIS 00A12", true, 13},
                      SubjectCase{"TooLargeWithQuitarCeros", "/CN=HOLDER -TIS 99999999999", true, 6},
                      SubjectCase{"NoMarker", "/CN=HOLDER NAME 0012345", false, 0},
                      SubjectCase{"ControlCharacterInTheName", "/CN=HOLDER\tNAME -TIS 0012345", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CertificateWait, AMissingNumberSettingIsATypeMismatch) {
  keys_.erase("IntervaloComprobacion");
  SetKeys(keys_);
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_EQ(read.error->Number(), 13);
  EXPECT_EQ(read.error->Source(), "Initiator");
  EXPECT_EQ(read.error->Source(), LastListedSource());
}

TEST_F(CertificateWait, AStoreThatCannotBeOpenedFailsTheRead) {
  testsupport::WriteFile(folder_ / "plain-file", "");
  keys_["AlmacenCertificados"] = folder_ / "plain-file";
  SetKeys(keys_);
  const Read read = ReadCard();
  EXPECT_FALSE(read.result);
  EXPECT_NE(read.error->Number(), 0);
  EXPECT_NE(read.error->Number(), 32018);
  EXPECT_EQ(read.error->Source(), "CertificateStore.Open");
}

}  // namespace
}  // namespace cardtest
