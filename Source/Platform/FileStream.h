#pragma once
// A file opened as a byte stream with a position: the base of the program's file streams.
// Read, write, seek and set-size are virtual so that derived streams can watch the transfer.
// Failures of opening, reading and writing raise EOSError with the system's text.
//
// Threading: one stream is used by one thread at a time.
#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore::Platform {

enum class TFileOpenMode {
    fmOpenRead,      // existing file, read only
    fmOpenWrite,     // existing file, write only
    fmOpenReadWrite, // existing file, read and write
    fmCreate         // created or emptied, read and write
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TFileStream {
public:
    // Opens `fileName`; `rights` are the permission bits of a created file (before the process's
    // file-creation mask).
    TFileStream(const std::string& fileName, TFileOpenMode mode);
    TFileStream(const std::string& fileName, TFileOpenMode mode, unsigned rights);
    virtual ~TFileStream();
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    // Reads up to `count` bytes; answers how many were read (0 at the end of the file).
    virtual std::int64_t Read(void* buffer, std::int64_t count);
    // Writes `count` bytes; answers `count`.
    virtual std::int64_t Write(const void* buffer, std::int64_t count);
    // Byte-array forms: transfer at `offset` of the array; they go through the forms above.
    std::int64_t Read(std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count);
    std::int64_t Write(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count);

    // Moves the position; answers the new position from the beginning.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin);
    virtual void SetSize(std::int64_t newSize);

    std::int64_t Size() const;
    std::int64_t Position() const;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    int FFd = -1;
};

} // namespace OrvoStore::Platform
