/*
 * Reads the base nodes of a working copy's administrative database through read-only queries and
 * returns them in listing order. It returns nothing when the database file is missing, is not a
 * regular file, cannot be queried or records local changes.
 */
#include "Transfer/WorkingCopyEntries.h"

#include "Platform/SqliteDb.h"
#include "Utils/PathListingOrder.h"

#include <algorithm>
#include <sys/stat.h>

namespace OrvoStore {

std::optional<std::vector<TWorkingCopyEntry>> ReadWorkingCopyEntries(const std::string& AWorkingCopy)
{
    // AWorkingCopy must end with "/", because the database path is appended to it without a
    // separator.
    const std::string dbPath = AWorkingCopy + ".svn/wc.db";
    struct stat st {};
    if (lstat(dbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    std::vector<TWorkingCopyEntry> entries;
    try {
        Platform::TSqliteDb db(dbPath, Platform::TSqliteDb::TMode::ReadOnly);
        // A single row, either a node with op_depth above zero or any actual_node row, is enough
        // to count as a local change.
        Platform::TSqliteStatement changes =
            db.Prepare("SELECT 1 FROM nodes WHERE op_depth > 0 UNION ALL SELECT 1 FROM actual_node LIMIT 1");
        if (changes.Step())
            return std::nullopt;
        Platform::TSqliteStatement rows = db.Prepare(
            "SELECT n.local_relpath, n.kind, p.size FROM nodes n LEFT JOIN pristine p ON p.checksum = n.checksum "
            "WHERE n.op_depth = 0 AND n.presence = 'normal' AND n.kind IN ('dir', 'file', 'symlink') "
            "AND n.file_external IS NULL");
        while (rows.Step()) {
            TWorkingCopyEntry row;
            row.Path = rows.ColumnText(0);
            row.IsDir = rows.ColumnText(1) == "dir";
            // A file whose checksum has no pristine row gives a NULL size, and so a size of 0.
            row.Size = !row.IsDir && rows.ColumnType(2) == 1 /* SQLITE_INTEGER */ ? rows.ColumnInt64(2) : 0;
            entries.push_back(std::move(row));
        }
    } catch (const Platform::ESqliteError&) {
        return std::nullopt;
    }
    std::sort(entries.begin(), entries.end(),
              [](const TWorkingCopyEntry& a, const TWorkingCopyEntry& b) { return PathListingOrder(a.Path, b.Path); });
    return entries;
}

} // namespace OrvoStore
