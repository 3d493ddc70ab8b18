// The service's dates ("yyyymmdd") as the callers read them ("yyyy/mm/dd").
#pragma once

#include <string>
#include <string_view>

namespace initiator {

// A numeric text becomes its first four characters, "/", its fifth and sixth,
// "/", and its last two; anything else gives "". Never fails.
std::string FormatearFecha(std::string_view text);

}  // namespace initiator
