#pragma once
// Conversions between the program's UTF-8 text and the other encodings it meets: UTF-16 code
// units (where 16-bit character codes are counted or stored), code page 1252 (the 8-bit
// encoding of older files) and byte-order-marked file contents. Pure functions, thread-safe.
#include <cstdint>
#include <string>
#include <string_view>

namespace OrvoStore {

// UTF-8 to UTF-16 code units. Invalid byte sequences become U+FFFD. Three-byte encodings of
// surrogate code points are decoded to those code units, so every result of Utf16ToUtf8
// converts back unchanged.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8. A valid surrogate pair becomes one four-byte sequence; a lone
// surrogate is written as its three-byte form so that no code unit is lost.
std::string Utf16ToUtf8(std::u16string_view text);

// Code page 1252 bytes to UTF-8 (the five unassigned bytes map to the C1 controls of the same
// value, as Windows maps them).
std::string Cp1252ToUtf8(std::string_view bytes);
// UTF-8 to code page 1252; characters the code page lacks become "?".
std::string Utf8ToCp1252(std::string_view text);

// Decodes UTF-16 bytes, little- or big-endian, without byte-order mark (an odd last byte is
// dropped).
std::string Utf16BytesToUtf8(std::string_view bytes, bool bigEndian);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t codePoint);
// Decodes the code points of UTF-8 text (invalid sequences give U+FFFD).
std::u32string Utf8ToCodePoints(std::string_view text);
std::string CodePointsToUtf8(std::u32string_view codePoints);

} // namespace OrvoStore
