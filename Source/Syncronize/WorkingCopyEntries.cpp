#include "Syncronize/WorkingCopyEntries.h"

#include "Platform/SqliteDb.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace OrvoStore {
namespace {

// Byte order with "/" before every other character: a folder's entries follow it directly.
bool ListingOrder(const std::string& a, const std::string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] == b[i])
            continue;
        if (a[i] == '/')
            return true;
        if (b[i] == '/')
            return false;
        return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
    }
    return a.size() < b.size();
}

} // namespace

bool ListWorkingCopyEntries(const std::string& AWorkingCopy, TFileList& AList)
{
    AList.Clear();
    const std::string dbPath = AWorkingCopy + ".svn/wc.db";
    struct stat st {};
    if (lstat(dbPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    std::vector<TProgressInfo> entries;
    try {
        Platform::TSqliteDb db(dbPath, Platform::TSqliteDb::TMode::ReadOnly);
        Platform::TSqliteStatement changes =
            db.Prepare("SELECT 1 FROM nodes WHERE op_depth > 0 UNION ALL SELECT 1 FROM actual_node LIMIT 1");
        if (changes.Step())
            return false;
        Platform::TSqliteStatement rows = db.Prepare(
            "SELECT n.local_relpath, n.kind, p.size FROM nodes n LEFT JOIN pristine p ON p.checksum = n.checksum "
            "WHERE n.op_depth = 0 AND n.presence = 'normal' AND n.kind IN ('dir', 'file', 'symlink') "
            "AND n.file_external IS NULL");
        while (rows.Step()) {
            TProgressInfo info;
            info.Path = rows.ColumnText(0);
            info.FileInfo = info.Path;
            info.IsDir = rows.ColumnText(1) == "dir";
            info.ByteMove = !info.IsDir && rows.ColumnType(2) == 1 /* SQLITE_INTEGER */ ? rows.ColumnInt64(2) : 0;
            info.Action = -1;
            entries.push_back(std::move(info));
        }
    } catch (const Platform::ESqliteError&) {
        AList.Clear();
        return false;
    }
    std::sort(entries.begin(), entries.end(),
              [](const TProgressInfo& a, const TProgressInfo& b) { return ListingOrder(a.Path, b.Path); });
    for (const TProgressInfo& info : entries) {
        if (!IsSafeFileListKey(info.Path))
            continue;
        AList.Add(info.Path, info);
    }
    return !AList.IsEmpty();
}

} // namespace OrvoStore
