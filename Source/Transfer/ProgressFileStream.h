#pragma once
// A file stream (the common TStream over Platform::TFileStream) that reports how much of the file has been read or written, at most every
// TimeDiff milliseconds (250 by default; 0 reports every transfer), and always when the last
// byte of the file has gone through. Used to hash downloaded data files with a progress display.
//
// Threading: a stream and its progress event belong to the thread that uses the stream; the
// event is called on that thread, inside Read and Write.
#include "Platform/FileStream.h"
#include "Base/Exceptions.h"
#include "Utils/ProgressInfo.h"

#include <cstdint>
#include <functional>
#include <string>

namespace OrvoStore {

class TProgressFileStream;

using TProgressFileStreamOnProgress =
    std::function<void(TProgressFileStream& Sender, std::int64_t Processed, std::int64_t Size,
                       std::int64_t ContentLength, std::uint32_t TimeLast, std::uint32_t TimeStart)>;

// Raised by Digest when its cancel event asked to stop; not an error of the file.
class EDigestCancelled : public EAcException {
public:
    using EAcException::EAcException;
};

class TProgressFileStream : public Platform::TFileStream {
public:
    static constexpr std::int64_t DigestBlockSize = 61440;

    TProgressFileStream(const std::string& fileName, TFileMode mode);
    TProgressFileStream(const std::string& fileName, TFileMode mode, unsigned rights);

    using TStream::Read;
    using TStream::Write;
    std::size_t Read(void* buffer, std::size_t count) override;
    std::size_t Write(const void* buffer, std::size_t count) override;
    // An absolute seek (from the beginning or the end) sets Processed to the new position.
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    void SetSize(std::int64_t newSize) override;

    // SHA-256 of the whole file as 64 lower-case hexadecimal characters: reads from position 0
    // in blocks of DigestBlockSize bytes (each block is reported) and goes back to position 0.
    // onCancel is asked before every block; when it answers stop, EDigestCancelled is raised.
    std::string Digest(const TACstCancelEvent& onCancel = nullptr);

    const TProgressFileStreamOnProgress& OnProgress() const { return FOnProgress; }
    void SetOnProgress(TProgressFileStreamOnProgress handler) { FOnProgress = std::move(handler); }
    std::int64_t ContentLength() const { return FContentLength; }
    void SetContentLength(std::int64_t value) { FContentLength = value; }
    std::uint32_t TimeStart() const { return FTimeStart; }
    std::uint32_t TimeDiff() const { return FTimeDiff; }
    void SetTimeDiff(std::uint32_t value) { FTimeDiff = value; }
    std::int64_t Processed() const { return FProcessed; }

private:
    void Init();
    void ReportProgress(std::size_t count) noexcept;

    TProgressFileStreamOnProgress FOnProgress;
    std::int64_t FProcessed = 0;
    std::int64_t FContentLength = 0;
    std::uint32_t FTimeStart = 0;
    std::uint32_t FTimeLast = 0;
    std::uint32_t FTimeDiff = 250;
    std::int64_t FSize = 0;
};

} // namespace OrvoStore
