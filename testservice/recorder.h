// Keeps every request the service receives, so that tests can look at what
// went over the wire.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace testservice {

class Recorder {
 public:
  explicit Recorder(std::string folder) : folder_(std::move(folder)) {}

  // Writes <folder>/NNNN-<operation>.headers (request line and headers), then
  // <folder>/NNNN-<operation>.xml (the body), each complete when it appears.
  void Record(const std::string& requestLine, const std::vector<std::pair<std::string, std::string>>& headers,
              const std::string& operation, const std::string& body);

 private:
  std::string folder_;
  std::atomic<int> next_{1};
};

}  // namespace testservice
