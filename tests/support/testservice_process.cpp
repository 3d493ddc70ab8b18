/*
 * Runs the test service as a child process and reads back what it recorded. The constructor passes
 * the scenario and a record folder on the command line, then waits on a pipe for the line that
 * names the port, on which the addresses built later rest. Requests reads the record folder afresh
 * on each call, so it also works after Stop, until the destructor removes the folder.
 */
#include "tests/support/testservice_process.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <stdexcept>

#include "platform/text.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_app.h"

namespace testsupport {

std::filesystem::path MakeScratchFolder(const std::string& prefix) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
  return tmpl;
}

std::string RecordedRequest::Header(std::string_view name) const {
  using platform::text::LowerAscii;
  // The colon takes part in the comparison, so "Content" does not match the line "Content-Type:
  // text/xml".
  const std::string wanted = LowerAscii(name) + ":";
  std::size_t start = 0;
  while (start < headers.size()) {
    std::size_t end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(start, end - start);
    if (LowerAscii(line.substr(0, wanted.size())) == wanted) {
      std::string value = line.substr(wanted.size());
      // When only spaces follow the colon, the search gives npos and the erase leaves an empty
      // value.
      value.erase(0, value.find_first_not_of(' '));
      return value;
    }
    start = end + 1;
  }
  return {};
}

std::filesystem::path TestServiceProcess::Binary() {
  // A variable that is set but empty counts as not set.
  if (const char* env = std::getenv("VELMORA_TESTSERVICE"); env && *env) return env;
  return std::filesystem::path(VELMORA_BUILD_DIR) / "testservice" / "testservice";
}

TestServiceProcess::TestServiceProcess(const std::string& scenario) : folder_(MakeScratchFolder("velmora-testservice")) {
  std::vector<std::string> argv = {Binary().string(), "--port", "0", "--record", (folder_ / "requests").string()};
  if (!scenario.empty()) {
    // The unnamed stream is closed at the end of this statement, so the scenario is complete on
    // disk before the service starts.
    std::ofstream(folder_ / "scenario.ini") << scenario << "\n";
    argv.push_back("--scenario");
    argv.push_back((folder_ / "scenario.ini").string());
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  try {
    pid_ = detail::Spawn(argv, fds[1], folder_ / "stderr.txt");
  } catch (...) {
    ::close(fds[0]);
    ::close(fds[1]);
    // The destructor does not run when the constructor throws, so the folder is removed by hand
    // here and below.
    std::filesystem::remove_all(folder_);
    throw;
  }
  ::close(fds[1]);

  // The first line is "PORT <n>", written once the service accepts connections.
  std::string out;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The line may arrive in pieces, so reading goes on until its line break. Waiting 100 ms at a
  // time lets the 30 s limit be checked while nothing arrives.
  while (out.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t n = ::read(fds[0], buf, sizeof buf);
    // End of file means that the service closed its output, so no port will follow and waiting on
    // is pointless.
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  // "PORT 40123" gives 40123; other text leaves the port at 0, which counts as a failed start.
  if (out.rfind("PORT ", 0) == 0) port_ = std::atoi(out.c_str() + 5);
  if (port_ <= 0) {
    std::string why = ReadFile(folder_ / "stderr.txt");
    Stop();
    std::filesystem::remove_all(folder_);
    throw std::runtime_error("the test service did not start: " + why);
  }
}

TestServiceProcess::~TestServiceProcess() {
  Stop();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void TestServiceProcess::Stop() {
  detail::StopChild(pid_);
  // Forgetting the pid keeps a later Stop from passing on a number that the system may have given
  // to another process.
  pid_ = -1;
}

std::string TestServiceProcess::WsdlUrl() const { return Endpoint() + "?wsdl"; }

std::string TestServiceProcess::Endpoint() const { return "http://127.0.0.1:" + std::to_string(port_) + "/service"; }

std::vector<RecordedRequest> TestServiceProcess::Requests() const {
  std::vector<std::filesystem::path> bodies;
  std::error_code ec;
  // With the error code, a record folder that does not exist gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(folder_ / "requests", ec))
    if (entry.path().extension() == ".xml") bodies.push_back(entry.path());
  // Directory order is unspecified; the number that starts each file name puts the requests in
  // order.
  std::sort(bodies.begin(), bodies.end());
  std::vector<RecordedRequest> out;
  for (const auto& body : bodies) {
    RecordedRequest r;
    const std::string stem = body.stem().string();  // nnnn-operation
    // Only the first dash splits: "0003-get-card" gives "get-card".
    r.operation = stem.substr(stem.find('-') + 1);
    r.body = ReadFile(body);
    std::string head = ReadFile(std::filesystem::path(body).replace_extension(".headers"));
    auto nl = head.find('\n');
    r.requestLine = head.substr(0, nl);
    r.headers = nl == std::string::npos ? std::string() : head.substr(nl + 1);
    out.push_back(std::move(r));
  }
  return out;
}

}  // namespace testsupport
