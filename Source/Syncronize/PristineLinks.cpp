#include "Syncronize/PristineLinks.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/SqliteDb.h"
#include "Utils/SafeRelativePath.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore {
namespace {

// Properties that change the bytes or the mode of a working file against its pristine copy.
bool NeedsTranslation(const std::string& properties)
{
    for (const char* name : {"svn:keywords", "svn:eol-style", "svn:special", "svn:executable", "svn:needs-lock"})
        if (properties.find(name) != std::string::npos)
            return true;
    return false;
}

bool IsSha1Hex(const std::string& text)
{
    if (text.size() != 40)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

std::string ParentOf(const std::string& rel)
{
    const std::size_t at = rel.rfind('/');
    return at == std::string::npos ? std::string() : rel.substr(0, at);
}

} // namespace

int LinkPlainWorkingFiles(const std::string& AWorkingCopy, const std::function<void()>& AOnFile)
{
    const std::string admin = AWorkingCopy + ".svn/";
    struct stat dbStat {};
    if (lstat((admin + "wc.db").c_str(), &dbStat) != 0 || !S_ISREG(dbStat.st_mode))
        return 0;
    int linked = 0;
    try {
        Platform::TSqliteDb db(admin + "wc.db", Platform::TSqliteDb::TMode::ReadOnly);
        // Base nodes only: a node with local changes, a conflict or changed properties of its
        // own is left to the library.
        Platform::TSqliteStatement rows = db.Prepare(
            "SELECT n.local_relpath, n.checksum, n.properties, n.translated_size, n.last_mod_time FROM nodes n "
            "WHERE n.op_depth = 0 AND n.presence = 'normal' AND n.kind = 'file' "
            "AND NOT EXISTS (SELECT 1 FROM nodes w WHERE w.wc_id = n.wc_id AND w.local_relpath = n.local_relpath "
            "AND w.op_depth > 0) "
            "AND NOT EXISTS (SELECT 1 FROM actual_node a WHERE a.wc_id = n.wc_id AND a.local_relpath = n.local_relpath)");
        Platform::TConfinedFolder folder(AWorkingCopy, false);
        const unsigned mode = Platform::TConfinedFolder::DefaultFileMode();
        while (rows.Step()) {
            std::string rel;
            const std::string name = rows.ColumnText(0);
            if (!SafeRelativePath(name, rel) || rel.empty() || rel.back() == '/' || rel == ".svn" ||
                rel.rfind(".svn/", 0) == 0)
                continue;
            const std::string checksum = rows.ColumnText(1);
            if (checksum.rfind("$sha1$", 0) != 0 || !IsSha1Hex(checksum.substr(6)))
                continue;
            if (rows.ColumnType(2) != 5 /* SQLITE_NULL */ && NeedsTranslation(rows.ColumnText(2)))
                continue;
            const std::string hex = checksum.substr(6);
            const std::string pristine = admin + "pristine/" + hex.substr(0, 2) + "/" + hex + ".svn-base";
            struct stat st {};
            if (lstat(pristine.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (rows.ColumnType(3) == 1 /* SQLITE_INTEGER */ && rows.ColumnInt64(3) != st.st_size)
                continue;
            struct stat existing {};
            if (lstat((AWorkingCopy + rel).c_str(), &existing) == 0 || errno != ENOENT)
                continue; // something stands there already (or the way is blocked): not ours to replace
            const std::string parent = ParentOf(rel);
            if (!parent.empty())
                folder.MakeFolders(parent);
            // The working file gets the mode a new file gets, as the library's own would.
            if ((st.st_mode & 0777u) != mode)
                chmod(pristine.c_str(), mode);
            if (!folder.LinkFile(rel, pristine))
                return linked; // this file system gives no second names: the repair does it all
            // The time the database recorded lets the library see the file as unchanged
            // without reading it.
            if (rows.ColumnType(4) == 1) {
                const std::int64_t micros = rows.ColumnInt64(4);
                const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(micros / 1000000),
                                                            static_cast<long>(micros % 1000000) * 1000}};
                utimensat(AT_FDCWD, (AWorkingCopy + rel).c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            ++linked;
            if (AOnFile)
                AOnFile();
        }
    } catch (const Platform::ESqliteError&) {
        // An unreadable database: the library's repair rebuilds every file.
    } catch (const EOSError&) {
        // A folder in the way: the repair handles what is left.
    }
    return linked;
}

} // namespace OrvoStore
