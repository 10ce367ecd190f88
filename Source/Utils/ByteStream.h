#pragma once
// Byte streams: a small seekable stream interface with an in-memory and a file implementation.
// A stream object is used by one thread at a time; it does no locking of its own.
#include "Utils/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

// A read past the end, a failed write or a file that cannot be opened.
class EStreamError : public EAcException {
public:
    using EAcException::EAcException;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes; answers how many were read (fewer only at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes all `count` bytes or raises EStreamError.
    virtual void Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and answers the new one; a position before 0 raises EStreamError.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Pushes buffered bytes to their destination; raises EStreamError when that fails.
    virtual void Flush() {}

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Bytes between the position and the end (0 when the position is past the end).
    std::int64_t Remaining();
    // Reads exactly `count` bytes or raises EStreamError, leaving the position unchanged.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count) { Write(buffer, count); }
};

// A growable block of memory; writing past the end extends it (a gap is filled with zeros).
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }

    // Truncates or extends (with zeros); the position is kept unless it lies past the new end.
    void SetSize(std::int64_t size);
    void Clear();
    const std::vector<std::uint8_t>& Bytes() const { return FData; }
    std::string ToString() const { return std::string(FData.begin(), FData.end()); }

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};

// How a file stream opens its file.
enum class TFileMode {
    fmCreate,        // create or truncate, read and write
    fmOpenRead,      // existing file, read only
    fmOpenWrite,     // existing file, write (content kept)
    fmOpenReadWrite  // existing file, read and write
};

// A file on disk. Opening failures raise EStreamError naming the file and the system's reason.
// Writes are buffered: call Flush before letting a written file go, since errors that only show
// when the buffer is written (a full disk) cannot be reported by the destructor.
class TFileStream : public TStream {
public:
    TFileStream(const std::string& fileName, TFileMode mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    std::size_t Read(void* buffer, std::size_t count) override;
    void Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;

    void Flush() override;
    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    std::FILE* FFile = nullptr;
    bool FLastWasWrite = false;
    void PrepareFor(bool writing);
};

} // namespace OrvoStore
