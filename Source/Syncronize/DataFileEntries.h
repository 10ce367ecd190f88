#pragma once
// The entries of a data file (the ZIP archive of an application's cache working copy) are
// outside input. Before anything of it is unpacked, every entry must lie below one of the
// working-copy folder names the package may use, without ".." or an absolute name, and every
// symbolic link must point to a place inside that same working copy. Any thread.
#include <string>
#include <vector>

namespace OrvoStore {

// Raises ESyncEngineException (code 12) naming the archive and the first entry refused.
// AFolders: the allowed first components ("~30200", "~Calc_IT_30200").
void CheckDataFileEntries(const std::string& AZipName, const std::vector<std::string>& AFolders);

} // namespace OrvoStore
