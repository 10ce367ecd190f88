#pragma once
// The folder an offline package is written into. The package keeps a record of the files it
// makes there ("OfflinePackage.info": one relative path per line); a new package removes only
// what an earlier one recorded, so a folder that also holds the user's own files keeps them.
// Pure file work on the calling thread (the manager's main thread); no state between calls.
#include <string>
#include <vector>

namespace OrvoStore {

inline constexpr const char* OfflinePackageRecordName = "OfflinePackage.info";
// The setup program copied beside an offline package, and the release mark of a master copy.
inline constexpr const char* OfflinePackageSetupName = "Setup.exe";
std::string OfflinePackageMarkName(long long AIdRilascio);

struct TPackageFolderCleanup {
    std::vector<std::string> Removed; // relative paths of an earlier package's files
    std::vector<std::string> Foreign; // relative paths left in place: not made by a package
};

// Removes from `AFolder` (with a trailing "/") the files and then the emptied folders that the
// record of an earlier package lists, and the record itself; a listed name that is a folder or
// leads outside the folder is left. Answers what went and what else the folder holds (the
// top level and the data-file folder, without descending further); files with the same bytes
// as `ARunningProgram` (the setup program kept beside its package) count as the package's own.
// A missing folder is an empty one. Raises EOSError when the folder cannot be opened.
TPackageFolderCleanup ClearEarlierPackage(const std::string& AFolder, const std::string& ARunningProgram);

// Writes the record of the package about to be made in `AFolder`: the relative paths in
// `AFiles`, the record's own name first. Written before the files, so that a package that is
// interrupted half-way is still recognised as one. Raises on failure.
void WritePackageRecord(const std::string& AFolder, const std::vector<std::string>& AFiles);

} // namespace OrvoStore
