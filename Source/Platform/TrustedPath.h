#pragma once
// Whether a file may be run or believed by a process with root's rights: root owns it and every
// folder above it, and nobody else can write any of them, as sudo and ssh check their own files.
// A folder that others may write is accepted only with the sticky bit (as /tmp), and only when
// what lies in it is root's: others cannot then rename or replace it. For any other user the
// answer is always yes: such a process can do nothing that the file's writers could not.
//
// Threading: any thread; no state.
#include <string>

namespace OrvoStore::Platform {

// True when the process has root's rights (its effective user is 0).
bool RunsAsRoot();

// Empty when `path` may be trusted; otherwise why not, naming the file or folder at fault.
// A missing file is trusted (there is nothing to run or believe).
std::string UntrustedReason(const std::string& path);

} // namespace OrvoStore::Platform
