// The settings the query reads: the saved copy, the namespace text, the
// proxy and its time-out; and what reaches the log and the saved copy.
#include <gtest/gtest.h>

#include "platform/soap/client.h"
#include "query_fixture.h"
#include "tinyproxy_process.h"

namespace {

using querytest::ModeOf;
using querytest::Outcome;
using querytest::QueryApp;

// The text ends inside the patient's section, so a line appended to it, such as delay_ms in the
// time-out test, applies to this patient.
const char* kPatient = "[patient 1111]\nprescription = 20240001;20240301;650671;2;0;0\n";

// The copy is saved when the value reads as a number other than zero. Surrounding quotes and
// blanks do not matter, and 0.5 counts, so the value must not be cut to a whole number first.
// Text, an empty value and a missing key all mean no copy.
TEST(QuerySettings, GuardarPeticionSOAPDecidesTheSavedCopy) {
  const std::pair<std::optional<std::string>, bool> table[] = {
      {"\" 1 \"", true}, {" 1 ", true}, {"1", true},      {"-2", true},  {"0.5", true},
      {"0", false},      {"abc", false}, {"", false},     {std::nullopt, false},
  };
  for (const auto& [value, saved] : table) {
    SCOPED_TRACE(value.value_or("(missing)"));
    QueryApp q(kPatient);
    auto keys = q.Keys();
    keys["Initiator"]["GuardarPeticionSOAP"] = value;
    q.WriteIni(keys);
    // An older copy is put there first. It must survive untouched when saving is off and be
    // replaced when saving is on.
    testsupport::WriteFile(q.App() / "Initiator.xml", "stale");
    EXPECT_TRUE(q.Query("1111").valid);
    const std::string copy = q.Copy();
    if (!saved) {
      EXPECT_EQ(copy, "stale");
      continue;
    }
    EXPECT_NE(copy.find("<r58PeticionConsultaPNDPorTIS"), std::string::npos) << copy;
    EXPECT_NE(copy.find(">1111</TIS>"), std::string::npos) << copy;
    // The password element stays in the copy but is emptied. Both spellings of an empty element
    // are the same XML, so either is accepted.
    EXPECT_TRUE(copy.find("<passwd/>") != std::string::npos || copy.find("<passwd></passwd>") != std::string::npos)
        << copy;
    EXPECT_EQ(copy.find("s3cr3t"), std::string::npos);
    EXPECT_EQ(ModeOf(q.App() / "Initiator.xml"), 0600u);
  }
}

// The request is built before the connection sets the namespace text, so the first copy has a bare
// root and only the second shows the text. An empty EsquemaXML gives the built-in namespaces. The
// second row also expects a bare root at first, so the text must not carry over from the row
// before.
TEST(QuerySettings, TheNamespaceTextIsSetByTheFirstConnection) {
  const std::pair<const char*, const char*> table[] = {
      {"", "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""},
      {"xmlns:v=\"urn:velmora:v\"", "xmlns:v=\"urn:velmora:v\""},
  };
  for (const auto& [esquema, shown] : table) {
    SCOPED_TRACE(esquema);
    QueryApp q(kPatient);
    auto keys = q.Keys();
    keys["Configuracion"]["EsquemaXML"] = esquema;
    keys["Initiator"]["GuardarPeticionSOAP"] = "1";
    q.WriteIni(keys);
    // The first query of the thread builds its request before it connects.
    EXPECT_TRUE(q.Query("1111").valid);
    EXPECT_NE(q.Copy().find("<r58PeticionConsultaPNDPorTIS>"), std::string::npos) << q.Copy();
    EXPECT_TRUE(q.Query("1111").valid);
    EXPECT_NE(q.Copy().find(shown), std::string::npos) << q.Copy();
  }
}

// Uses two different passwords, the query's own and the proxy's, and looks for both in the log and
// in the copy. The proxy's log is checked first, because its password only matters if the query
// really went that way.
TEST(QuerySettings, NoPasswordInTheLogAndTheCopyAndBothOwnerOnly) {
  testsupport::TinyproxyProcess proxy;
  QueryApp q(kPatient);
  auto keys = q.Keys();
  keys["Proxy"] = {{"UtilizarProxy", "1"}, {"Servidor", "127.0.0.1"}, {"Puerto", std::to_string(proxy.Port())},
                   {"Usuario", "proxyuser"}, {"Password", "pr0xyPass"}, {"UsarProxy", "1"}, {"TimeOut", "30000"}};
  keys["Initiator"]["GuardarPeticionSOAP"] = "1";
  q.WriteIni(keys);
  Outcome out = q.Query("1111");
  EXPECT_TRUE(out.valid) << (out.errors.empty() ? "" : out.errors.back().description);
  EXPECT_NE(proxy.Log().find("Request"), std::string::npos) << "the query went through the proxy";

  const std::string log = q.Log();
  EXPECT_NE(log.find("Log recepción prescripciones  Initiator 2.2"), std::string::npos) << log;
  EXPECT_NE(log.find(">1111</TIS>"), std::string::npos) << log;
  for (const char* secret : {"s3cr3t", "pr0xyPass"}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ(q.Copy().find(secret), std::string::npos) << secret;
  }
  // The mask keeps the bits of group and others, so any access for them fails the check, while the
  // owner's bits are left open. The copy must be exactly 0600.
  EXPECT_EQ(ModeOf(q.App() / "Initiator.log") & 0077u, 0u);
  EXPECT_EQ(ModeOf(q.App() / "Initiator.xml"), 0600u);
  EXPECT_FALSE(std::filesystem::exists(q.App() / "Initiator.txt")) << "the trace log is never written";
}

TEST(QuerySettings, TheTimeOutCountsOnlyWithTheProxy) {
  testsupport::TinyproxyProcess proxy;
  struct Case {
    const char* name;
    const char* utilizar;
    const char* puerto;
    const char* delay;  // the service's: past the 300 ms of the time-out, or held while the row runs
    std::vector<std::int32_t> errors;
  };
  // Kept in a variable of its own because the rows below store only a pointer to its characters.
  const std::string port = std::to_string(proxy.Port());
  // With the proxy off, an answer after 1500 ms arrives despite the 300 ms time-out. With it on,
  // the service waits 3600000 ms, an hour, so only the time-out can end the call. An empty port
  // fails with 13 while connecting, followed by 32010, and no time-out is involved.
  const Case cases[] = {
      {"proxy off: no connector property, the slow answer arrives", "0", port.c_str(), "1500", {}},
      {"proxy on: the time-out applies", "1", port.c_str(), "3600000", {platform::soap::err::kTimeout}},
      {"proxy on without a port", "1", "", "0", {13, 32010}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QueryApp q(std::string(kPatient) + "delay_ms = " + c.delay + "\n");
    auto keys = q.Keys();
    keys["Proxy"] = {{"UtilizarProxy", c.utilizar}, {"Servidor", "127.0.0.1"}, {"Puerto", c.puerto},
                     {"Usuario", ""}, {"Password", ""}, {"UsarProxy", "1"}, {"TimeOut", "300"}};
    q.WriteIni(keys);
    Outcome out = q.Query("1111");
    EXPECT_EQ(out.valid, c.errors.empty());
    EXPECT_EQ(out.ErrorNumbers(), c.errors);
  }
}

}  // namespace
