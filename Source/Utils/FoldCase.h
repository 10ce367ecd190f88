#pragma once
// Case folding for comparisons "ignoring case" of names and paths: ASCII and the Latin-1
// letters (UTF-8 "à".."þ" and "À".."Þ"). Pure functions; any thread.
#include <string>

namespace OrvoStore {

// Upper case of ASCII and Latin-1 letters; every other byte unchanged.
std::string FoldUpper(const std::string& text);
bool EqualsFolded(const std::string& a, const std::string& b);
// True when `needle` occurs in `haystack`, ignoring case.
bool ContainsFolded(const std::string& haystack, const std::string& needle);

} // namespace OrvoStore
