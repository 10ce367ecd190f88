#pragma once
// The entries of a data file (the ZIP archive of an application's cache working copy) are
// outside input. Before anything of it is unpacked, every entry must lie below one of the
// working-copy folder names the package may use, without ".." or an absolute name, and every
// symbolic link must point to a place inside that same working copy. Any thread.
#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore {

// Raises ESyncEngineException (code 12) naming the archive and the first entry refused.
// AFolders: the allowed first components ("~30200", "~Calc_IT_30200"). AMaxUnpacked, when above
// 0, bounds what the entries announce together once unpacked: an archive beyond it is refused
// before anything is written (the extraction itself never writes more than an entry announces).
void CheckDataFileEntries(const std::string& AZipName, const std::vector<std::string>& AFolders,
                          std::int64_t AMaxUnpacked = 0);

// The most an application's data file may unpack to: its working copy holds each file twice
// (the file and its pristine copy), so twice the size the descriptor announces (ADirSizeMByte)
// and a margin; without an announced size, a hundred times the data file's own size.
std::int64_t DataFileUnpackLimit(std::int64_t ADirSizeMByte, std::int64_t ADataFileBytes);

} // namespace OrvoStore
