#pragma once
// Working files of a restored working copy without rebuilding them: the administrative folder
// keeps one pristine copy of every file, named by its checksum, and a file whose properties
// ask for no translation (no keywords, end-of-line style, special, executable or lock marks)
// is byte for byte its pristine copy. Such a file gets its working name as a second name of the
// pristine copy. The Subversion library never writes into a working file or a pristine copy in
// place (it replaces a working file by renaming a new one over it), so the two names never
// drift apart. Every other file is left missing for the library's own repair to restore.
//
// Threading: the caller's thread; no shared state.
#include <functional>
#include <string>

namespace OrvoStore {

// Links the missing plain working files of the working copy at AWorkingCopy (with a trailing
// "/"). Entries of the administrative database are outside input: a path that leaves the
// working copy, a checksum that is not one, or a pristine copy that is missing or of another
// size is skipped. AOnFile is called after each linked file. Answers how many were linked; a
// database that cannot be read links nothing. Raises only what AOnFile raises.
int LinkPlainWorkingFiles(const std::string& AWorkingCopy, const std::function<void()>& AOnFile);

} // namespace OrvoStore
