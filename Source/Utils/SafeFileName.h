#pragma once
// Names that come from outside (descriptor values, records read back from disk) and become one
// file or folder name inside a folder the program owns. A safe name is one path component: not
// empty, not "." or "..", without "/" or "\" (the registry's key separator, and a separator in
// archives made on Windows), without control characters and at most 255 bytes long.
// Pure text functions; any thread.
#include <string>

namespace OrvoStore {

// Why `AName` cannot be used as one file or folder name, or "" when it can.
std::string FileNameProblem(const std::string& AName);

// `AName` itself when it is a safe name; otherwise raises EOSError saying which name (`AWhat`)
// was refused and why. Path builders call it as their last check before joining a name.
const std::string& CheckedFileName(const std::string& AName, const char* AWhat);

} // namespace OrvoStore
