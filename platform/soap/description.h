// What the SOAP client takes from a WSDL 1.1 service description.
#pragma once

#include <string>
#include <vector>

#include "platform/xml/document.h"

namespace platform::soap::detail {

struct Part {
  std::string name;
  std::string elementName;       // document style: the part's element (local name)
  std::string elementNamespace;  // and its namespace
};

struct Operation {
  std::string name;
  std::string soapAction;
  bool rpc = false;        // style rpc (else document)
  bool encoded = false;    // use encoded (else literal)
  std::string nameSpace;   // soap:body namespace (rpc wrapper); the target namespace when absent
  std::string encodingStyle;
  std::vector<Part> input;
  std::vector<Part> output;
};

struct ServiceDescription {
  std::string endpoint;
  std::vector<Operation> operations;

  // Name compared without regard to letter case; nullptr when absent.
  const Operation* Find(std::string_view name) const;
};

// Reads the first SOAP 1.1 port of the description. Raises kDescriptionInvalid.
ServiceDescription ReadDescription(const xml::Document& wsdl);

}  // namespace platform::soap::detail
