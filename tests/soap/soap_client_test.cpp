// The SOAP client against the real test service over loopback.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "platform/soap/client.h"
#include "platform/xml/document.h"
#include "tests/support/testservice_process.h"
#include "tests/support/tinyproxy_process.h"

namespace soap = platform::soap;
namespace xml = platform::xml;
using testsupport::TestServiceProcess;
using testsupport::TinyproxyProcess;

namespace {

// Each patient section is one canned behaviour, picked by the TIS a test passes to Query(). A
// prescription line holds six fields split by semicolons, and an empty one still counts: P2 leaves
// its fourth field blank and comes back as "493270", "", "1", "0". Product sections decide the
// outcome of a dispensing instead.
const char* kScenario = R"(
[service]
ok_code = DISP_OK
ok_text = Dispensación correcta

[patient 111]
prescription = P1;20240307;650671;2;0;1
prescription = P2;20240308;493270;;1;0
future = F1;20250101;987800;1;0;0

[patient 222]
multiref = yes
prescription = M1;20240307;0001234;3;2;1
prescription = M2;20240309;999011;1;0;0

[patient 333]
error = ERRORTIS
message =  TIS desconocido 

[patient 444]
fault = Base de datos no disponible
detail = ORA-01034 no disponible

[patient 555]
answer = empty

[patient 666]
answer = malformed

[patient 777]
# never answers while a test runs: a stopped service ends the wait
delay_ms = 3600000

[product 919191]
rejection = R58ERRORCODIGOADISPENSARNOEXISTE|No existe
warning = AV1|Aviso uno
)";

// The child nodes of a request's root element, as the modules hand them over.
xml::NodeList Arguments(const std::string& text) {
  // The list returned outlives this local document, so callers depend on the nodes keeping their
  // tree alive.
  xml::Document doc;
  // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot stand
  // in a function that returns one.
  EXPECT_TRUE(doc.loadXML(text)) << text;
  return doc.documentElement().childNodes();
}

// The root carries a namespace declaration and an attribute so that the wire test can show they
// are not sent, and the password holds an escaped ampersand to check the escaping both ways. The
// tis goes into the markup as it is, so it must hold no XML special characters.
xml::NodeList Query(const std::string& tis) {
  return Arguments(
      "<r58PeticionConsultaPNDPorTIS xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" marca=\"raiz\">"
      "<usuario >demo</usuario>\r\n<passwd >p&amp;ss</passwd>\r\n<idioma >0</idioma>\r\n<TIS >" +
      tis + "</TIS>\r\n<fecha >20240307</fecha>\r\n</r58PeticionConsultaPNDPorTIS>\r\n");
}

// The product decides the answer: 919191 has a rejection in the scenario, 650671 has no section of
// its own and is accepted. Neither argument is escaped.
xml::NodeList Dispensing(const std::string& id, const std::string& product) {
  return Arguments("<PeticionDispensacion > <importe >10.50</importe>\r\n<idUsuario >demo</idUsuario>\r\n"
                   "<claveUsuario >demo</claveUsuario>\r\n<codigoDispensado >" +
                   product + "</codigoDispensado>\r\n<idPrescripcion >" + id +
                   "</idPrescripcion>\r\n</PeticionDispensacion>\r\n");
}

// Looks at direct children only and takes the first whose full name matches. With no match it
// returns a default-made node, not an error.
xml::Node Child(const xml::Node& parent, const std::string& name) {
  for (xml::Node n : parent.childNodes())
    if (n.nodeName() == name) return n;
  return {};
}

// The same search over a list, for the top-level elements that Invoke returns. An absent element
// gives a null node, which the batch test checks with isNull().
xml::Node Find(const xml::NodeList& list, const std::string& name) {
  for (xml::Node n : list)
    if (n.nodeName() == name) return n;
  return {};
}

