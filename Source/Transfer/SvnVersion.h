#pragma once
// The version of the Subversion client library this process has loaded. A working copy records
// the format of the library that wrote it; comparing this text with the one an installation
// recorded tells whether its saved working copy needs an upgrade. Any thread.
#include <string>

namespace OrvoStore {

// "major.minor.patch" of the loaded libsvn_client (for example "1.14.2").
std::string SvnLibraryVersion();

} // namespace OrvoStore
