#pragma once
// Which paths differ between two revisions of an application's repository, sorted into
// folders and files, added (or changed) and deleted. The sync engine takes the added-or-changed
// files as the list of what an update brings.
//
// Threading: created, executed and read by one thread (the job's worker).
#include "Transfer/SvnDiffSummarize.h"

#include <string>
#include <unordered_map>
#include <vector>

namespace OrvoStore {

class TSvnEngine;

struct TAdmDiff {
    std::vector<std::string> Added;   // added or modified, in the order the library reported them
    std::vector<std::string> Deleted;
};

class TSvnDiff {
public:
    // The engine is not owned and must outlive this object; it supplies the repository URL
    // and reports failures through its OnCancel.
    TSvnDiff(TSvnEngine& ASvnEngine, int ARev1, int ARev2);

    // Compares the engine's URL at ARev1 with the same URL at ARev2. False when the library
    // call failed (already reported through the engine).
    bool Execute();

    const TAdmDiff& Directoy() const noexcept { return FDirectoy; }
    const TAdmDiff& Files() const noexcept { return FFiles; }
    // Every changed path in the library's order; a path reported again replaces its first record.
    const std::vector<TAdmDiffSummarize>& Records() const noexcept { return FLsDiff; }
    // The number of names in the four lists (property-only changes are not counted).
    int Count() const noexcept;

private:
    void Add(const TAdmDiffSummarize& ADiff);

    TSvnEngine& FSvnEngine;
    int FRev1;
    int FRev2;
    std::vector<TAdmDiffSummarize> FLsDiff;
    std::unordered_map<std::string, std::size_t> FIndex; // upper-case path -> place in FLsDiff
    TAdmDiff FDirectoy;
    TAdmDiff FFiles;
};

} // namespace OrvoStore
