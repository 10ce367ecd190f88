/*
 * Collects the library's summary records through the engine's DiffSummarize, merging repeated
 * paths that differ only in ASCII letter case. It then sorts the records into folder and file
 * lists of added-or-modified and deleted names. Execute must run before the lists are read.
 */
#include "Transfer/SvnDiff.h"

#include "Transfer/SvnEngine.h"

namespace OrvoStore {
namespace {

std::string UpperAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

TSvnDiff::TSvnDiff(TSvnEngine& ASvnEngine, int ARev1, int ARev2)
    : FSvnEngine(ASvnEngine), FRev1(ARev1), FRev2(ARev2)
{
}

int TSvnDiff::Count() const noexcept
{
    return static_cast<int>(FDirectoy.Added.size() + FDirectoy.Deleted.size() + FFiles.Added.size() +
                            FFiles.Deleted.size());
}

void TSvnDiff::Add(const TAdmDiffSummarize& ADiff)
{
    // The map keeps each upper-case path's position, so a path reported again, in any letter case,
    // overwrites its record in place and keeps the first place.
    const auto [it, inserted] = FIndex.emplace(UpperAscii(ADiff.path), FLsDiff.size());
    if (inserted)
        FLsDiff.push_back(ADiff);
    else
        FLsDiff[it->second] = ADiff;
}

bool TSvnDiff::Execute()
{
    FLsDiff.clear();
    FIndex.clear();
    // A second run starts from empty lists too, so names never appear twice.
    FDirectoy = {};
    FFiles = {};
    if (!FSvnEngine.DiffSummarize(FRev1, FRev2, [this](const TAdmDiffSummarize& d) { Add(d); }))
        return false;
    for (const auto& record : FLsDiff) {
        TAdmDiff& target = record.node_kind == nkDir ? FDirectoy : FFiles;
        // Records of kind skNormal (property-only changes) go into neither list.
        if (record.summarize_kind == skAdded || record.summarize_kind == skModified)
            target.Added.push_back(record.path);
        else if (record.summarize_kind == skDeleted)
            target.Deleted.push_back(record.path);
    }
    return true;
}

} // namespace OrvoStore
