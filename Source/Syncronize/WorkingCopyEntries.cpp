/*
 * Reads a Subversion working copy's wc.db read-only, sorts its base-revision rows as a listing
 * would, and adds those the file list accepts. It gives up with an empty list when the database is
 * missing, is not a regular file, cannot be queried or shows local changes.
 */
#include "Syncronize/WorkingCopyEntries.h"

#include "Platform/SqliteDb.h"
#include "Utils/PathListingOrder.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace OrvoStore {

bool ListWorkingCopyEntries(const std::string& AWorkingCopy, TFileList& AList)
{
    AList.Clear();
    const std::string dbPath = AWorkingCopy + ".svn/wc.db";
    struct stat st {};
    // lstat rather than stat: a symbolic link at wc.db is refused, not followed.
    if (lstat(dbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    struct TRow {
        std::string Path;
        std::int64_t Size = 0;
        bool IsDir = false;
    };
    std::vector<TRow> entries;
    try {
        Platform::TSqliteDb db(dbPath, Platform::TSqliteDb::TMode::ReadOnly);
        Platform::TSqliteStatement changes =
            db.Prepare("SELECT 1 FROM nodes WHERE op_depth > 0 UNION ALL SELECT 1 FROM actual_node LIMIT 1");
        // A single row of a working layer (op_depth above 0) or of actual_node is enough to count
        // as a local change.
        if (changes.Step())
            return false;
        Platform::TSqliteStatement rows = db.Prepare(
            "SELECT n.local_relpath, n.kind, p.size FROM nodes n LEFT JOIN pristine p ON p.checksum = n.checksum "
            "WHERE n.op_depth = 0 AND n.presence = 'normal' AND n.kind IN ('dir', 'file', 'symlink') "
            "AND n.file_external IS NULL");
        while (rows.Step()) {
            TRow row;
            row.Path = rows.ColumnText(0);
            row.IsDir = rows.ColumnText(1) == "dir";
            // The size is taken only from an integer pristine size. A missing pristine row yields
            // NULL through the LEFT JOIN, and so 0.
            row.Size = !row.IsDir && rows.ColumnType(2) == 1 /* SQLITE_INTEGER */ ? rows.ColumnInt64(2) : 0;
            entries.push_back(std::move(row));
        }
    } catch (const Platform::ESqliteError&) {
        AList.Clear();
        return false;
    }
    std::sort(entries.begin(), entries.end(), [](const TRow& a, const TRow& b) { return PathListingOrder(a.Path, b.Path); });
    for (const TRow& row : entries) {
        if (!IsSafeFileListKey(row.Path))
            continue;
        AList.Add(row.Path, row.Size, row.IsDir, true);
    }
    // No rows, or only refused paths, also answers false.
    return !AList.IsEmpty();
}

} // namespace OrvoStore
