#pragma once
// Which C library and C++ library the system has: the highest symbol version that a shared
// library defines (GLIBC_2.36, GLIBCXX_3.4.30), read from its ELF version definitions. The first
// stage compares them with the carried ones to decide which to use. Single-threaded.
#include <string>
#include <vector>

namespace OrvoStore::Stage {

using TVersion = std::vector<int>;   // {2, 36}; empty when unknown

// "2.36" -> {2, 36}; empty for text that is not dotted numbers.
TVersion ParseVersion(const std::string& text);
// Negative, zero or positive as a is older than, equal to or newer than b (missing parts are 0).
int CompareVersions(const TVersion& a, const TVersion& b);

// The highest version named `prefix` + dotted numbers that the ELF file defines; empty when the
// file is missing, not a 64-bit little-endian ELF file, or defines none.
TVersion HighestDefinedVersion(const std::string& fileName, const std::string& prefix);

// The first of the usual places of a system library (Debian's multiarch folder, /lib64,
// /usr/lib) where `soname` exists; "" when none has it.
std::string FindSystemLibrary(const std::string& soname);

} // namespace OrvoStore::Stage
