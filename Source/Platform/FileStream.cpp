#include "Platform/FileStream.h"

#include "Utils/Exceptions.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

[[noreturn]] void RaiseOs(const std::string& what, const std::string& path, int err)
{
    throw EOSError(what + " \"" + path + "\": " + std::strerror(err), err);
}

int OpenFlags(TFileOpenMode mode)
{
    switch (mode) {
    case TFileOpenMode::fmOpenRead:
        return O_RDONLY;
    case TFileOpenMode::fmOpenWrite:
        return O_WRONLY;
    case TFileOpenMode::fmOpenReadWrite:
        return O_RDWR;
    case TFileOpenMode::fmCreate:
        return O_RDWR | O_CREAT | O_TRUNC;
    }
    return O_RDONLY;
}

void CheckRange(std::size_t arraySize, std::int64_t offset, std::int64_t count)
{
    if (offset < 0 || count < 0 || static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) > arraySize)
        throw EAcException("Intervallo fuori dai limiti del buffer");
}

} // namespace

TFileStream::TFileStream(const std::string& fileName, TFileOpenMode mode) : TFileStream(fileName, mode, 0666) {}

TFileStream::TFileStream(const std::string& fileName, TFileOpenMode mode, unsigned rights) : FFileName(fileName)
{
    FFd = open(fileName.c_str(), OpenFlags(mode) | O_CLOEXEC, rights);
    if (FFd < 0)
        RaiseOs(mode == TFileOpenMode::fmCreate ? "Impossibile creare il file" : "Impossibile aprire il file",
                fileName, errno);
}

TFileStream::~TFileStream()
{
    if (FFd >= 0)
        close(FFd);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count)
{
    char* p = static_cast<char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = read(FFd, p + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseOs("Errore di lettura del file", FFileName, errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count)
{
    const char* p = static_cast<const char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        const ssize_t n = write(FFd, p + done, static_cast<std::size_t>(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseOs("Errore di scrittura del file", FFileName, errno);
        }
        done += n;
    }
    return done;
}

std::int64_t TFileStream::Read(std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count)
{
    CheckRange(buffer.size(), offset, count);
    return Read(buffer.data() + offset, count);
}

std::int64_t TFileStream::Write(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count)
{
    CheckRange(buffer.size(), offset, count);
    return Write(buffer.data() + offset, count);
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t pos = lseek(FFd, static_cast<off_t>(offset), whence);
    if (pos < 0)
        RaiseOs("Errore di posizionamento nel file", FFileName, errno);
    return pos;
}

void TFileStream::SetSize(std::int64_t newSize)
{
    if (ftruncate(FFd, static_cast<off_t>(newSize)) != 0)
        RaiseOs("Impossibile cambiare la dimensione del file", FFileName, errno);
    if (Position() > newSize)
        TFileStream::Seek(newSize, TSeekOrigin::soBeginning);
}

std::int64_t TFileStream::Size() const
{
    struct stat st {};
    if (fstat(FFd, &st) != 0)
        RaiseOs("Impossibile leggere la dimensione del file", FFileName, errno);
    return st.st_size;
}

std::int64_t TFileStream::Position() const
{
    const off_t pos = lseek(FFd, 0, SEEK_CUR);
    if (pos < 0)
        RaiseOs("Errore di posizionamento nel file", FFileName, errno);
    return pos;
}

} // namespace OrvoStore::Platform
