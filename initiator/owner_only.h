// Files that carry a patient's card number are for their owner's eyes only.
#pragma once

#include <string>

#include "platform/files.h"

namespace initiator {

// Takes read and write away from group and others, keeping the execute bits
// (they hold the file's attribute word), and says so in the message log.
// Never fails; a missing file, a symbolic link or another user's file is left
// alone (Refused).
platform::OwnerOnly KeepOwnerOnly(const std::string& path);

}  // namespace initiator
