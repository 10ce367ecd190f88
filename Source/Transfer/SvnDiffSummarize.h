#pragma once
// One changed path of a summary of differences between two revisions, as the Subversion
// library reports it. Plain value record; any thread.
#include <functional>
#include <string>

namespace OrvoStore {

// The library's change kinds and node kinds, with the library's numbering.
enum TSvnSummarizeKind : int { skNormal = 0, skAdded = 1, skModified = 2, skDeleted = 3 };
enum TSvnNodeKind : int { nkNone = 0, nkFile = 1, nkDir = 2, nkUnknown = 3, nkSymlink = 4 };

struct TAdmDiffSummarize {
    std::string path;        // relative to the compared URL, "/" separators, UTF-8
    int summarize_kind = skNormal;
    bool prop_changed = false;
    int node_kind = nkNone;
};

// Called once per changed path, on the thread that runs the comparison.
using TSvnDiffSummarizeCallback = std::function<void(const TAdmDiffSummarize& ADiff)>;

} // namespace OrvoStore
