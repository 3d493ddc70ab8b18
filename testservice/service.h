// What the test service does with one SOAP request.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testservice/scenario.h"

namespace testservice {

using Fields = std::map<std::string, std::string>;  // lower-case element name -> text

struct Request {
  std::string operation;  // empty when the body is no SOAP request
  std::string error;      // why it is not
  Fields fields;          // children of the operation's part
  std::vector<Fields> items;  // batch: the items of `dispensaciones`
};

struct Reply {
  int status = 200;
  std::string body;
  int delayMs = 0;  // wait this long before answering
};

Request ParseRequest(const std::string& body);
Reply Answer(const Scenario& scenario, const Request& request);

}  // namespace testservice
