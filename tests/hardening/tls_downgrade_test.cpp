// An https service description never leads the client to plain http: neither
// by a redirect nor by the endpoint it names; the call fails saying why, and
// the plain-http service hears nothing. The client is made to trust the TLS
// peer through the system's own store (the bundle seen by a child in a mount
// namespace of its own), so a refusal here is the downgrade rule's, never
// the certificate's: the same peer is accepted over https. The plain service
// behind each refused step is a working one: followed, it would have answered.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include "platform/soap/client.h"
#include "tests/support/error_of.h"
#include "tests/support/temp_app.h"
#include "tests/support/testservice_process.h"
#include "tests/support/tls_server_process.h"

namespace soap = platform::soap;
using testsupport::ErrorOf;

namespace {

constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";
constexpr int kNoNamespace = 77;

// Runs `body` in a child whose system certificate bundle holds only
// `certificate`; its exit status, kNoNamespace when the machine allows none.
int TrustingOnly(const std::string& certificate, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(certificate.c_str(), kSystemBundle, nullptr, MS_BIND, nullptr) != 0)
      ::_exit(kNoNamespace);
    ::_exit(body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string Response(const std::string& statusAndHeaders, const std::string& body = {}) {
  return "HTTP/1.0 " + statusAndHeaders + "\r\nConnection: close\r\n\r\n" + body;
}

// mssoapinit of `address`: 0 when it succeeds; otherwise 1 when it fails with
// `number` and a description matching `why`, 2 when not.
int InitResult(const std::string& address, std::int32_t number, const std::string& why) {
  soap::SoapClient client;
  std::string text;
  const std::int32_t got = ErrorOf([&] { client.mssoapinit(address); }, &text);
  if (got == 0) return 0;
  const bool expected = got == number && std::regex_search(text, std::regex(why));
  if (!expected) std::fprintf(stderr, "mssoapinit(%s): (%d) %s\n", address.c_str(), got, text.c_str());
  return expected ? 1 : 2;
}

class TlsDowngrade : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root for a mount namespace of its own";
    // The plain service's own description names its plain endpoint.
    const std::string file = folder_ / "service.wsdl";
    ASSERT_EQ(testsupport::Run("curl -sf -o '" + file + "' '" + service_.WsdlUrl() + "'"), 0);
    plainDescription_ = testsupport::ReadFile(file);
    ASSERT_NE(plainDescription_.find(service_.Endpoint()), std::string::npos);
    const std::string encrypted = std::regex_replace(plainDescription_, std::regex("location=\"[^\"]*\""),
                                                     "location=\"" + server_.Url("service") + "\"");
    server_.Serve("encrypted.wsdl", Response("200 OK\r\nContent-Type: text/xml", encrypted));
    server_.Serve("plain-endpoint.wsdl", Response("200 OK\r\nContent-Type: text/xml", plainDescription_));
    server_.Serve("to-encrypted", Response("302 Found\r\nLocation: " + server_.Url("encrypted.wsdl")));
    server_.Serve("to-plain", Response("302 Found\r\nLocation: " + service_.WsdlUrl()));
    server_.Serve("to-plain-upper", Response("302 Found\r\nLocation: HTTP://127.0.0.1:" +
                                             std::to_string(service_.Port()) + "/service?wsdl"));
  }

  // Runs `body` trusting the TLS server; skips where no namespace can be had.
  void ExpectTrusting(const std::function<int()>& body, const char* meaning) {
    const int status = TrustingOnly(server_.Certificate().string(), body);
    if (status == kNoNamespace) GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(status, 0) << meaning;
  }

  testsupport::TestServiceProcess service_;
  testsupport::TempFolder folder_;
  testsupport::TlsServerProcess server_{testsupport::TlsServerProcess::Serving::Responses};
  std::string plainDescription_;
};

TEST_F(TlsDowngrade, TheTrustedPeerIsReadOverHttpsAndAcrossAnHttpsRedirect) {
  ExpectTrusting(
      [&] {
        if (InitResult(server_.Url("encrypted.wsdl"), 0, "") != 0) return 1;
        return InitResult(server_.Url("to-encrypted"), 0, "") != 0 ? 2 : 0;
      },
      "1 the description over https, 2 across an https redirect: not read");
}

TEST_F(TlsDowngrade, ARedirectToPlainHttpIsRefused) {
  ExpectTrusting(
      [&] {
        for (const char* path : {"to-plain", "to-plain-upper"})
          if (InitResult(server_.Url(path), soap::err::kDescriptionUnreadable,
                         "redirección .* a http://127\\.0\\.0\\.1.*solo puede llevar a otra https") != 1)
            return 1;
        return 0;
      },
      "the redirect down to http was followed (the plain service would have answered), or refused without "
      "saying why");
}

TEST_F(TlsDowngrade, APlainEndpointInAnHttpsDescriptionIsRefused) {
  ExpectTrusting(
      [&] {
        return InitResult(server_.Url("plain-endpoint.wsdl"), soap::err::kDescriptionInvalid,
                          "sin cifrar \\(" + service_.Endpoint() + "\\)") == 1
                   ? 0
                   : 1;
      },
      "the plain endpoint was taken, or refused without saying why");
  // The same description read from a file, or over http, keeps its endpoint.
  const std::string file = folder_ / "plain.wsdl";
  testsupport::WriteFile(file, plainDescription_);
  EXPECT_EQ(InitResult(file, 0, ""), 0);
  EXPECT_EQ(InitResult(service_.WsdlUrl(), 0, ""), 0);
}

}  // namespace
