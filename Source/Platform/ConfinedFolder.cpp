/*
 * TConfinedFolder keeps file operations inside a root opened once as an O_PATH descriptor. Each
 * relative path is split by Components, which rejects "." and "..", and walked one component at a
 * time with openat and O_NOFOLLOW, so a symbolic link or file on the way is refused. New files,
 * links and hard links first get a temporary name ".<name>.orvotmp<pid>_<n>" and are then renamed
 * into place, so a name shows either its old entry or the complete new one. RemoveAbandonedFiles
 * deletes temporaries whose writer has ended. OpenParent exists twice: one creates folders and
 * throws, the other creates nothing and reports an errno.
 */
#include "Platform/ConfinedFolder.h"

#include "Platform/FileDescriptor.h"
#include "Platform/OsError.h"
#include "Platform/UniqueFd.h"
#include "Base/Exceptions.h"

#include <atomic>
#include <csignal>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

// Folders made here: everybody may read and enter them, only the owner writes.
constexpr mode_t FolderMode = 0755;


// Splits a relative "/"-separated path; refuses the components that could climb out.
std::vector<std::string> Components(const std::string& rel)
{
    // "a//b/" gives {"a","b"}, "/a" gives {"a"} (a leading slash stays relative to the root), ""
    // gives {}, and "a/../b" throws EINVAL.
    std::vector<std::string> parts;
    std::size_t start = 0;
    // `<=` lets the text after the last slash be read: for "a/b" the second pass takes "b" with
    // end = size.
    while (start <= rel.size()) {
        std::size_t end = rel.find('/', start);
        if (end == std::string::npos)
            end = rel.size();
        std::string part = rel.substr(start, end - start);
        if (part == "." || part == "..")
            throw EOSError("Percorso non ammesso \"" + rel + "\"", EINVAL);
        if (!part.empty())
            parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

std::string JoinComponents(const std::vector<std::string>& parts, std::size_t count)
{
    std::string out;
    // Joins the first `count` components for error messages; `count` beyond the size stops at the
    // end.
    for (std::size_t i = 0; i < count && i < parts.size(); ++i) {
        if (i)
            out += '/';
        out += parts[i];
    }
    return out;
}

std::string TempNameFor(const std::string& name)
{
    // The atomic counter gives each thread a distinct name within the process, and the process id
    // separates processes. "data.bin" in process 42 with counter 0 gives ".data.bin.orvotmp42_0".
    // The name is cut to 120 characters to keep the temporary's length bounded.
    static std::atomic<unsigned> counter{0};
    return "." + name.substr(0, 120) + ".orvotmp" + std::to_string(getpid()) + "_" +
           std::to_string(counter.fetch_add(1));
}

// The writer's process id when `name` is a temporary name of TempNameFor, else 0.
pid_t TempNameWriter(const std::string& name)
{
    // The last ".orvotmp" is used: ".data.bin.orvotmp42_0" gives tail "42_0", separator at 2,
    // writer 42. Empty digit runs on either side, any non-digit, or more than nine pid digits give
    // 0.
    const std::size_t mark = name.rfind(".orvotmp");
    if (name.empty() || name[0] != '.' || mark == std::string::npos)
        return 0;
    const std::string tail = name.substr(mark + 8);
    const std::size_t sep = tail.find('_');
    if (sep == 0 || sep == std::string::npos || sep + 1 == tail.size())
        return 0;
    for (std::size_t i = 0; i < tail.size(); ++i)
        if (i != sep && (tail[i] < '0' || tail[i] > '9'))
            return 0;
    if (sep > 9)
        return 0;
    return static_cast<pid_t>(std::stol(tail.substr(0, sep)));
}

// EPERM means the process exists under another user, so it counts as running.
bool ProcessRuns(pid_t pid) { return kill(pid, 0) == 0 || errno == EPERM; }

} // namespace

std::size_t TConfinedFolder::RemoveAbandonedFiles()
{
    namespace fs = std::filesystem;
    std::vector<fs::path> abandoned;
    std::error_code ec;
    // The error_code forms end the walk at the first error instead of throwing; unreadable folders
    // are skipped.
    for (auto it = fs::recursive_directory_iterator(FRoot, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        // is_regular_file follows links, so the is_symlink test is what keeps links to regular
        // files out.
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError))
            continue;
        const pid_t writer = TempNameWriter(it->path().filename().string());
        // This process calls it before it writes, so a name of its own id is an earlier
        // process's that had the same id.
        if (writer > 0 && (writer == getpid() || !ProcessRuns(writer)))
            abandoned.push_back(it->path());
    }
    std::size_t removed = 0;
    // Paths are collected first and removed afterwards, so removal never disturbs the iteration.
    // Each removal walks the confined path again, refusing links on the way.
    for (const auto& path : abandoned)
        removed += RemoveFile(path.lexically_relative(FRoot).string()) ? 1 : 0;
    return removed;
}

