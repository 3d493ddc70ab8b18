// The local SOAP test service as a real process on a free loopback port,
// stopped by the destructor.
//
//   testsupport::TestServiceProcess service(R"([patient 123]
//   prescription = 1;20240307;650671;2;0;0)");
//   client.mssoapinit(service.WsdlUrl());
//   ... service.Requests().back().body ...
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// One request the service received.
struct RecordedRequest {
  std::string operation;    // SOAP operation ("unknown" when the body was no SOAP request)
  std::string requestLine;  // "POST /service HTTP/1.1"
  std::string headers;      // one "Name: value" line per header
  std::string body;         // as received

  // Value of a header, name compared without regard to case; empty when absent.
  std::string Header(std::string_view name) const;
};

class TestServiceProcess {
 public:
  // Starts the service. `scenario` is the text of a scenario file (format:
  // testservice/README.md); empty plays the default scenario that ships with it.
  // Throws std::runtime_error when it does not come up.
  explicit TestServiceProcess(const std::string& scenario = {});
  ~TestServiceProcess();
  TestServiceProcess(const TestServiceProcess&) = delete;
  TestServiceProcess& operator=(const TestServiceProcess&) = delete;

  int Port() const { return port_; }
  std::string WsdlUrl() const;   // http://127.0.0.1:P/service?wsdl
  std::string Endpoint() const;  // http://127.0.0.1:P/service
  // The service's private scratch folder (scenario, records, its stderr).
  const std::filesystem::path& Folder() const { return folder_; }

  // Every request received so far, in order of arrival.
  std::vector<RecordedRequest> Requests() const;

  // Stops the service (SIGTERM, then SIGKILL after 10 s); safe to call twice.
  void Stop();

  // The program: $VELMORA_TESTSERVICE, else the build tree's testservice/testservice.
  static std::filesystem::path Binary();

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int port_ = 0;
};

// Creates a fresh private folder under the temporary folder.
std::filesystem::path MakeScratchFolder(const std::string& prefix);

}  // namespace testsupport
