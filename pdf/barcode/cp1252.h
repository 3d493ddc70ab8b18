// Windows-1252, the byte code of the barcode encoders: every text crosses from
// UTF-8 here on its way in and back on its way out.
#pragma once

#include <string>
#include <string_view>

namespace barcode {

// A character the code page lacks, or a malformed UTF-8 sequence, becomes "?".
std::string Utf8ToCp1252(std::string_view utf8);

// Total: the five codes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) stand for the control characters of the same number, as Windows reads them.
std::string Cp1252ToUtf8(std::string_view bytes);

}  // namespace barcode