// Makes every prefix that ends before a slash, and then the whole path. "/a/b/" tries "/a", "/a/b"
// and "/a/b/", the last one giving EEXIST. A folder it creates is chmod'ed to `mode` despite the
// file-creation mask; existing folders keep their mode.
void CreateFolderPath(const std::string& path, unsigned mode)
{
    for (std::size_t at = 1; at <= path.size(); ++at) {
        if (at < path.size() && path[at] != '/')
            continue;
        const std::string folder = path.substr(0, at);
        if (mkdir(folder.c_str(), mode) == 0) {
            if (chmod(folder.c_str(), mode) != 0)
                RaiseOsError("Impossibile creare la cartella", folder, errno);
        } else if (errno != EEXIST) {
            RaiseOsError("Impossibile creare la cartella", folder, errno);
        }
    }
}

TConfinedFolder::TConfinedFolder(const std::string& root, bool create)
    : FRoot(root.empty() || root.back() != '/' ? root + "/" : root)
{
    // Checked on the parameter, since FRoot of an empty root is already "/".
    if (root.empty())
        throw EOSError("Cartella di destinazione non indicata", EINVAL);
    if (create)
        CreateFolderPath(FRoot, FolderMode);
    // O_PATH is enough: the descriptor only anchors openat walks.
    FRootFd.Reset(open(FRoot.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!FRootFd.Valid())
        RaiseOsError("Impossibile aprire la cartella", FRoot, errno);
}

TConfinedFolder::~TConfinedFolder() = default;

int TConfinedFolder::OpenFolder(const std::vector<std::string>& components, bool create) const
{
    // A duplicate is taken so the walk can close each intermediate descriptor through `guard`
    // without touching FRootFd.
    int current = dup(FRootFd.Get());
    if (current < 0)
        RaiseOsError("Impossibile aprire la cartella", FRoot, errno);
    TUniqueFd guard(current);
    for (std::size_t i = 0; i < components.size(); ++i) {
        const char* name = components[i].c_str();
        // A symbolic link fails with ELOOP and a file with ENOTDIR; both become the "not a folder"
        // refusal below.
        int next = openat(current, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            // A folder made here is opened for reading so that fchmod can set FolderMode exactly.
            // If that open fails, next stays negative and the general error path below reports it.
            if (mkdirat(current, name, FolderMode) == 0) {
                // The mode is set, not left to the process's file-creation mask.
                next = openat(current, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (next >= 0 && fchmod(next, FolderMode) != 0) {
                    const int err = errno;
                    close(next);
                    RaiseOsError("Impossibile creare la cartella", FRoot + JoinComponents(components, i + 1), err);
                }
            } else if (errno == EEXIST) {
                // EEXIST means the folder appeared between the two calls; it is reopened under the
                // same no-follow checks.
                next = openat(current, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            } else {
                RaiseOsError("Impossibile creare la cartella", FRoot + JoinComponents(components, i + 1), errno);
            }
        }
        if (next < 0) {
            const int err = errno;
            const std::string shown = FRoot + JoinComponents(components, i + 1);
            if (err == ELOOP || err == ENOTDIR)
                throw EOSError("\"" + shown + "\" non e' una cartella (collegamento simbolico o file): "
                               "percorso rifiutato", err);
            RaiseOsError("Impossibile aprire la cartella", shown, err);
        }
        guard.Reset(next);
        current = next;
    }
    // The caller owns the returned descriptor; with no components it is the duplicate of the root.
    return guard.Release();
}

int TConfinedFolder::OpenParent(const std::string& rel, const char* emptyMessage, std::string& name) const
{
    // Parent folders are created as needed; an empty path throws `emptyMessage` with EINVAL.
    std::vector<std::string> parts = Components(rel);
    if (parts.empty())
        throw EOSError(emptyMessage, EINVAL);
    name = parts.back();
    parts.pop_back();
    return OpenFolder(parts, true);
}

void TConfinedFolder::MakeFolders(const std::string& rel)
{
    // The descriptor is closed at once; only the folders made on the way matter.
    TUniqueFd fd(OpenFolder(Components(rel), true));
}

std::unique_ptr<TConfinedFolder::TNewFile> TConfinedFolder::CreateFile(const std::string& rel)
{
    std::string name;
    TUniqueFd dir(OpenParent(rel, "Nome di file vuoto", name));
    // TNewFile takes the parent descriptor and creates its temporary in its constructor.
    std::unique_ptr<TNewFile> file(new TNewFile(dir.Release(), TempNameFor(name), name, FRoot + rel));
    return file;
}

void TConfinedFolder::CreateSymlink(const std::string& rel, const std::string& target)
{
    std::string name;
    TUniqueFd dir(OpenParent(rel, "Nome di collegamento vuoto", name));
    std::string temp = TempNameFor(name);
    // On EEXIST up to 100 further names are tried. The rename then replaces whatever holds the
    // final name in one step, while a folder there makes renameat fail.
    int rc = symlinkat(target.c_str(), dir.Get(), temp.c_str());
    for (int attempt = 0; rc != 0 && errno == EEXIST && attempt < 100; ++attempt) {
        temp = TempNameFor(name);
        rc = symlinkat(target.c_str(), dir.Get(), temp.c_str());
    }
    if (rc != 0)
        RaiseOsError("Impossibile creare il collegamento", FRoot + rel, errno);
    if (renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) {
        const int err = errno;
        unlinkat(dir.Get(), temp.c_str(), 0);
        RaiseOsError("Impossibile creare il collegamento", FRoot + rel, err);
    }
}

// Hard-links `source`, a path resolved from the working directory and not confined, under a
// temporary name and renames it into place. Errors that mean no hard link can be made here return
// false instead of throwing.
bool TConfinedFolder::LinkFile(const std::string& rel, const std::string& source)
{
    std::string name;
    TUniqueFd dir(OpenParent(rel, "Nome di file vuoto", name));
    std::string temp = TempNameFor(name);
    int rc = linkat(AT_FDCWD, source.c_str(), dir.Get(), temp.c_str(), 0);
    for (int attempt = 0; rc != 0 && errno == EEXIST && attempt < 100; ++attempt) {
        temp = TempNameFor(name);
        rc = linkat(AT_FDCWD, source.c_str(), dir.Get(), temp.c_str(), 0);
    }
    if (rc != 0) {
        const int err = errno;
        if (err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP || err == EACCES)
            return false;
        RaiseOsError("Impossibile creare il file", FRoot + rel, err);
    }
    if (renameat(dir.Get(), temp.c_str(), dir.Get(), name.c_str()) != 0) {
        const int err = errno;
        unlinkat(dir.Get(), temp.c_str(), 0);
        RaiseOsError("Impossibile sostituire il file", FRoot + rel, err);
    }
    // Renaming a name over another name of the same file changes nothing: the temporary name
    // would stay behind.
    struct stat st {};
    if (fstatat(dir.Get(), temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        unlinkat(dir.Get(), temp.c_str(), 0);
    return true;
}

// Gives a confined regular file a second name in `targetFolder`, only if `accept` approves its
// stat. It uses the non-creating OpenParent, so any error on the way returns false.
bool TConfinedFolder::LinkOut(const std::string& rel, int targetFolder, const std::string& targetName,
                              const std::function<bool(const struct stat&)>& accept) const
{
    std::string name;
    int error = 0;
    TUniqueFd dir(OpenParent(rel, name, error));
    if (dir.Get() < 0)
        return false;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW means a symbolic link is examined as itself, so it fails S_ISREG and is
    // never approved.
    if (fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || !accept(st))
        return false;
    if (linkat(dir.Get(), name.c_str(), targetFolder, targetName.c_str(), 0) != 0) {
        const int err = errno;
        if (err == EEXIST || err == ENOENT || err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP ||
            err == EACCES)
            return false;
        RaiseOsError("Impossibile creare il file", targetName, err);
    }
    // The name may have been swapped for a link or another file between the two calls: only
    // the very file that was approved keeps the new name.
    struct stat made {};
    if (fstatat(targetFolder, targetName.c_str(), &made, AT_SYMLINK_NOFOLLOW) != 0 || made.st_dev != st.st_dev ||
        made.st_ino != st.st_ino) {
        unlinkat(targetFolder, targetName.c_str(), 0);
        return false;
    }
    return true;
}

bool TConfinedFolder::LinkNewFile(const std::string& rel, int sourceFolder, const std::string& sourceName)
{
    std::string name;
    TUniqueFd dir(OpenParent(rel, "Nome di file vuoto", name));
    // Links straight under the final name with no temporary, so an existing name gives EEXIST and
    // false; nothing is replaced.
    if (linkat(sourceFolder, sourceName.c_str(), dir.Get(), name.c_str(), 0) == 0)
        return true;
    const int err = errno;
    if (err == EEXIST || err == EXDEV || err == EPERM || err == EMLINK || err == EOPNOTSUPP || err == EACCES)
        return false;
    RaiseOsError("Impossibile creare il file", FRoot + rel, err);
}

// Creates no folders and never throws for a bad or missing path. An EOSError from Components or
// the walk becomes its error code, or EINVAL when the code is 0, and -1 is returned.
int TConfinedFolder::OpenParent(const std::string& rel, std::string& name, int& error) const
{
    error = 0;
    try {
        std::vector<std::string> parts = Components(rel);
        if (parts.empty()) {
            error = EINVAL;
            return -1;
        }
        name = parts.back();
        parts.pop_back();
        return OpenFolder(parts, false);
    } catch (const EOSError& e) {
        error = e.ErrorCode() ? e.ErrorCode() : EINVAL;
        return -1;
    }
}

bool TConfinedFolder::RemoveFile(const std::string& rel)
{
    std::string name;
    int error = 0;
    TUniqueFd dir(OpenParent(rel, name, error));
    if (dir.Get() < 0)
        return error == ENOENT; // a missing folder on the way: the file is not there either
    struct stat st {};
    if (fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    // Folders are never removed here; see RemoveEmptyFolder.
    if (S_ISDIR(st.st_mode))
        return false;
    // ENOENT here means it vanished meanwhile, which also counts as success.
    return unlinkat(dir.Get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

void TConfinedFolder::TakeEntry(const TConfinedFolder& source, const std::string& rel)
{
    std::string sourceName;
    int error = 0;
    // The source side creates nothing; parent folders are created only on this side.
    TUniqueFd from(source.OpenParent(rel, sourceName, error));
    if (from.Get() < 0)
        RaiseOsError("Impossibile spostare il file", source.FRoot + rel, error);
    std::string name;
    TUniqueFd to(OpenParent(rel, "Nome di file vuoto", name));
    struct stat st {};
    // A folder at the destination is refused up front with EISDIR instead of being replaced.
    if (fstatat(to.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        RaiseOsError("Impossibile sostituire il file", FRoot + rel, EISDIR);
    // renameat only moves within one file system; across devices it fails with EXDEV and is
    // reported.
    if (renameat(from.Get(), sourceName.c_str(), to.Get(), name.c_str()) != 0)
        RaiseOsError("Impossibile sostituire il file", FRoot + rel, errno);
}

bool TConfinedFolder::ReadSmallFile(const std::string& rel, std::size_t maxBytes, std::string& bytes) const
{
    std::string name;
    int error = 0;
    TUniqueFd dir(OpenParent(rel, name, error));
    if (dir.Get() < 0)
        return false;
    // O_NONBLOCK keeps opening a FIFO from blocking; the S_ISREG test then rejects it.
    TUniqueFd file(openat(dir.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (file.Get() < 0 || fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<std::uint64_t>(st.st_size) > maxBytes)
        return false;
    bytes.assign(static_cast<std::size_t>(st.st_size), '\0');
    // An empty file returns true with empty `bytes`; otherwise exactly st_size bytes are read from
    // offset 0.
    return bytes.empty() || ReadExactAt(file.Get(), 0, bytes.data(), bytes.size());
}

bool TConfinedFolder::RemoveEmptyFolder(const std::string& rel)
{
    std::string name;
    int error = 0;
    TUniqueFd dir(OpenParent(rel, name, error));
    if (dir.Get() < 0)
        return false;
    struct stat st {};
    if (fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // AT_REMOVEDIR fails unless the folder is empty, so contents are never deleted.
    return unlinkat(dir.Get(), name.c_str(), AT_REMOVEDIR) == 0;
}

unsigned TConfinedFolder::DefaultFileMode()
{
    // Reading the mask through umask() would change it for other threads for a moment.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0) {
            try {
                // "Umask:\t0022" is read as octal 022 (stoul skips the tab), giving 0666 & ~022 =
                // 0644.
                return 0666u & ~static_cast<unsigned>(std::stoul(line.substr(6), nullptr, 8));
            } catch (...) {
                break;
            }
        }
    }
    // With no readable Umask line, 0644 is assumed.
    return 0644u;
}

TConfinedFolder::TNewFile::TNewFile(int dirFd, std::string tempName, std::string finalName,
                                    std::string shownPath)
    : FDirFd(dirFd), FTempName(std::move(tempName)), FFinalName(std::move(finalName)),
      FShownPath(std::move(shownPath))
{
    // A leftover of an earlier, killed run may hold the name: take the next one.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_EXCL with 0600 creates a new file that only the owner can read while it is being
        // written; the final mode comes at Commit.
        FFd.Reset(openat(FDirFd.Get(), FTempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (FFd.Valid() || errno != EEXIST)
            break;
        FTempName = TempNameFor(FFinalName);
    }
    if (!FFd.Valid()) {
        const int err = errno;
        FDirFd.Reset();
        RaiseOsError("Impossibile creare il file", FShownPath, err);
    }
}

// The temporary is removed unless Commit reached its rename, including when Commit threw earlier.
TConfinedFolder::TNewFile::~TNewFile()
{
    FFd.Reset();
    if (!FCommitted && FDirFd.Valid())
        unlinkat(FDirFd.Get(), FTempName.c_str(), 0);
}

void TConfinedFolder::TNewFile::Write(const void* data, std::size_t count)
{
    const char* p = static_cast<const char*>(data);
    while (count > 0) {
        // Partial writes continue from where they stopped, and EINTR retries the same write.
        const ssize_t n = write(FFd.Get(), p, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseOsError("Errore di scrittura del file", FShownPath, errno);
        }
        p += n;
        count -= static_cast<std::size_t>(n);
    }
}

void TConfinedFolder::TNewFile::SetOwner(uid_t uid, gid_t gid)
{
    if (fchown(FFd.Get(), uid, gid) != 0)
        RaiseOsError("Impossibile impostare il proprietario del file", FShownPath, errno);
}

void TConfinedFolder::TNewFile::Commit(unsigned mode, std::time_t mtime)
{
    Commit(mode, timespec{mtime, 0});
}

// The mode is masked to 0777, so setuid, setgid and sticky bits never reach the file. A time with
// tv_sec of 0 or less leaves the modification time alone, and UTIME_OMIT keeps the access time.
// Unlike TAtomicFile, nothing is fsynced. The rename replaces an existing file of the final name.
void TConfinedFolder::TNewFile::Commit(unsigned mode, const timespec& mtime)
{
    if (fchmod(FFd.Get(), mode & 0777u) != 0)
        RaiseOsError("Impossibile impostare i permessi del file", FShownPath, errno);
    if (mtime.tv_sec > 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, mtime};
        futimens(FFd.Get(), times); // a missing time is not worth failing the file for
    }
    if (FFd.Close() != 0)
        RaiseOsError("Errore di scrittura del file", FShownPath, errno);
    if (renameat(FDirFd.Get(), FTempName.c_str(), FDirFd.Get(), FFinalName.c_str()) != 0)
        RaiseOsError("Impossibile sostituire il file", FShownPath, errno);
    FCommitted = true;
}

} // namespace OrvoStore::Platform
