#pragma once
// Checks of paths that come from outside (archive entries, file lists) before they are joined
// to a folder. Pure text functions; any thread.
#include <string>

namespace OrvoStore {

// Turns `name` into a relative "/"-separated path below some folder. "\" counts as a separator
// too (archives made on Windows sometimes use it). Empty and "." components are dropped; a
// trailing separator is kept (a folder). Refuses (false) names that are absolute ("/x", "\x",
// "\\server\x"), carry a drive ("C:x") or have a ".." component. `out` may end up empty: the
// folder itself.
bool SafeRelativePath(const std::string& name, std::string& out);

// True when a symbolic link stored at the relative path `linkPath` with the text `target` points
// to a place inside the same folder: `target` is relative, its ".." components come first and
// never climb above that folder.
bool SymlinkTargetStaysInside(const std::string& linkPath, const std::string& target);

} // namespace OrvoStore
