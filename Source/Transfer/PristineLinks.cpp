#include "Transfer/PristineLinks.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/SqliteDb.h"
#include "Platform/UniqueFd.h"
#include "Utils/SafeRelativePath.h"
#include "Base/Exceptions.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <set>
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

// One file of the base revision whose working file is its pristine copy byte for byte.
struct TPlainFile {
    std::string Rel;         // checked relative path in the working copy
    std::string Pristine;    // its pristine copy, relative to the pristine folder ("ab/ab12....svn-base")
    std::int64_t Size = -1;  // the size the database recorded, -1 when it has none
    std::int64_t MTimeUs = -1; // the working file's time the database recorded, -1 when none
};

// Calls AOnFile for every plain file of the base revision the database of AWorkingCopy records.
// Entries are outside input: a path that leaves the working copy or a checksum that is not one
// is skipped. A database that cannot be read gives nothing.
void ForEachPlainFile(const std::string& AWorkingCopy, const std::function<void(const TPlainFile&)>& AOnFile)
{
    const std::string admin = AWorkingCopy + ".svn/";
    struct stat dbStat {};
    if (lstat((admin + "wc.db").c_str(), &dbStat) != 0 || !S_ISREG(dbStat.st_mode))
        return;
    Platform::TSqliteDb db(admin + "wc.db", Platform::TSqliteDb::TMode::ReadOnly);
    // Base nodes only: a node with local changes, a conflict or changed properties of its own is
    // left to the library.
    Platform::TSqliteStatement rows = db.Prepare(
        "SELECT n.local_relpath, n.checksum, n.properties, n.translated_size, n.last_mod_time FROM nodes n "
        "WHERE n.op_depth = 0 AND n.presence = 'normal' AND n.kind = 'file' "
        "AND NOT EXISTS (SELECT 1 FROM nodes w WHERE w.wc_id = n.wc_id AND w.local_relpath = n.local_relpath "
        "AND w.op_depth > 0) "
        "AND NOT EXISTS (SELECT 1 FROM actual_node a WHERE a.wc_id = n.wc_id AND a.local_relpath = n.local_relpath)");
    while (rows.Step()) {
        TPlainFile file;
        if (!SafeRelativePath(rows.ColumnText(0), file.Rel) || file.Rel.empty() || file.Rel.back() == '/' ||
            file.Rel == ".svn" || file.Rel.rfind(".svn/", 0) == 0)
            continue;
        const std::string checksum = rows.ColumnText(1);
        if (checksum.rfind("$sha1$", 0) != 0 || !IsSha1Hex(checksum.substr(6)))
            continue;
        if (rows.ColumnType(2) != 5 /* SQLITE_NULL */ && NeedsTranslation(rows.ColumnText(2)))
            continue;
        const std::string hex = checksum.substr(6);
        file.Pristine = hex.substr(0, 2) + "/" + hex + ".svn-base";
        if (rows.ColumnType(3) == 1 /* SQLITE_INTEGER */)
            file.Size = rows.ColumnInt64(3);
        if (rows.ColumnType(4) == 1)
            file.MTimeUs = rows.ColumnInt64(4);
        AOnFile(file);
    }
}

// The working copy's pristine folder, opened (and made when asked) without following a link.
Platform::TUniqueFd OpenPristineFolder(const std::string& AWorkingCopy, bool ACreate)
{
    const std::string folder = AWorkingCopy + ".svn/pristine";
    if (ACreate)
        mkdir(folder.c_str(), 0777);
    return Platform::TUniqueFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

} // namespace

