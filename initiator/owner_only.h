// Files that carry a patient's card number are for their owner's eyes only.
#pragma once

#include <string>

namespace initiator {

// Takes read and write away from group and others, keeping the execute bits
// (they hold the file's attribute word). Never fails; a missing file is left alone.
void KeepOwnerOnly(const std::string& path);

}  // namespace initiator
