// The one test an identifier passes before it names an exchange file or an
// audit section.
#pragma once

#include <string_view>

namespace dispensing {

// True when `id` can be used as a plain file title and as an INI section name:
// not empty, valid UTF-8, no blank, no control character (C0, DEL, C1), none
// of \ / : * ? " < > | [ ], not "." and no ".." anywhere, at most 100 characters.
bool IsValidIdentifier(std::string_view id);

}  // namespace dispensing
