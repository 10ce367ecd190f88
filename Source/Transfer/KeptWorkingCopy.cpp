#include "Transfer/KeptWorkingCopy.h"

#include "Base/Exceptions.h"
#include "Platform/AtomicFile.h"
#include "Platform/SystemPaths.h"
#include "Platform/UniqueFd.h"
#include "Transfer/Sha256.h"
#include "Utils/FileTree.h"

#include <cerrno>
#include <filesystem>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

constexpr const char* kStampHeader = "OrvoStore kept working copy 1\n";
constexpr std::size_t kStampLimit = 8192;

std::string WithoutSlash(std::string APath)
{
    while (APath.size() > 1 && APath.back() == '/')
        APath.pop_back();
    return APath;
}

// Device, inode, size and modification time of a regular file that is no link: what changes
// when anything writes, replaces or recreates it. Empty when it is not such a file.
std::string FileIdentity(const std::string& AFile)
{
    struct stat st {};
    if (lstat(AFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    char text[160];
    std::snprintf(text, sizeof text, "%llu %llu %lld %lld.%09ld", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), static_cast<long>(st.st_mtim.tv_nsec));
    return text;
}

// A folder or file of ours: owned by the effective user, no link, not writable by others.
bool IsPrivateEntry(const std::string& APath, bool AFolder)
{
    struct stat st {};
    if (lstat(APath.c_str(), &st) != 0 || st.st_uid != geteuid() || (st.st_mode & 022) != 0)
        return false;
    return AFolder ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode);
}

bool Exists(const std::string& APath)
{
    struct stat st {};
    return lstat(APath.c_str(), &st) == 0;
}

// Moves every entry of AFrom into ATo (created when missing) under its own name, replacing
// nothing: the run's folder may already hold files of its own (the job's state). On any failure
// the entries moved so far go back and AWhy says why.
bool MoveEntries(const std::string& AFrom, const std::string& ATo, std::string& AWhy)
{
    if (mkdir(ATo.c_str(), 0700) != 0 && errno != EEXIST) {
        AWhy = "the working copy's folder cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    std::vector<std::string> moved;
    std::error_code ec;
    for (auto entry = fs::directory_iterator(AFrom, ec); !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        const std::string name = entry->path().filename().string();
        if (renameat2(AT_FDCWD, (AFrom + "/" + name).c_str(), AT_FDCWD, (ATo + "/" + name).c_str(),
                      RENAME_NOREPLACE) != 0) {
            AWhy = "\"" + name + "\" not moved into place: " + std::strerror(errno);
            break;
        }
        moved.push_back(name);
    }
    if (ec && AWhy.empty())
        AWhy = "the kept copy cannot be read: " + ec.message();
    if (AWhy.empty())
        return true;
    for (const std::string& name : moved)
        renameat2(AT_FDCWD, (ATo + "/" + name).c_str(), AT_FDCWD, (AFrom + "/" + name).c_str(), RENAME_NOREPLACE);
    return false;
}

// A stamp's text: a regular file of ours, no link, in a folder of ours (so no one else can put
// another file in its place), of at most kStampLimit bytes; empty otherwise.
std::string ReadSmallPrivateFile(const std::string& AFolder, const std::string& AFile)
{
    if (!IsPrivateEntry(WithoutSlash(AFolder), true) || !IsPrivateEntry(AFile, false))
        return {};
    return ReadSmallFile(AFile, kStampLimit);
}

} // namespace

TKeptWorkingCopy::TKeptWorkingCopy(const std::string& AFolder, const std::string& AInstallDir)
    : FInstallDir(AInstallDir)
{
    Platform::EnsurePrivateFolder(AFolder);
    // The installation's folder names its copy; a digest keeps any folder name a safe file name.
    FCopy = AFolder + Sha256Hex(AInstallDir).substr(0, 32);
    FStamp = FCopy + ".stamp";
}

bool TKeptWorkingCopy::Exists() const { return OrvoStore::Exists(FCopy) || OrvoStore::Exists(FStamp); }

std::string TKeptWorkingCopy::StampText(const std::string& AWorkingCopy, const std::string& AArchive,
                                        int ARevision) const
{
    const std::string database = FileIdentity(AWorkingCopy + ".svn/wc.db");
    const std::string archive = FileIdentity(AArchive);
    if (database.empty() || archive.empty())
        return {};
    return std::string(kStampHeader) + "install " + FInstallDir + "\nrevision " + std::to_string(ARevision) +
           "\ndatabase " + database + "\narchive " + AArchive + " " + archive + "\n";
}

std::string TKeptWorkingCopy::ReadStamp() const
{
    return ReadSmallPrivateFile(FCopy.substr(0, FCopy.rfind('/') + 1), FStamp);
}

