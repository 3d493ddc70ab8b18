// The single-byte code page of the PDF writer (Windows-1252): every text of a
// document is written one byte per character, converted at this boundary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pdf {

// UTF-8 text as Windows-1252 bytes; a character the code page lacks, and a
// byte that is not valid UTF-8, becomes "?".
std::string ToAnsi(std::string_view utf8);

// The Unicode code point of a Windows-1252 byte (the five unassigned bytes map
// to the C1 control of the same value).
char32_t AnsiToUnicode(unsigned char code);

// Two uppercase hexadecimal digits per byte: "AB" gives "4142".
std::string StringToHex(std::string_view ansi);

// A text shown on the page: "<" + StringToHex(ansi) + "> Tj".
std::string HexShow(std::string_view ansi);

// A text string of the document information: the literal string "(...)" when
// the text is plain ASCII, else "<FEFF...>", UTF-16BE with its byte-order mark,
// so that readers show the Windows-1252 letters as they are (a literal would be
// read as PDFDocEncoding, which differs from Windows-1252).
std::string TextString(std::string_view ansi);

// The hexadecimal digits of a bookmark's title: StringToHex(ansi) when every
// byte means the same in PDF's own text encoding as in Windows-1252, else
// "FEFF" and the text in UTF-16BE, so that "€", dashes, curly quotes and "™"
// (0x80 to 0x9F, where the two differ) read as written.
std::string TitleHex(std::string_view ansi);

// A name object: "/" and the name's Windows-1252 bytes, every byte outside
// "!" to "~", every delimiter and "#" written as "#" and two hexadecimal digits,
// so that "F 1" is "/F#201".
std::string PdfName(std::string_view utf8);

// The body of a PDF literal string: a backslash before every "\", "(" and ")".
std::string EscapeLiteral(std::string_view ansi);

}  // namespace pdf