// Keeps document order and empty texts, so a comparison also catches a field that is missing or
// has moved.
std::vector<std::string> Texts(const xml::Node& parent) {
  std::vector<std::string> out;
  for (xml::Node n : parent.childNodes()) out.push_back(n.text());
  return out;
}

// Catches platform::Error only; another exception type leaves the function and gtest reports it as
// a failure of the test. If nothing is thrown, the failure is recorded here and the caller gets
// number 0, so the test goes on to its other checks.
template <class F>
platform::Error ErrorOf(F&& f) {
  try {
    f();
  } catch (const platform::Error& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return platform::Error(0, "");
}

// One service process serves the whole suite, while gtest builds a new fixture, and so a new
// client, for each test. Properties set on client_ therefore do not reach the next test, but the
// requests the service has recorded do add up across tests.
class SoapClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new TestServiceProcess(kScenario); }
  static void TearDownTestSuite() {
    delete service_;
    service_ = nullptr;
  }
  // Every test starts with the description already loaded, so a failure to load it shows up before
  // the test's own body runs.
  void SetUp() override { client_.mssoapinit(service_->WsdlUrl()); }

  // Static because the suite's set-up and tear-down run without a fixture object, and each test
  // has a different one.
  static TestServiceProcess* service_;
  soap::SoapClient client_;
};
TestServiceProcess* SoapClientTest::service_ = nullptr;

}  // namespace

TEST_F(SoapClientTest, QueryReturnsTheResultElementsWithTheirFields) {
  // The same request goes to both operations. Only the operation separates the patient's
  // "prescription" lines (P1, P2) from the "future" line (F1).
  for (const auto& [operation, ids] :
       std::map<std::string, std::vector<std::string>>{{"consultaPrescripcionesNoDispensadasPorTis", {"P1", "P2"}},
                                                      {"consultaPrescripcionesNoDispensadasPorTisFuturo", {"F1"}}}) {
    SCOPED_TRACE(operation);
    std::optional<xml::NodeList> answer = client_.Invoke(operation, Query("111"));
    // Must stop the test here: the optional is dereferenced just below, and an empty answer would
    // make that undefined.
    ASSERT_TRUE(answer.has_value());
    std::vector<std::string> names;
    for (xml::Node n : *answer) names.push_back(n.nodeName());
    EXPECT_EQ(names, (std::vector<std::string>{"CODIGOERROR", "MENSAJEERROR", "PRESCRIPCIONES"}));
    EXPECT_EQ(Find(*answer, "CODIGOERROR").text(), "");
    xml::Node list = Find(*answer, "PRESCRIPCIONES");
    // An ASSERT, so that the loop below does not index past a shorter list.
    ASSERT_EQ(list.childNodes().length(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
      EXPECT_EQ(Child(list.childNodes().item(i), "IDPRESCRIPCION").text(), ids[i]);
  }
  xml::NodeList answer = *client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111"));
  xml::Node second = Find(answer, "PRESCRIPCIONES").childNodes().item(1);
  // The blank quantity in P2's scenario line must arrive as an empty element in fourth place; were
  // it dropped, "1" and "0" would each move up one.
  EXPECT_EQ(Texts(second), (std::vector<std::string>{"P2", "20240308", "493270", "", "1", "0"}));
  EXPECT_EQ(client_.detail(), "");
}

TEST_F(SoapClientTest, MultiReferenceTargetsAreReachedThroughTheOwnerDocument) {
  xml::NodeList answer = *client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("222"));
  // As the query result reader does it: Envelope / Body / string elements keyed by id.
  std::map<std::string, std::string> targets;
  // Goes from a result element back up to the whole SOAP message, because the referenced values
  // stand beside the operation's answer in the Body and not inside it.
  xml::Document message = answer.item(0).ownerDocument();
  for (xml::Node envelope : message.childNodes()) {
    // baseName() leaves out the namespace prefix, so the walk does not depend on which prefixes
    // the service picks.
    if (envelope.baseName() != "Envelope") continue;
    for (xml::Node body : envelope.childNodes()) {
      if (body.baseName() != "Body") continue;
      for (xml::Node s : body.childNodes())
        if (s.baseName() == "string")
          for (xml::Node a : s.attributes())
            if (a.baseName() == "id") targets[a.nodeValue()] = s.nodeTypedValue();
    }
  }
  // The fields of a multiref prescription hold no text of their own, only an href to the element
  // with the value.
  xml::Node first = Find(answer, "PRESCRIPCIONES").childNodes().item(0);
  std::vector<std::string> values;
  for (xml::Node field : first.childNodes()) {
    std::string href = field.getAttribute("href");
    ASSERT_EQ(href.substr(0, 4), "#ID_") << field.nodeName();
    // Dropping the "#" turns the reference into the id used as key. A reference without a target
    // makes at() throw, which fails the test rather than adding an empty value.
    values.push_back(targets.at(href.substr(1)));
  }
  EXPECT_EQ(values, (std::vector<std::string>{"M1", "20240307", "0001234", "3", "2", "1"}));
  // Two prescriptions of six fields make 12 targets. Equal values are not shared: "1" stands in
  // both M1 and M2 and has a target for each.
  EXPECT_EQ(targets.size(), 12u);
}

TEST_F(SoapClientTest, ServiceErrorCodesArriveAsTheyStand) {
  xml::NodeList answer = *client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("333"));
  EXPECT_EQ(Find(answer, "CODIGOERROR").text(), "ERRORTIS");
  // The scenario writes this message with a space at either end; the text read here has neither.
  EXPECT_EQ(Find(answer, "MENSAJEERROR").text(), "TIS desconocido");
  EXPECT_EQ(Find(answer, "PRESCRIPCIONES").childNodes().length(), 0u);
}

