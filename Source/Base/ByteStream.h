#pragma once
// Byte streams: the seekable stream interface of the program and its in-memory implementation.
// The file implementation is Platform::TFileStream (Platform/FileStream.h; TFileStream in this
// namespace). A stream object is used by one thread at a time; it does no locking of its own.
#include "Base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

// A read past the end of a stream, a seek before its beginning or a range outside a buffer.
// Failures of the system (a file that cannot be opened, a full disk) raise EOSError.
class EStreamError : public EAcException {
public:
    using EAcException::EAcException;
};

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// How a file stream opens its file.
enum class TFileMode {
    fmCreate,        // created or emptied, read and write
    fmOpenRead,      // existing file, read only
    fmOpenWrite,     // existing file, write (content kept)
    fmOpenReadWrite  // existing file, read and write
};

class TStream {
public:
    virtual ~TStream() = default;

    // Reads up to `count` bytes; answers how many were read (fewer only at the end).
    virtual std::size_t Read(void* buffer, std::size_t count) = 0;
    // Writes all `count` bytes (answers `count`) or raises.
    virtual std::size_t Write(const void* buffer, std::size_t count) = 0;
    // Moves the position and answers the new one; a position before 0 raises EStreamError.
    virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
    virtual std::int64_t Size() = 0;
    // Truncates or extends (with zeros); the position is kept unless it lies past the new end.
    virtual void SetSize(std::int64_t size) = 0;
    // Pushes buffered bytes to their destination; raises when that fails.
    virtual void Flush() {}

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, TSeekOrigin::soBeginning); }
    // Bytes between the position and the end (0 when the position is past the end).
    std::int64_t Remaining();
    // Reads exactly `count` bytes or raises EStreamError, leaving the position unchanged.
    void ReadBuffer(void* buffer, std::size_t count);
    void WriteBuffer(const void* buffer, std::size_t count) { Write(buffer, count); }
    // Byte-array forms: transfer `count` bytes at `offset` of the array through Read and Write;
    // a range outside the array raises EStreamError.
    std::int64_t Read(std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count);
    std::int64_t Write(const std::vector<std::uint8_t>& buffer, std::int64_t offset, std::int64_t count);
};

// A growable block of memory; writing past the end extends it (a gap is filled with zeros).
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<std::uint8_t> bytes) : FData(std::move(bytes)) {}

    using TStream::Read;
    using TStream::Write;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(FData.size()); }
    void SetSize(std::int64_t size) override;
    void Clear();
    const std::vector<std::uint8_t>& Bytes() const { return FData; }
    std::string ToString() const { return std::string(FData.begin(), FData.end()); }

private:
    std::vector<std::uint8_t> FData;
    std::size_t FPosition = 0;
};

} // namespace OrvoStore