int LinkPristinesFromInstallation(const std::string& AWorkingCopy, const std::string& AInstallDir,
                                  const std::function<void()>& AOnFile)
{
    int linked = 0;
    try {
        struct stat installStat {};
        if (stat(AInstallDir.c_str(), &installStat) != 0 || !S_ISDIR(installStat.st_mode))
            return 0;
        const Platform::TConfinedFolder installation(AInstallDir, false);
        const unsigned mode = Platform::TConfinedFolder::DefaultFileMode();
        const Platform::TUniqueFd pristines = OpenPristineFolder(AWorkingCopy, true);
        if (!pristines.Valid())
            return 0;
        std::set<std::string> made; // pristine folders made (or found) already
        ForEachPlainFile(AWorkingCopy, [&](const TPlainFile& AFile) {
            if (AFile.Size < 0 || AFile.MTimeUs < 0)
                return;
            const auto unchanged = [&](const struct stat& AInstalled) {
                const std::int64_t micros = static_cast<std::int64_t>(AInstalled.st_mtim.tv_sec) * 1000000 +
                                            AInstalled.st_mtim.tv_nsec / 1000;
                // The library's own test for an unchanged working file, and the mode that the
                // pristine copy's other names get (the installed file's mode stays as it is).
                return AInstalled.st_size == AFile.Size && micros == AFile.MTimeUs &&
                       (AInstalled.st_mode & 0777u) == mode;
            };
            const std::string folder = AFile.Pristine.substr(0, 2);
            if (!made.count(folder)) {
                if (mkdirat(pristines.Get(), folder.c_str(), 0777) != 0 && errno != EEXIST)
                    return;
                made.insert(folder);
            }
            // A copy made already (files with equal bytes share one) makes the link fail.
            if (!installation.LinkOut(AFile.Rel, pristines.Get(), AFile.Pristine, unchanged))
                return;
            ++linked;
            if (AOnFile)
                AOnFile();
        });
    } catch (const Platform::ESqliteError&) {
        // An unreadable database: every pristine copy comes from the archive.
    } catch (const EOSError&) {
        // The installation cannot be read: the same.
    }
    return linked;
}

int LinkPlainWorkingFiles(const std::string& AWorkingCopy, const std::function<void()>& AOnFile)
{
    int linked = 0;
    try {
        Platform::TConfinedFolder folder(AWorkingCopy, false);
        const unsigned mode = Platform::TConfinedFolder::DefaultFileMode();
        const Platform::TUniqueFd pristines = OpenPristineFolder(AWorkingCopy, false);
        if (!pristines.Valid())
            return 0;
        bool linksWork = true;
        std::set<std::string> made; // folders made (or found) already
        ForEachPlainFile(AWorkingCopy, [&](const TPlainFile& AFile) {
            if (!linksWork)
                return;
            struct stat st {};
            if (fstatat(pristines.Get(), AFile.Pristine.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISREG(st.st_mode))
                return;
            if (AFile.Size >= 0 && AFile.Size != st.st_size)
                return;
            const std::string parent = ParentOf(AFile.Rel);
            if (!parent.empty() && !made.count(parent)) {
                try {
                    folder.MakeFolders(parent);
                } catch (const EOSError&) {
                    return; // something else stands in the way: the library restores this one
                }
                made.insert(parent);
            }
            // The working file gets the mode a new file gets, as the library's own would.
            if ((st.st_mode & 0777u) != mode)
                fchmodat(pristines.Get(), AFile.Pristine.c_str(), mode, 0);
            if (!folder.LinkNewFile(AFile.Rel, pristines.Get(), AFile.Pristine)) {
                struct stat existing {};
                if (lstat((AWorkingCopy + AFile.Rel).c_str(), &existing) == 0 || errno != ENOENT)
                    return; // something stands there already (or the way is blocked): not ours to replace
                linksWork = false; // this file system gives no second names: the repair does it all
                return;
            }
            // The time the database recorded lets the library see the file as unchanged
            // without reading it. A file that has it already (to the microsecond the database
            // keeps) is left alone: it may be an installed file, whose time says it is unchanged.
            const std::int64_t micros = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
            if (AFile.MTimeUs >= 0 && micros != AFile.MTimeUs) {
                const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(AFile.MTimeUs / 1000000),
                                                             static_cast<long>(AFile.MTimeUs % 1000000) * 1000}};
                utimensat(pristines.Get(), AFile.Pristine.c_str(), times, AT_SYMLINK_NOFOLLOW);
            }
            ++linked;
            if (AOnFile)
                AOnFile();
        });
    } catch (const Platform::ESqliteError&) {
        // An unreadable database: the library's repair rebuilds every file.
    } catch (const EOSError&) {
        // A folder in the way: the repair handles what is left.
    }
    return linked;
}

} // namespace OrvoStore