TEST_F(SoapClientTest, SingleDispensingAnswersCarryTheStringArrays) {
  xml::NodeList accepted = *client_.Invoke("SolicitudDispensacion", Dispensing("P1", "650671"));
  // An accepted dispensing reports its success code as a notice, so the count of notices is 1
  // although nothing needs attention. Success shows in the zero count of rejection reasons.
  EXPECT_EQ(Find(accepted, "NAvisos").text(), "1");
  EXPECT_EQ(Find(accepted, "NMotivosRechazo").text(), "0");
  EXPECT_EQ(Texts(Find(accepted, "codigoAviso")), std::vector<std::string>{"DISP_OK"});
  EXPECT_EQ(Texts(Find(accepted, "textoAviso")), std::vector<std::string>{"Dispensación correcta"});

  // The rejection and the warning both come from the product's section, and the rejected answer
  // carries the warning next to the reason.
  xml::NodeList rejected = *client_.Invoke("SolicitudDispensacion", Dispensing("X9", "919191"));
  EXPECT_EQ(Find(rejected, "NMotivosRechazo").text(), "1");
  EXPECT_EQ(Texts(Find(rejected, "codigoMotivosRechazo")),
            std::vector<std::string>{"R58ERRORCODIGOADISPENSARNOEXISTE"});
  EXPECT_EQ(Texts(Find(rejected, "codigoAviso")), std::vector<std::string>{"AV1"});
}

