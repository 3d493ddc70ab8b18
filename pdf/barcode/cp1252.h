// Windows-1252, the byte code of the barcode encoders: every text crosses from
// UTF-8 here on its way in and back on its way out.
#pragma once

#include <string>
#include <string_view>

namespace barcode {

// A character the code page lacks, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);

// Total: the five codes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) come back as the control characters of the same number, so every byte
// has a character and the character converts back to the byte.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace barcode
