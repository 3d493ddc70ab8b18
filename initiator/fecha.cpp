#include "initiator/fecha.h"

#include "platform/convert.h"

namespace initiator {

std::string FormatearFecha(std::string_view text) {
  if (text.empty() || !platform::IsNumeric(text)) return {};
  // Left$, Mid$ and Right$: a short text gives what it has.
  std::string_view year = text.substr(0, 4);
  std::string_view month = text.size() > 4 ? text.substr(4, 2) : std::string_view();
  std::string_view day = text.size() > 2 ? text.substr(text.size() - 2) : text;
  std::string out;
  out.reserve(10);
  out.append(year).append("/").append(month).append("/").append(day);
  return out;
}

}  // namespace initiator
