// Card text: the number cut out of a certificate subject, the names read
// from a certificate file, and the checks on card text.
#include <ostream>

#include <gtest/gtest.h>

#include "card_peers.h"
#include "error_of.h"
#include "initiator/card_text.h"
#include "initiator/cert_store.h"
#include "platform/text.h"

namespace cardtest {
namespace {

struct SubjectCase {
  const char* name;
  std::string subject, grupo, identificador;
  std::vector<std::string> tis;
  std::int32_t error;
};
void PrintTo(const SubjectCase& c, std::ostream* out) { *out << c.name; }


class TisFromSubject : public ::testing::TestWithParam<SubjectCase> {};

TEST_P(TisFromSubject, FollowsTheConfiguredLayout) {
  const SubjectCase& c = GetParam();
  std::vector<std::string> tis;
  EXPECT_EQ(testsupport::ErrorOf([&] { tis = initiator::ExtractTis(c.subject, c.grupo, c.identificador); }),
            c.error);
  if (c.error == 0) {
    EXPECT_EQ(tis, c.tis);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Subjects, TisFromSubject,
    ::testing::Values(
        SubjectCase{"MarkerRightAfterTheDash", "CN=HOLDER NAME -TIS 0012345, O=Salud, C=ES", "CN", "TIS", {"0012345"}, 0},
        SubjectCase{"BlankAfterTheDash", "CN=HOLDER NAME - TIS 0012345, O=Salud, C=ES", "CN", "TIS", {"0012345"}, 0},
        SubjectCase{"FirstMatchingPieceOfAPart", "CN=A -TIS 1 -TIS 2", "CN", "TIS", {"1"}, 0},
        SubjectCase{"EveryMatchingPart", "CN=A -TIS 1, OU=x, CN=B -TIS 2", "CN", "TIS", {"1", "2"}, 0},
        SubjectCase{"LetterCaseCounts", "CN=HOLDER -tis 1", "CN", "TIS", {}, 0},
        SubjectCase{"OtherGroup", "CN=HOLDER, OU=Tarjeta -NUM 42", "OU", "NUM", {"42"}, 0},
        SubjectCase{"PartWithoutEquals", "CN=A -TIS 1, CNX", "CN", "TIS", {}, 9},
        SubjectCase{"MarkerWithoutNumber", "CN=HOLDER -TIS", "CN", "TIS", {}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CertificateNames, AreWrittenAsTheStoreWritesThem) {
  CertificateMaker maker;
  const std::string file = maker.Make(
      "/C=ES/ST=Madrid/O=Servicio de Salud/OU=Tarjeta, sanitaria/CN=JOSÉ NÚÑEZ - TIS 0012345/emailAddress=j@x.es",
      "Velmora CA");
  const std::vector<initiator::StoredCertificate> read = initiator::ReadCertificateFile(file);
  ASSERT_EQ(read.size(), 1u);
  const initiator::StoredCertificate& certificate = read[0];
  EXPECT_EQ(certificate.subjectName,
            "E=j@x.es, CN=JOSÉ NÚÑEZ - TIS 0012345, OU=\"Tarjeta, sanitaria\", O=Servicio de Salud, S=Madrid, C=ES");
  EXPECT_EQ(certificate.subjectSimpleName, "JOSÉ NÚÑEZ - TIS 0012345");
  EXPECT_EQ(certificate.issuerSimpleName, "Velmora CA");
  EXPECT_EQ(certificate.file, file);

  testsupport::TempFolder folder;
  testsupport::WriteFile(folder / "x.pem", "-----BEGIN CERTIFICATE-----\nnot one\n-----END CERTIFICATE-----\n");
  EXPECT_TRUE(initiator::ReadCertificateFile(folder / "x.pem").empty());
  EXPECT_TRUE(initiator::ReadCertificateFile(folder / "missing.pem").empty());
}

// A PEM file holding the card's certificate after its authority's, with a
// key block between them: every certificate is read, in the file's order.
TEST(CertificateNames, EveryCertificateOfAPemFileIsRead) {
  CertificateMaker maker;
  testsupport::TempFolder folder;
  const std::string chain = testsupport::ReadFile(maker.Make("/CN=Velmora Tarjeta CA", "Velmora Raiz")) +
                            "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n" +
                            testsupport::ReadFile(maker.Make("/CN=HOLDER -TIS 0012345", "Velmora Tarjeta CA"));
  testsupport::WriteFile(folder / "chain.pem", chain);
  const std::vector<initiator::StoredCertificate> read = initiator::ReadCertificateFile(folder / "chain.pem");
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].subjectSimpleName, "Velmora Tarjeta CA");
  EXPECT_EQ(read[1].subjectSimpleName, "HOLDER -TIS 0012345");
  EXPECT_EQ(read[1].file, folder / "chain.pem");
  EXPECT_NE(read[0].der, read[1].der);
}

TEST(CardText, ControlCharactersAndMalformedTextAreRefused) {
  EXPECT_FALSE(initiator::HasControlCharacter("JOSÉ NÚÑEZ 0012345"));
  for (const char* bad : {"A\tB", "A\nB", "A\x7F", "A\xC2\x85", "\xFF", "\xC3", "\xC0\x80", "\xED\xA0\x80"})
    EXPECT_TRUE(initiator::HasControlCharacter(bad)) << "byte text of length " << std::string(bad).size();
  EXPECT_EQ(initiator::BytesToText("A\x80\xD1"), "A€Ñ");
  EXPECT_TRUE(initiator::HasControlCharacter(initiator::BytesToText("\x81")));
  EXPECT_EQ(platform::text::FoldCase("ÁREA ÑU Ü×Z"), "área ñu ü×z");
}

TEST(CardText, BooleanSettings) {
  EXPECT_TRUE(initiator::BooleanFromText("True"));
  EXPECT_TRUE(initiator::BooleanFromText(" true "));
  EXPECT_TRUE(initiator::BooleanFromText("-1"));
  EXPECT_FALSE(initiator::BooleanFromText("FALSE"));
  EXPECT_FALSE(initiator::BooleanFromText("0"));
  EXPECT_EQ(testsupport::ErrorOf([] { initiator::BooleanFromText(""); }), 13);
  EXPECT_EQ(testsupport::ErrorOf([] { initiator::BooleanFromText("Si"); }), 13);
}

}  // namespace
}  // namespace cardtest
