#pragma once
// Older names of the case-insensitive helpers of TextUtils.h, kept for existing callers.
#include "Base/TextUtils.h"

#include <string>

namespace OrvoStore {

inline std::string FoldUpper(const std::string& text) { return TextUpperCase(text); }
inline bool EqualsFolded(const std::string& a, const std::string& b) { return SameText(a, b); }
// True when `needle` occurs in `haystack`, ignoring case.
inline bool ContainsFolded(const std::string& haystack, const std::string& needle)
{
    return TextPos(needle, haystack) != std::string::npos;
}

} // namespace OrvoStore
