#pragma once
// Strict text-to-value conversions of the state-file readers. The Str* forms raise
// EConvertError naming the text; the Try* forms answer false instead. Thread-safe.
#include <cstdint>
#include <string>

namespace OrvoStore {

// An optional sign followed by decimal digits, within the type's range; nothing else (no blanks).
std::int32_t StrToInt(const std::string& text);
std::int64_t StrToInt64(const std::string& text);
bool TryStrToInt(const std::string& text, std::int32_t& value);
bool TryStrToInt64(const std::string& text, std::int64_t& value);

// A number (any value other than zero is true; decimals in the user's format) or, ignoring
// case, "True" or "False".
bool StrToBool(const std::string& text);
bool TryStrToBool(const std::string& text, bool& value);

// Booleans as the state files write them: "-1" and "0".
inline std::string BoolToStr(bool value) { return value ? "-1" : "0"; }

} // namespace OrvoStore
