/*
 * Provides byte streams behind one TStream interface: exact reads through ReadBuffer, and
 * Remaining built on Position and Size. TMemoryStream keeps the bytes in a vector with a position
 * that may lie beyond the end. TFileStream wraps a C FILE and turns failures into EStreamError
 * with the system's reason. The file stream tracks whether the last operation was a write, because
 * C streams need a positioning call between reads and writes.
 */
#include "Utils/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace OrvoStore {

namespace {

std::string SystemReason() { return std::strerror(errno); }

} // namespace

std::int64_t TStream::Remaining()
{
    const std::int64_t position = Position();
    const std::int64_t size = Size();
    // A position at or past the end leaves 0 remaining, never a negative count.
    return position < size ? size - position : 0;
}

void TStream::ReadBuffer(void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    const std::int64_t position = Position();
    const std::int64_t available = Remaining();
    // The length check comes before any read, so a short stream is reported without moving. For
    // example, 8 bytes wanted at position 10 of a 14-byte stream gives 4 available and throws.
    if (static_cast<std::uint64_t>(available) < count)
        throw EStreamError("read past the end of the stream: " + std::to_string(count) +
                           " bytes wanted at position " + std::to_string(position) + ", " +
                           std::to_string(available) + " available");
    const std::size_t got = Read(buffer, count);
    if (got != count) {
        // After a partial read the position goes back to where the read started, then the error is
        // raised.
        SetPosition(position);
        throw EStreamError("stream read error at position " + std::to_string(position) +
                           ": " + std::to_string(count) + " bytes wanted, " +
                           std::to_string(got) + " read");
    }
}

// ---- TMemoryStream ----

std::size_t TMemoryStream::Read(void* buffer, std::size_t count)
{
    // Reading at or beyond the end returns 0 instead of failing.
    if (FPosition >= FData.size())
        return 0;
    const std::size_t n = std::min(count, FData.size() - FPosition);
    std::memcpy(buffer, FData.data() + FPosition, n);
    FPosition += n;
    return n;
}

void TMemoryStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    // A write past the end grows the vector, and any gap is zero-filled. For example, with size 4,
    // a write of 2 bytes at position 10 gives size 12 and zero bytes at 4 to 9.
    if (FPosition + count > FData.size())
        FData.resize(FPosition + count);
    std::memcpy(FData.data() + FPosition, buffer, count);
    FPosition += count;
}

std::int64_t TMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    std::int64_t base = 0;
    if (origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FData.size());
    const std::int64_t target = base + offset;
    // Seeking beyond the end is allowed; only a target before 0 throws.
    if (target < 0)
        throw EStreamError("stream seek before the beginning (" + std::to_string(target) + ")");
    FPosition = static_cast<std::size_t>(target);
    return target;
}

void TMemoryStream::SetSize(std::int64_t size)
{
    if (size < 0)
        throw EStreamError("negative stream size " + std::to_string(size));
    FData.resize(static_cast<std::size_t>(size));
    // Shrinking pulls the position back to the new end.
    FPosition = std::min(FPosition, FData.size());
}

void TMemoryStream::Clear()
{
    FData.clear();
    FPosition = 0;
}

// ---- TFileStream ----

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FFileName(fileName)
{
    const char* how = "rb";
    switch (mode) {
    // Creating truncates or makes the file. Write-only opening uses the read-write mode, so the
    // file must already exist.
    case TFileMode::fmCreate: how = "w+b"; break;
    case TFileMode::fmOpenRead: how = "rb"; break;
    case TFileMode::fmOpenWrite:
    case TFileMode::fmOpenReadWrite: how = "r+b"; break;
    }
    FFile = std::fopen(fileName.c_str(), how);
    if (!FFile)
        throw EStreamError((mode == TFileMode::fmCreate ? "cannot create file \"" : "cannot open file \"") +
                           fileName + "\": " + SystemReason());
}

TFileStream::~TFileStream()
{
    if (FFile)
        std::fclose(FFile);
}

// C streams need a positioning call between a read and a write.
void TFileStream::PrepareFor(bool writing)
{
    if (writing != FLastWasWrite) {
        // A seek of 0 from the current position satisfies that rule without moving.
        std::fseek(FFile, 0, SEEK_CUR);
        FLastWasWrite = writing;
    }
}

std::size_t TFileStream::Read(void* buffer, std::size_t count)
{
    PrepareFor(false);
    const std::size_t n = std::fread(buffer, 1, count, FFile);
    // A short read at the end of the file is not an error; only a stream error throws. The error
    // flag is cleared first so that the stream stays usable.
    if (n < count && std::ferror(FFile)) {
        std::clearerr(FFile);
        throw EStreamError("cannot read file \"" + FFileName + "\": " + SystemReason());
    }
    return n;
}

void TFileStream::Write(const void* buffer, std::size_t count)
{
    if (count == 0)
        return;
    PrepareFor(true);
    if (std::fwrite(buffer, 1, count, FFile) != count) {
        std::clearerr(FFile);
        throw EStreamError("cannot write file \"" + FFileName + "\": " + SystemReason());
    }
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                     : origin == TSeekOrigin::soCurrent   ? SEEK_CUR
                                                          : SEEK_END;
    // A pure position query makes no seek call and leaves the read/write tracking as it is.
    if (!(origin == TSeekOrigin::soCurrent && offset == 0)) {
        if (fseeko(FFile, static_cast<off_t>(offset), whence) != 0)
            throw EStreamError("cannot seek in file \"" + FFileName + "\": " + SystemReason());
        // A real seek counts as the positioning call, so either a read or a write may follow it.
        FLastWasWrite = false;
    }
    const off_t position = ftello(FFile);
    if (position < 0)
        throw EStreamError("cannot seek in file \"" + FFileName + "\": " + SystemReason());
    return position;
}

std::int64_t TFileStream::Size()
{
    const off_t position = ftello(FFile);
    // The size is found by seeking to the end, and the position is then put back where it was.
    if (position < 0 || fseeko(FFile, 0, SEEK_END) != 0)
        throw EStreamError("cannot seek in file \"" + FFileName + "\": " + SystemReason());
    const off_t size = ftello(FFile);
    fseeko(FFile, position, SEEK_SET);
    FLastWasWrite = false;
    return size;
}

void TFileStream::Flush()
{
    if (std::fflush(FFile) != 0)
        throw EStreamError("cannot write file \"" + FFileName + "\": " + SystemReason());
}

} // namespace OrvoStore
