/*
 * Installs entries from a source tree into a confined target folder. PutInstallTree reads each
 * source folder, moves ALastName to the end and recurses into real subfolders. Every other entry
 * goes to PutInstallEntry, which recreates links, makes folders, and either hard-links or copies
 * regular files with a computed mode. Afterwards RemoveStaleInstallFiles deletes target files the
 * source no longer has. Every change to the target in this file goes through TConfinedFolder.
 */
#include "Syncronize/InstallFileCopy.h"

#include "Base/Exceptions.h"
#include "Platform/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore {

void PutInstallEntry(Platform::TConfinedFolder& ATarget, const std::string& ASource, const std::string& ARel,
                     bool ALinkWhenPossible, bool AProgramFile)
{
    struct stat st {};
    // lstat does not follow a link, so a link in the source is seen and reproduced as a link
    // rather than as what it points to.
    if (lstat(ASource.c_str(), &st) != 0)
        throw EOSError("\"" + ASource + "\": " + std::strerror(errno), errno);
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        const fs::path target = fs::read_symlink(ASource, ec);
        if (ec)
            throw EOSError("\"" + ASource + "\": " + ec.message(), ec.value());
        // Whatever sits at ARel is removed first, since a new link cannot be made over an existing
        // name.
        ATarget.RemoveFile(ARel);
        ATarget.CreateSymlink(ARel, target.string());
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        ATarget.MakeFolders(ARel);
        return;
    }
    // Only regular files go past this point. Mode examples: a program file at 0700 becomes 0755
    // and one at 0600 becomes 0644. Another file at 0775 becomes 0755, and one at 04755 also
    // becomes 0755, because masking with 0755 drops group and other write as well as the setuid,
    // setgid and sticky bits.
    if (!S_ISREG(st.st_mode))
        return; // fifos, sockets, devices have no place in an installation
    // Never writable by others, whatever mask the source was made with.
    const mode_t mode = AProgramFile ? ((st.st_mode & 0111) ? 0755 : 0644) : (st.st_mode & 0755);
    // A second name shares the source's mode: the source gets the installed one first.
    if (ALinkWhenPossible && (st.st_mode & 0777) != mode && chmod(ASource.c_str(), mode) != 0)
        throw EOSError("\"" + ASource + "\": " + std::strerror(errno), errno);
    // When LinkFile refuses the link, the code falls through to a byte copy, which still gets the
    // computed mode.
    if (ALinkWhenPossible && ATarget.LinkFile(ARel, ASource))
        return;
    // O_NOFOLLOW makes the open fail if the source became a symbolic link after the lstat above,
    // instead of copying what that link points to.
    const Platform::TUniqueFd source(open(ASource.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.Valid())
        throw EOSError("\"" + ASource + "\": " + std::strerror(errno), errno);
    const int fd = source.Get();
    auto file = ATarget.CreateFile(ARel);
    // The copy streams through a 1 MiB buffer. A read interrupted by a signal (EINTR) is retried,
    // and a read of 0 bytes ends the copy.
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw EOSError("\"" + ASource + "\": " + std::strerror(errno), errno);
        }
        if (n == 0)
            break;
        file->Write(buffer.data(), static_cast<std::size_t>(n));
    }
    // The copy keeps its source's time, as the second name it stands in for would.
    file->Commit(mode, st.st_mtim);
}

void PutInstallTree(Platform::TConfinedFolder& ATarget, const std::string& ASourceFolder, const std::string& ARelBase,
                    const TACstProgressEvent& AOnFile, const std::string& ALastName, bool ARemoveStale,
                    const std::function<bool(const std::string&)>& ALinkable)
{
    ATarget.MakeFolders(ARelBase);
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    // Every entry is gathered before any is put, so ALastName can be moved to the end. A read
    // error on the folder raises before the target gets anything beyond ARelBase.
    for (fs::directory_iterator it(ASourceFolder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        throw EOSError("\"" + ASourceFolder + "\": " + ec.message(), ec.value());
    // stable_partition moves only the entry named ALastName to the end and keeps the others in
    // directory order. With ALastName empty, every entry stays in place.
    std::stable_partition(entries.begin(), entries.end(), [&ALastName](const fs::directory_entry& e) {
        return ALastName.empty() || e.path().filename().string() != ALastName;
    });
    for (const fs::directory_entry& entry : entries) {
        const std::string name = entry.path().filename().string();
        const std::string rel = ARelBase + "/" + name;
        // ASourceFolder must end with "/", since names are appended to it directly.
        const std::string source = ASourceFolder + name;
        // symlink_status keeps a link to a folder from being entered; such a link goes to
        // PutInstallEntry and is recreated as a link. Subfolders are called with no last name, no
        // stale removal and no ALinkable, so their files are always copied. The top call's
        // RemoveStaleInstallFiles walks them.
        if (entry.symlink_status(ec).type() == fs::file_type::directory) {
            PutInstallTree(ATarget, source + "/", rel, AOnFile, {}, false);
            continue;
        }
        PutInstallEntry(ATarget, source, rel, ALinkable && ALinkable(name));
        // AOnFile is called once each file or link is in place, but never for subfolders.
        if (AOnFile) {
            TProgressInfo info;
            info.Path = ATarget.Root() + ARelBase + "/";
            info.FileInfo = name;
            AOnFile(info);
        }
    }
    if (ARemoveStale)
        RemoveStaleInstallFiles(ATarget, ASourceFolder, ARelBase);
}

void RemoveStaleInstallFiles(Platform::TConfinedFolder& ATarget, const std::string& ASourceFolder,
                             const std::string& ARelBase)
{
    // A link in the target is removed as a link and never followed.
    const std::string targetFolder = ATarget.Root() + ARelBase + "/";
    std::error_code ec;
    // Names to remove are collected during the walk and removed only after it, so the folder is
    // not changed while it is being iterated.
    std::vector<std::string> stale;
    for (fs::directory_iterator it(targetFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A target folder is walked only when the source has a folder of that name; otherwise it
        // stays with its contents. Folders themselves are never removed.
        if (it->symlink_status(ec).type() == fs::file_type::directory) {
            if (fs::is_directory(fs::symlink_status(ASourceFolder + name, ec)))
                RemoveStaleInstallFiles(ATarget, ASourceFolder + name + "/", ARelBase + "/" + name);
            continue;
        }
        // symlink_status makes a dangling link in the source still count as present.
        if (!fs::exists(fs::symlink_status(ASourceFolder + name, ec)))
            stale.push_back(name);
    }
    for (const std::string& name : stale)
        ATarget.RemoveFile(ARelBase + "/" + name);
}

} // namespace OrvoStore
