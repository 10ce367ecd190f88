#pragma once
// Reading one value of an INI file ("[Section]" lines, "Key=Value" lines, ";" and "#" comments,
// an optional UTF-8 byte-order mark; section and key names compared ignoring case, with the
// program's text helpers).
// Any thread.
#include <string>

namespace OrvoStore {

// True and the trimmed value when the key exists in the section; false when it, the section or
// the file is missing or unreadable.
bool ReadIniValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                  std::string& AValue);

} // namespace OrvoStore