TEST_F(SoapClientTest, BatchAnswerListsEveryResultWhenOneIsRejected) {
  xml::NodeList request = Arguments(
      "<PeticionDispensacion > <codFarmacia >F1</codFarmacia>\r\n<dispensaciones >\r\n"
      "<R58ItemPeticionDispensacion><codigoDispensado >650671</codigoDispensado>\r\n<idPrescripcion >P1"
      "</idPrescripcion>\r\n</R58ItemPeticionDispensacion>\r\n"
      "<R58ItemPeticionDispensacion><codigoDispensado >919191</codigoDispensado>\r\n<idPrescripcion >P2"
      "</idPrescripcion>\r\n</R58ItemPeticionDispensacion>\r\n</dispensaciones>\r\n</PeticionDispensacion>\r\n");
  xml::NodeList answer = *client_.Invoke("SolicitudDispensacionMasiva", request);
  // One rejected item is enough to make the overall result 1, though the other was accepted.
  EXPECT_EQ(Find(answer, "ResultResp").text(), "1");
  xml::Node results = Find(answer, "Respuestas");
  ASSERT_EQ(results.childNodes().length(), 2u);
  // Each result lists code, text, product and a flag that is 0 when accepted and 1 when rejected,
  // in the order of the items sent.
  EXPECT_EQ(Texts(results.childNodes().item(0)), (std::vector<std::string>{"DISP_OK", "Dispensación correcta", "650671", "0"}));
  EXPECT_EQ(Texts(results.childNodes().item(1)),
            (std::vector<std::string>{"R58ERRORCODIGOADISPENSARNOEXISTE", "No existe", "919191", "1"}));

  xml::NodeList accepted = *client_.Invoke(
      "SolicitudDispensacionMasiva",
      Arguments("<PeticionDispensacion ><dispensaciones ><R58ItemPeticionDispensacion><codigoDispensado >650671"
                "</codigoDispensado></R58ItemPeticionDispensacion></dispensaciones></PeticionDispensacion>"));
  EXPECT_EQ(Find(accepted, "ResultResp").text(), "0");
  // With nothing rejected the per-item list is left out altogether, so a reader of the answer must
  // be ready for a null node here.
  EXPECT_TRUE(Find(accepted, "Respuestas").isNull());
}

TEST_F(SoapClientTest, TheWireCarriesTheChildNodesAsTheOperationsPart) {
  // Operation names match without regard to letter case, as late binding does.
  ASSERT_TRUE(client_.Invoke("CONSULTAPRESCRIPCIONESNODISPENSADASPORTIS", Query("111")).has_value());
  // The service is shared and keeps the requests of earlier tests, so the one just sent is the
  // last.
  testsupport::RecordedRequest sent = service_->Requests().back();
  EXPECT_EQ(sent.operation, "consultaPrescripcionesNoDispensadasPorTis");
  // The quotes are part of the header's value. The name has the spelling of the description, not
  // the capitals the caller used.
  EXPECT_EQ(sent.Header("SOAPAction"), "\"urn:velmora:receta#consultaPrescripcionesNoDispensadasPorTis\"");
  EXPECT_NE(sent.Header("Content-Type").find("text/xml"), std::string::npos);

  xml::Document wire;
  ASSERT_TRUE(wire.loadXML(sent.body));
  // Steps from the Envelope to its first child, the Body, and to the operation within. This holds
  // only while the client sends no SOAP Header and no white space between these elements.
  xml::Node op = wire.documentElement().childNodes().item(0).childNodes().item(0);
  EXPECT_EQ(op.baseName(), "consultaPrescripcionesNoDispensadasPorTis");
  EXPECT_EQ(op.namespaceURI(), "urn:velmora:receta");
  xml::Node part = op.childNodes().item(0);
  EXPECT_EQ(part.nodeName(), "r58PeticionConsultaPNDPorTIS");
  EXPECT_EQ(part.attributes().length(), 0u);  // the root's own attributes stay home
  std::vector<std::string> fields;
  for (xml::Node n : part.childNodes()) fields.push_back(n.nodeName() + "=" + n.text());
  // The ampersand has been escaped on the wire and decoded again by this parse. The line breaks
  // Query() puts between the elements do not turn up as nodes of their own.
  EXPECT_EQ(fields, (std::vector<std::string>{"usuario=demo", "passwd=p&ss", "idioma=0", "TIS=111", "fecha=20240307"}));
}

