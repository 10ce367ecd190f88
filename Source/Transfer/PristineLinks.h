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

// The pristine copies themselves, for a working copy whose administrative folder was unpacked
// without them: a file of the installation at AInstallDir (with a trailing "/") that is still
// what the database recorded for its working file (same size, same modification time, the mode
// a new file gets) and asks for no translation becomes the second name of its missing pristine
// copy, so that it need not be unpacked. A user's change that keeps both size and time is not
// seen, as the library itself would not see it. Links inside the installation are never
// followed. AOnFile is called after each linked copy; answers how many were linked.
int LinkPristinesFromInstallation(const std::string& AWorkingCopy, const std::string& AInstallDir,
                                  const std::function<void()>& AOnFile);

} // namespace OrvoStore
