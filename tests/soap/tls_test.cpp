// The SOAP client against a real TLS peer whose certificate nobody vouches
// for: it refuses to read the description from it and to call it, and says
// why. Verification is never off.
#include <gtest/gtest.h>

#include <regex>

#include "platform/soap/client.h"
#include "platform/xml/document.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"
#include "tests/support/tls_server_process.h"

namespace soap = platform::soap;
using testsupport::ErrorOf;

namespace {

// The test service's own description, fetched over plain HTTP.
std::string ServiceDescription(const testsupport::TestServiceProcess& service, const testsupport::TempFolder& folder) {
  const std::string file = folder / "service.wsdl";
  EXPECT_EQ(testsupport::Run("curl -sf -o '" + file + "' '" + service.WsdlUrl() + "'"), 0);
  return testsupport::ReadFile(file);
}

void ExpectRefusedForItsCertificate(std::int32_t number, const std::string& description, std::int32_t expected) {
  EXPECT_EQ(number, expected) << description;
  // The handshake itself failed, on the certificate: not a refused
  // connection, not a page that failed to parse.
  EXPECT_TRUE(std::regex_search(description, std::regex("certificate", std::regex::icase))) << description;
}

}  // namespace

TEST(SoapTls, DescriptionFromAnUntrustedServerIsRefused) {
  testsupport::TestServiceProcess service;
  testsupport::TempFolder folder;
  testsupport::TlsServerProcess server;
  // A good description: a client that did not verify would read it and succeed.
  server.Serve("service.wsdl", ServiceDescription(service, folder));
  soap::SoapClient client;
  std::string why;
  const std::int32_t number = ErrorOf([&] { client.mssoapinit(server.Url("service.wsdl")); }, &why);
  ExpectRefusedForItsCertificate(number, why, soap::err::kDescriptionUnreadable);
  EXPECT_FALSE(client.initialised());
}

TEST(SoapTls, CallToAnUntrustedEndpointIsRefused) {
  testsupport::TestServiceProcess service;
  testsupport::TempFolder folder;
  testsupport::TlsServerProcess server;
  // The description read from a file names the TLS server as the endpoint.
  const std::string description = std::regex_replace(
      ServiceDescription(service, folder), std::regex("location=\"[^\"]*\""), "location=\"" + server.Url("service") + "\"");
  ASSERT_NE(description.find(server.Url("service")), std::string::npos) << description;
  testsupport::WriteFile(folder / "tls.wsdl", description);
  soap::SoapClient client;
  client.mssoapinit(folder / "tls.wsdl");
  ASSERT_TRUE(client.initialised());

  platform::xml::Document request;
  ASSERT_TRUE(request.loadXML("<PeticionDispensacion><idPrescripcion>P1</idPrescripcion></PeticionDispensacion>"));
  std::string why;
  const std::int32_t number =
      ErrorOf([&] { client.Invoke("SolicitudDispensacion", request.documentElement().childNodes()); }, &why);
  ExpectRefusedForItsCertificate(number, why, soap::err::kConnection);
  for (const auto& received : service.Requests()) EXPECT_NE(received.operation, "SolicitudDispensacion");
}
