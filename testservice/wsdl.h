// The service description that the test service serves.
#pragma once

#include <string>

namespace testservice {

inline constexpr const char* kTargetNamespace = "urn:velmora:receta";

// WSDL 1.1, rpc style with SOAP encoding, with its port at `endpoint`.
std::string Wsdl(const std::string& endpoint);

}  // namespace testservice