TEST_F(SoapClientTest, FaultRaisesAndFillsDetailUntilTheNextCall) {
  // A fault inside the answer is raised as an error: its text becomes the description, while the
  // fault's detail is kept on the client.
  platform::Error e = ErrorOf([&] { client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("444")); });
  EXPECT_EQ(e.Number, soap::err::kFault);
  EXPECT_EQ(e.Description, "Base de datos no disponible");
  EXPECT_EQ(e.Source, "SoapClient");
  EXPECT_EQ(client_.detail(), "ORA-01034 no disponible");
  // A successful call must clear the detail, or a caller would take the old one for its own.
  client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111"));
  EXPECT_EQ(client_.detail(), "");
}

TEST_F(SoapClientTest, EmptyAndMalformedAnswers) {
  // An answer without a result is no error: Invoke returns an empty optional, so callers must test
  // it before use. An answer that cannot be parsed raises instead.
  EXPECT_FALSE(client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("555")).has_value());
  EXPECT_EQ(ErrorOf([&] { client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("666")); }).Number,
            soap::err::kBadAnswer);
}

TEST_F(SoapClientTest, AServiceSlowerThanTheTimeoutRaises) {
  // The service holds patient 777 for 3600000 ms, an hour, so only the timeout can end this call.
  client_.ConnectorProperty("Timeout", std::int32_t{300});
  platform::Error e = ErrorOf([&] { client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("777")); });
  EXPECT_EQ(e.Number, soap::err::kTimeout);
  // A timeout brings no fault from the service, so there is no detail to report.
  EXPECT_EQ(client_.detail(), "");
}

TEST_F(SoapClientTest, MisuseRaises) {
  EXPECT_EQ(ErrorOf([&] { client_.Invoke("NoSuchOperation", Query("111")); }).Number, soap::err::kUnknownOperation);
  EXPECT_EQ(ErrorOf([&] { client_.ConnectorProperty("Colour", "red"); }).Number, soap::err::kUnknownProperty);
  // ProxyPort is a known property, so the complaint is about text that does not convert to a
  // number, not about the name.
  EXPECT_EQ(ErrorOf([&] { client_.ConnectorProperty("ProxyPort", "abc"); }).Number, platform::err::kTypeMismatch);
  // A client that has loaded no description; the operation named is a real one, so only the
  // missing initialisation can be what raises.
  soap::SoapClient fresh;
  EXPECT_FALSE(fresh.initialised());
  EXPECT_EQ(ErrorOf([&] { fresh.Invoke("SolicitudDispensacion", Query("111")); }).Number,
            soap::err::kNotInitialised);
}

