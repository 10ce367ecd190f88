/*
 * Implements TStream over a POSIX descriptor owned by TUniqueFd. The constructor opens the file
 * close-on-exec, and Read, Write, Seek, SetSize and Size map onto read, WriteAll, lseek, ftruncate
 * and fstat. System failures go through RaiseOsError with the file name and errno; a seek before
 * the start and a negative size raise EStreamError instead.
 */
#include "Platform/FileStream.h"

#include "Platform/FileDescriptor.h"
#include "Platform/OsError.h"
#include "Base/Exceptions.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

// fmCreate opens for reading and writing and empties an existing file; the final return covers a
// value outside the enumeration.
int OpenFlags(TFileMode mode)
{
    switch (mode) {
    case TFileMode::fmOpenRead:
        return O_RDONLY;
    case TFileMode::fmOpenWrite:
        return O_WRONLY;
    case TFileMode::fmOpenReadWrite:
        return O_RDWR;
    case TFileMode::fmCreate:
        return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

} // namespace

// 0666 is narrowed by the process's umask: a mask of 022 leaves 0644.
TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : TFileStream(fileName, mode, 0666) {}

TFileStream::TFileStream(const std::string& fileName, TFileMode mode, unsigned rights) : FFileName(fileName)
{
    // A failed open raises here, so every constructed stream holds a valid descriptor.
    FFd.Reset(open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, rights));
    if (!FFd.Valid())
        RaiseOsError(mode == TFileMode::fmCreate ? "Impossibile creare il file" : "Impossibile aprire il file",
                fileName, errno);
}

TFileStream::~TFileStream() = default;

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    char* p = static_cast<char*>(buffer);
    std::size_t done = 0;
    // read may return fewer bytes than asked, so the loop keeps going and stops early only at end
    // of file.
    while (done < count) {
        const ssize_t n = read(FFd.Get(), p + done, count - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseOsError("Errore di lettura del file", FFileName, errno);
        }
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t TFileStream::Write(const void* buffer, std::size_t count)
{
    if (!WriteAll(FFd.Get(), buffer, count))
        RaiseOsError("Errore di scrittura del file", FFileName, errno);
    // WriteAll either writes every byte or fails, so count is the only possible answer.
    return count;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t pos = lseek(FFd.Get(), static_cast<off_t>(offset), whence);
    // lseek reports EINVAL when the resulting offset would be negative (a bad whence cannot come
    // from the mapping above), so that case becomes EStreamError.
    if (pos < 0 && errno == EINVAL)
        throw EStreamError("seek before the beginning of \"" + FFileName + "\"");
    if (pos < 0)
        RaiseOsError("Errore di posizionamento nel file", FFileName, errno);
    return pos;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        throw EStreamError("negative size " + std::to_string(newSize) + " for \"" + FFileName + "\"");
    if (ftruncate(FFd.Get(), static_cast<off_t>(newSize)) != 0)
        RaiseOsError("Impossibile cambiare la dimensione del file", FFileName, errno);
    // Keeps the position inside the file: truncating to 40 bytes with the position at 70 moves it
    // to 40. The qualified call bypasses a derived stream's Seek.
    if (Position() > newSize)
        TFileStream::Seek(newSize, TSeekOrigin::soBeginning);
}

std::int64_t TFileStream::Size()
{
    struct stat st {};
    if (fstat(FFd.Get(), &st) != 0)
        RaiseOsError("Impossibile leggere la dimensione del file", FFileName, errno);
    return st.st_size;
}

} // namespace OrvoStore::Platform
