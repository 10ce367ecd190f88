/*
 * Implements TAtomicFile, which is used in a fixed order: the constructor makes a hidden
 * ".<name>.tmp-XXXXXX" in the target's folder with mkostemp and sets its final mode; Write appends
 * any number of times; Commit fsyncs, closes, renames over the target and fsyncs the folder. The
 * destructor unlinks the temporary unless Commit reached the rename. Helpers give modes for new or
 * existing files, and ReplaceFileAtomically runs the whole sequence for a byte string.
 */
#include "Platform/AtomicFile.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/FileDescriptor.h"
#include "Platform/OsError.h"
#include "Base/Exceptions.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

// "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // A path ending in "/" gives "", which the constructor rejects.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Only the permission, setuid, setgid and sticky bits of the mode are kept.
TAtomicFile::TAtomicFile(std::string target, mode_t mode) : FTarget(std::move(target)), FMode(mode & 07777)
{
    if (NameOf(FTarget).empty())
        throw EOSError("cannot write \"" + FTarget + "\": it names no file");
    // The temporary sits in the target's own folder so the later rename stays inside one file
    // system; "/d/f.txt" gives "/d/.f.txt.tmp-XXXXXX".
    FTemp = FolderOf(FTarget) + "/." + NameOf(FTarget) + ".tmp-XXXXXX";
    FFd.Reset(::mkostemp(FTemp.data(), O_CLOEXEC));
    if (!FFd.Valid()) {
        // Cleared so the destructor does not unlink the unfilled template name.
        FTemp.clear();
        Fail("cannot create a temporary file beside it");
    }
    // mkostemp creates the file 0600; the final mode is set before any byte is written.
    if (::fchmod(FFd.Get(), FMode) != 0)
        Fail("cannot set its permissions");
}

TAtomicFile::~TAtomicFile()
{
    // The descriptor is closed before the temporary is unlinked.
    FFd.Reset();
    if (!FCommitted && !FTemp.empty())
        ::unlink(FTemp.c_str());
}

void TAtomicFile::Fail(const std::string& what) const
{
    // errno is saved before building the message, which could change it.
    const int error = errno;
    throw EOSError("cannot write \"" + FTarget + "\": " + what + ": " + SystemErrorText(error), error);
}

void TAtomicFile::Write(const void* data, std::size_t size)
{
    if (!WriteAll(FFd.Get(), data, size))
        Fail("writing failed");
}

void TAtomicFile::Commit()
{
    if (::fsync(FFd.Get()) != 0)
        Fail("flushing failed");
    // A failing close is reported, because it can be the first sign that written data did not
    // reach the file.
    if (FFd.Close() != 0)
        Fail("closing failed");
    if (::rename(FTemp.c_str(), FTarget.c_str()) != 0)
        Fail("renaming the temporary file failed");
    FCommitted = true;
    // Make the rename itself durable; the new file is complete either way.
    TUniqueFd folder(::open(FolderOf(FTarget).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Valid())
        ::fsync(folder.Get());
}

mode_t DefaultFileMode() { return static_cast<mode_t>(TConfinedFolder::DefaultFileMode()); }

mode_t ExistingFileMode(const std::string& path, mode_t fallback)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
    return fallback;
}

void ReplaceFileAtomically(const std::string& target, const std::string& bytes, mode_t mode)
{
    // If Write or Commit throws, the object's destructor removes the temporary and the target
    // stays as it was.
    TAtomicFile file(target, mode);
    file.Write(bytes.data(), bytes.size());
    file.Commit();
}

} // namespace OrvoStore::Platform
