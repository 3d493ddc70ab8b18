// The test service as later suites use it: default scenario, credentials,
// requests it does not know, and callers served side by side.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/soap/client.h"
#include "platform/xml/document.h"
#include "tests/support/testservice_process.h"

namespace soap = platform::soap;
namespace xml = platform::xml;
using testsupport::TestServiceProcess;

namespace {

// Builds the markup from plain strings without escaping, so callers pass ready XML as children.
xml::NodeList Fields(const std::string& root, const std::string& children) {
  xml::Document doc;
  EXPECT_TRUE(doc.loadXML("<" + root + ">" + children + "</" + root + ">"));
  return doc.documentElement().childNodes();
}

// The default password is the one the credentials test puts in its scenario, so a test names one
// only to have it refused.
xml::NodeList Query(const std::string& tis, const std::string& password = "demo") {
  return Fields("r58PeticionConsultaPNDPorTIS", "<usuario>demo</usuario><passwd>" + password + "</passwd><TIS>" +
                                                    tis + "</TIS>");
}

// The marker for a missing element cannot be confused with an empty one. That matters because an
// empty CODIGOERROR is what success looks like.
std::string ChildText(const xml::NodeList& list, const std::string& name) {
  for (xml::Node n : list)
    if (n.nodeName() == name) return n.text();
  return "<absent>";
}

// Gives 0 both for an empty list and for an absent one, so it cannot tell a refusal from a patient
// with nothing to collect.
std::size_t Prescriptions(const xml::NodeList& list) {
  for (xml::Node n : list)
    if (n.nodeName() == "PRESCRIPCIONES") return n.childNodes().length();
  return 0;
}

const char* kQuery = "consultaPrescripcionesNoDispensadasPorTis";

}  // namespace

TEST(TestService, DefaultScenarioServesTheDemoPatients) {
  // Without an argument the service runs its built-in scenario, which the expectations below
  // depend on.
  TestServiceProcess service;
  soap::SoapClient client;
  client.mssoapinit(service.WsdlUrl());
  xml::NodeList known = *client.Invoke(kQuery, Query("1234567890123456"));
  EXPECT_EQ(ChildText(known, "CODIGOERROR"), "");
  EXPECT_EQ(Prescriptions(known), 3u);
  EXPECT_EQ(Prescriptions(*client.Invoke("consultaPrescripcionesNoDispensadasPorTisFuturo", Query("1234567890123456"))),
            1u);
  EXPECT_EQ(ChildText(*client.Invoke(kQuery, Query("0000000000000000")), "CODIGOERROR"), "ERRORTIS");
  EXPECT_EQ(Prescriptions(*client.Invoke(kQuery, Query("9999"))), 0u);
}

TEST(TestService, CredentialsAreCheckedWhenTheScenarioNamesThem) {
  TestServiceProcess service("[service]\nuser = demo\npassword = demo\n[patient 1]\nprescription = A;20240101;1;1;0;0\n");
  soap::SoapClient client;
  client.mssoapinit(service.WsdlUrl());
  EXPECT_EQ(Prescriptions(*client.Invoke(kQuery, Query("1"))), 1u);
  // Wrong credentials do not raise: the call returns a normal answer with an error code and no
  // prescriptions.
  xml::NodeList refused = *client.Invoke(kQuery, Query("1", "wrong"));
  EXPECT_EQ(ChildText(refused, "CODIGOERROR"), "ERRORACCESO");
  EXPECT_EQ(Prescriptions(refused), 0u);

  // Dispensing sends its credentials under other element names and has no error code for them, so
  // the refusal shows as a rejection reason.
  xml::NodeList dispensing = *client.Invoke(
      "SolicitudDispensacion", Fields("PeticionDispensacion", "<idUsuario>demo</idUsuario><claveUsuario>x</claveUsuario>"
                                                              "<idPrescripcion>A</idPrescripcion>"));
  EXPECT_EQ(ChildText(dispensing, "NMotivosRechazo"), "1");
}

TEST(TestService, ABadScenarioKeepsItFromStarting) {
  try {
    // The line has three fields where a prescription needs six. It is the second line of the
    // scenario, hence the ":2:" looked for in the message.
    TestServiceProcess service("[patient 1]\nprescription = too;few;fields\n");
    FAIL() << "started";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(":2:"), std::string::npos) << e.what();
  }
}

TEST(TestService, AnOperationItDoesNotKnowGetsAClientFault) {
  TestServiceProcess service;
  // A description that names one more operation than the service offers.
  const auto wsdl = service.Folder() / "other.wsdl";
  ASSERT_EQ(std::system(("curl -sf -o '" + wsdl.string() + "' '" + service.WsdlUrl() + "'").c_str()), 0);
  std::stringstream text;
  text << std::ifstream(wsdl).rdbuf();
  std::string s = text.str();
  // The quotes in the search text limit it to the exact name and spare longer names that contain
  // it. 29 is the 27 letters plus both quotes. The replacement does not contain the search text,
  // so going on from the same position still ends.
  for (auto pos = s.find("\"SolicitudDispensacionMasiva\""); pos != std::string::npos;
       pos = s.find("\"SolicitudDispensacionMasiva\"", pos))
    s.replace(pos, 29, "\"operacionInexistente\"");
  std::ofstream(wsdl) << s;

  soap::SoapClient client;
  client.mssoapinit(wsdl.string());
  try {
    // The client finds the name in the edited description and sends the request, so the refusal
    // comes from the service.
    client.Invoke("operacionInexistente", Query("1"));
    FAIL() << "no fault";
  } catch (const platform::Error& e) {
    EXPECT_EQ(e.Number, soap::err::kFault);
    EXPECT_NE(e.Description.find("operacionInexistente"), std::string::npos);
  }
  // Requests are recorded even when their operation is unknown.
  EXPECT_EQ(service.Requests().back().operation, "operacionInexistente");
}

TEST(TestService, ASlowAnswerHoldsUpNoOtherCaller) {
  TestServiceProcess service("[patient slow]\ndelay_ms = 3600000\n[patient fast]\n");
  // Written by the slow thread and read by the test while that thread still runs, hence atomic.
  std::atomic<bool> slowEnded{false};
  // The error raised when the service stops is caught inside the thread, since an exception
  // leaving it would end the whole test program.
  std::thread slow([&] {
    try {
      soap::SoapClient client;
      client.mssoapinit(service.WsdlUrl());
      client.Invoke(kQuery, Query("slow"));
    } catch (const platform::Error&) {
    }
    slowEnded = true;
  });
  // Wait until the slow request is in the service's hands.
  for (int i = 0; i < 3000 && service.Requests().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // The wait gives up after 3000 rounds of 10 ms, about 30 seconds. Without this check the fast
  // call might run before the slow one has arrived and prove nothing.
  ASSERT_EQ(service.Requests().size(), 1u);

  soap::SoapClient client;
  client.mssoapinit(service.WsdlUrl());
  EXPECT_TRUE(client.Invoke(kQuery, Query("fast")).has_value());
  // The fast answer came while the slow one was still held back.
  EXPECT_FALSE(slowEnded);
  // Must come before the join, which would otherwise wait out the hour's delay.
  service.Stop();  // ends the slow answer at once
  slow.join();
  EXPECT_TRUE(slowEnded);
}