void TKeptWorkingCopy::UnsharePristines(const std::string& AWorkingCopy)
{
    const std::string pristine = AWorkingCopy + ".svn/pristine/";
    std::error_code ec;
    for (auto shard = fs::directory_iterator(pristine, ec); !ec && shard != fs::directory_iterator();
         shard.increment(ec)) {
        if (!shard->is_directory(ec) || shard->is_symlink(ec))
            continue;
        for (auto entry = fs::directory_iterator(shard->path(), ec); !ec && entry != fs::directory_iterator();
             entry.increment(ec)) {
            struct stat st {};
            const std::string file = entry->path().string();
            if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink < 2)
                continue;
            // A new file beside it, then renamed over it: the other names keep the old one.
            const std::string copy = file + ".unshare";
            const Platform::TUniqueFd in(open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            const Platform::TUniqueFd out(open(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC,
                                               st.st_mode & 0777));
            bool copied = in.Valid() && out.Valid();
            for (off_t left = st.st_size; copied && left > 0;) {
                const ssize_t n = copy_file_range(in.Get(), nullptr, out.Get(), nullptr, static_cast<std::size_t>(left), 0);
                copied = n > 0;
                left -= n > 0 ? n : 0;
            }
            if (!copied || rename(copy.c_str(), file.c_str()) != 0) {
                unlink(copy.c_str());
                throw EOSError("Impossibile separare \"" + file + "\" dall'installazione.");
            }
        }
    }
    if (ec)
        throw EOSError("Impossibile leggere \"" + pristine + "\": " + ec.message());
}

void TKeptWorkingCopy::DiscardOrphans() const
{
    const std::string folder = FCopy.substr(0, FCopy.rfind('/') + 1);
    std::vector<std::string> orphans;
    std::error_code ec;
    for (auto entry = fs::directory_iterator(folder, ec); !ec && entry != fs::directory_iterator(); entry.increment(ec)) {
        const std::string stamp = entry->path().string();
        if (entry->path().extension() != ".stamp" || stamp == FStamp)
            continue;
        // Only stamped copies are judged: one without its stamp may be another setup's, taken
        // or being kept right now.
        const std::string text = ReadSmallPrivateFile(folder, stamp);
        const std::size_t at = text.find("\narchive ");
        if (at == std::string::npos)
            continue;
        const std::string line = text.substr(at + 9, text.find('\n', at + 9) - at - 9);
        // "<path> <device> <inode> <size> <time>": the path is all but the last four fields.
        std::size_t cut = line.size();
        for (int field = 0; field < 4 && cut != std::string::npos && cut > 0; ++field)
            cut = line.rfind(' ', cut - 1);
        if (cut == std::string::npos || cut == 0)
            continue;
        const std::string archive = line.substr(0, cut);
        if (FileIdentity(archive) != line.substr(cut + 1))
            orphans.push_back(stamp);
    }
    for (const std::string& stamp : orphans) {
        std::remove(stamp.c_str());
        DeleteFolderTree(stamp.substr(0, stamp.size() - 6) + "/");
    }
}

bool TKeptWorkingCopy::Keep(const std::string& AWorkingCopy, const std::string& AArchive, int ARevision,
                            bool AUnsharePristines)
{
    Discard();
    DiscardOrphans();
    if (AUnsharePristines)
        UnsharePristines(AWorkingCopy);
    const std::string stamp = StampText(AWorkingCopy, AArchive, ARevision);
    if (stamp.empty() || rename(WithoutSlash(AWorkingCopy).c_str(), FCopy.c_str()) != 0)
        return false;
    // Closed to others whatever mode the working copy's folder was made with.
    chmod(FCopy.c_str(), 0700);
    Platform::ReplaceFileAtomically(FStamp, stamp, 0600);
    return true;
}

bool TKeptWorkingCopy::Take(const std::string& AWorkingCopy, const std::string& AArchive, int ARevision)
{
    FRefusal.clear();
    if (!Exists())
        return false;
    const std::string stamp = ReadStamp();
    // The stamp is spent now: until this run ends, the copy is not known to be whole.
    std::remove(FStamp.c_str());
    if (stamp.empty())
        FRefusal = "no stamp of a run that ended";
    else if (!IsPrivateEntry(FCopy, true) || !IsPrivateEntry(FCopy + "/.svn", true) ||
             !IsPrivateEntry(FCopy + "/.svn/wc.db", false))
        FRefusal = "not a private working copy";
    else if (stamp != StampText(FCopy + "/", AArchive, ARevision))
        FRefusal = "the stamp does not describe it";
    if (FRefusal.empty()) {
        if (MoveEntries(FCopy, WithoutSlash(AWorkingCopy), FRefusal)) {
            rmdir(FCopy.c_str());
            return true;
        }
    }
    Discard();
    return false;
}

void TKeptWorkingCopy::Discard()
{
    std::remove(FStamp.c_str());
    if (OrvoStore::Exists(FCopy) && !DeleteFolderTree(FCopy + "/"))
        throw EOSError("Impossibile eliminare la copia di lavoro conservata \"" + FCopy + "\".");
}

} // namespace OrvoStore