TEST_F(SoapClientTest, ProxyEnvironmentIsIgnoredWhenTheProxyIsOff) {
  const char* names[] = {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"};
  std::map<std::string, std::optional<std::string>> saved;
  // The environment belongs to the whole process, so later tests would see these values. The old
  // ones are kept, with nullopt for a variable that was not set, which differs from one set to
  // empty.
  for (const char* n : names) {
    const char* v = std::getenv(n);
    // Copied into a string because the pointer from getenv may no longer be valid after the setenv
    // below.
    saved[n] = v ? std::optional<std::string>(v) : std::nullopt;
    ::setenv(n, "http://127.0.0.1:9", 1);
  }
  ::unsetenv("no_proxy");
  ::unsetenv("NO_PROXY");
  client_.ConnectorProperty("ProxyServer", "127.0.0.1");  // set, but not in use
  client_.ConnectorProperty("ProxyPort", std::int32_t{9});
  bool answered = false;
  // Catches whatever the call throws, so that the variables are still put back at the end.
  EXPECT_NO_THROW(answered = client_.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
  EXPECT_TRUE(answered);
  // Variables that had a value get it back and the others are removed. The casts give both
  // branches the type void.
  for (const auto& [n, v] : saved) v ? (void)::setenv(n.c_str(), v->c_str(), 1) : (void)::unsetenv(n.c_str());
}

TEST(SoapClientDescription, ReadFromAFileAndFromHttp) {
  TestServiceProcess service(kScenario);
  const std::string file = (service.Folder() / "service.wsdl").string();
  // With -f curl exits with an error on an HTTP error status, so the check below also catches a
  // refused download. The copy comes from the running service and so names its real port.
  const std::string fetch = "curl -sf -o '" + file + "' '" + service.WsdlUrl() + "'";
  ASSERT_EQ(std::system(fetch.c_str()), 0);
  for (const std::string& address : {file, "file://" + file, service.WsdlUrl()}) {
    SCOPED_TRACE(address);
    soap::SoapClient client;
    client.mssoapinit(address);
    EXPECT_TRUE(client.initialised());
    // The call shows that the service's address is taken from the description itself, since a
    // plain path or file URL gives no hint of where to send it.
    EXPECT_TRUE(client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
  }
}

TEST(SoapClientDescription, UnreadableOrInvalidDescriptionsRaise) {
  TestServiceProcess service(kScenario);
  const auto folder = service.Folder();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a client opens it.
  std::ofstream(folder / "plain.xml") << "<definitions/>";
  std::ofstream(folder / "broken.wsdl") << "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\">";
  std::ofstream(folder / "noport.wsdl")
      << "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" targetNamespace=\"urn:x\"/>";
  // Two kinds of failure: a description that cannot be fetched or parsed (missing file, unclosed
  // root, unknown page) is unreadable, while well-formed XML that describes no usable service is
  // invalid.
  const std::pair<std::string, std::int32_t> cases[] = {
      {(folder / "missing.wsdl").string(), soap::err::kDescriptionUnreadable},
      {(folder / "broken.wsdl").string(), soap::err::kDescriptionUnreadable},
      {(folder / "plain.xml").string(), soap::err::kDescriptionInvalid},
      {(folder / "noport.wsdl").string(), soap::err::kDescriptionInvalid},
      {"http://127.0.0.1:" + std::to_string(service.Port()) + "/nothing-here", soap::err::kDescriptionUnreadable},
  };
  for (const auto& [name, number] : cases) {
    SCOPED_TRACE(name);
    const std::string& address = name;  // clang before 16 cannot capture a structured binding
    soap::SoapClient client;
    EXPECT_EQ(ErrorOf([&] { client.mssoapinit(address); }).Number, number);
    // A failed load must leave the client unusable rather than half set up.
    EXPECT_FALSE(client.initialised());
  }
}

// The local ports of the established loopback connections to `port`, as the
// kernel lists them (the client's side of each).
std::set<int> ConnectionsTo(int port) {
  // The kernel's table covers IPv4 connections and shows both ends of a loopback one. Keeping only
  // rows whose remote port is the service's leaves the client's end, so each connection counts
  // once.
  std::set<int> ports;
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the header
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state;
    fields >> slot >> local >> remote >> state;
    const auto portOf = [](const std::string& address) {
      // Addresses are written as hexadecimal ip:port, so "0100007F:1F90" gives 1F90, which is
      // 8080.
      return std::stoi(address.substr(address.find(':') + 1), nullptr, 16);
    };
    // State 01 is an established connection; listening and closing sockets carry other codes.
    if (state == "01" && portOf(remote) == port) ports.insert(portOf(local));
  }
  return ports;
}

// The description's GET leaves its connection open, and the call goes on it.
TEST(SoapClientTransport, TheDescriptionAndTheCallShareOneConnection) {
  // Its own service, and so its own port, keeps the connections of other clients out of the count.
  TestServiceProcess service(kScenario);
  soap::SoapClient client;
  client.mssoapinit(service.WsdlUrl());
  const std::set<int> afterDescription = ConnectionsTo(service.Port());
  ASSERT_EQ(afterDescription.size(), 1u);
  ASSERT_TRUE(client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
  // A second connection would have a different local port, so equal sets mean the call reused the
  // first one.
  EXPECT_EQ(ConnectionsTo(service.Port()), afterDescription);
}

TEST(SoapClientTransport, AClosedPortRaisesAConnectionError) {
  // Held by pointer so that the process can be ended in the middle of the test.
  auto service = std::make_unique<TestServiceProcess>(kScenario);
  const std::string wsdl = service->WsdlUrl();
  soap::SoapClient client;
  client.mssoapinit(wsdl);
  service.reset();  // nobody listens there any more
  // The description is already loaded, so the dead port is met only by the call itself. The second
  // client meets it while loading and reports it as an unreadable description.
  EXPECT_EQ(ErrorOf([&] { client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")); }).Number,
            soap::err::kConnection);
  soap::SoapClient second;
  EXPECT_EQ(ErrorOf([&] { second.mssoapinit(wsdl); }).Number, soap::err::kDescriptionUnreadable);
}

TEST(SoapClientProxy, RequestsGoThroughTheConfiguredProxy) {
  TestServiceProcess service(kScenario);
  TinyproxyProcess proxy;
  soap::SoapClient client;
  // Loaded before the proxy is switched on, so only the call below has to pass through it.
  client.mssoapinit(service.WsdlUrl());
  client.ConnectorProperty("UseProxy", true);
  client.ConnectorProperty("ProxyPort", proxy.Port());
  client.ConnectorProperty("ProxyServer", "127.0.0.1");
  client.ConnectorProperty("ProxyUser", "");
  client.ConnectorProperty("ProxyPassword", "");
  ASSERT_TRUE(client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
  // The proxy's log shows the full address after POST, and the Via header that the service
  // received confirms the request arrived by that way.
  EXPECT_NE(proxy.Log().find("POST " + service.Endpoint()), std::string::npos) << proxy.Log();
  EXPECT_NE(service.Requests().back().Header("Via").find("tinyproxy"), std::string::npos);

  // Turned off again, the call goes direct.
  client.ConnectorProperty("UseProxy", false);
  // Marks the end of the log so far, so that the search below sees only lines written after the
  // proxy was switched off.
  const auto before = proxy.Log().size();
  ASSERT_TRUE(client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
  EXPECT_EQ(proxy.Log().find("Request", before), std::string::npos);
  EXPECT_EQ(service.Requests().back().Header("Via"), "");
}

TEST(SoapClientProxy, ProxyCredentialsAreSentWhenGiven) {
  TestServiceProcess service(kScenario);
  TinyproxyProcess proxy("farmacia", "cl4ve");
  const std::pair<std::string, bool> cases[] = {{"cl4ve", true}, {"wrong", false}, {"", false}};
  for (const auto& [password, passes] : cases) {
    SCOPED_TRACE(password);
    soap::SoapClient client;
    client.mssoapinit(service.WsdlUrl());
    client.ConnectorProperty("UseProxy", true);
    client.ConnectorProperty("ProxyPort", proxy.Port());
    client.ConnectorProperty("ProxyServer", "127.0.0.1");
    // The empty password case leaves the user empty too, which makes it a call without any
    // credentials.
    client.ConnectorProperty("ProxyUser", password.empty() ? "" : "farmacia");
    client.ConnectorProperty("ProxyPassword", password);
    if (passes) {
      EXPECT_TRUE(client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")).has_value());
    } else {
      // tinyproxy answers 407 and drops the connection while the body is still on its way.
      const auto number =
          ErrorOf([&] { client.Invoke("consultaPrescripcionesNoDispensadasPorTis", Query("111")); }).Number;
      EXPECT_TRUE(number == soap::err::kHttpStatus || number == soap::err::kConnection) << number;
    }
  }
  // Only the case with the right password got past the proxy. The three description downloads went
  // direct and are not among the recorded requests.
  EXPECT_EQ(service.Requests().size(), 1u);
}
