#include "Transfer/SvnDiff.h"

#include "Transfer/SvnEngine.h"

namespace OrvoStore {
namespace {

bool SamePathIgnoringAsciiCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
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
    for (auto& existing : FLsDiff) {
        if (SamePathIgnoringAsciiCase(existing.path, ADiff.path)) {
            existing = ADiff;
            return;
        }
    }
    FLsDiff.push_back(ADiff);
}

bool TSvnDiff::Execute()
{
    FLsDiff.clear();
    // A second run starts from empty lists too, so names never appear twice.
    FDirectoy = {};
    FFiles = {};
    if (!FSvnEngine.DiffSummarize(FRev1, FRev2, [this](const TAdmDiffSummarize& d) { Add(d); }))
        return false;
    for (const auto& record : FLsDiff) {
        TAdmDiff& target = record.node_kind == nkDir ? FDirectoy : FFiles;
        if (record.summarize_kind == skAdded || record.summarize_kind == skModified)
            target.Added.push_back(record.path);
        else if (record.summarize_kind == skDeleted)
            target.Deleted.push_back(record.path);
    }
    return true;
}

} // namespace OrvoStore
