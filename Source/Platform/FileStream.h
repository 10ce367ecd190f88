#pragma once
// A file opened as a byte stream (the TStream of Base/ByteStream.h): the program's one file
// stream, under TIOStream and the progress-reporting stream of the transfers. Read, write, seek
// and set-size are virtual so that derived streams can watch the transfer. Writes go straight to
// the file, so a failure such as a full disk is reported by the write that meets it.
// Failures of the system raise EOSError (the system's error code and text, naming the file); a
// seek before the beginning raises EStreamError.
//
// Threading: one stream is used by one thread at a time.
#include "Platform/UniqueFd.h"
#include "Base/ByteStream.h"

#include <cstdint>
#include <string>

namespace OrvoStore::Platform {

using OrvoStore::TSeekOrigin;
// The open modes (the names used by the transfer code).
using TFileOpenMode = OrvoStore::TFileMode;

class TFileStream : public TStream {
public:
    // Opens `fileName`; `rights` are the permission bits of a created file (before the process's
    // file-creation mask).
    TFileStream(const std::string& fileName, TFileMode mode);
    TFileStream(const std::string& fileName, TFileMode mode, unsigned rights);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;

    using TStream::Read;
    using TStream::Write;
    // Reads up to `count` bytes; answers how many were read (fewer only at the end of the file).
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;
    void SetSize(std::int64_t newSize) override;

    const std::string& FileName() const { return FFileName; }

private:
    std::string FFileName;
    TUniqueFd FFd;
};

} // namespace OrvoStore::Platform

namespace OrvoStore {
using TFileStream = Platform::TFileStream;
} // namespace OrvoStore
