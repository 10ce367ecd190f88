#include "Transfer/ProgressFileStream.h"

#include "Transfer/Sha256.h"
#include "Utils/CancelHelpers.h"

#include <chrono>
#include <vector>

namespace OrvoStore {
namespace {

// Monotonic milliseconds, wrapping as 32 bits like the tick counts stored with the stream.
std::uint32_t TickCount()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

TProgressFileStream::TProgressFileStream(const std::string& fileName, Platform::TFileOpenMode mode)
    : Platform::TFileStream(fileName, mode)
{
    Init();
}

TProgressFileStream::TProgressFileStream(const std::string& fileName, Platform::TFileOpenMode mode, unsigned rights)
    : Platform::TFileStream(fileName, mode, rights)
{
    Init();
}

void TProgressFileStream::Init()
{
    FOnProgress = nullptr;
    FTimeStart = TickCount();
    FTimeLast = FTimeStart;
    FTimeDiff = 250;
    FSize = Size();
    FContentLength = FSize;
}

std::int64_t TProgressFileStream::Read(void* buffer, std::int64_t count)
{
    const std::int64_t n = Platform::TFileStream::Read(buffer, count);
    ReportProgress(n);
    return n;
}

std::int64_t TProgressFileStream::Write(const void* buffer, std::int64_t count)
{
    const std::int64_t n = Platform::TFileStream::Write(buffer, count);
    ReportProgress(n);
    return n;
}

std::int64_t TProgressFileStream::Seek(std::int64_t offset, Platform::TSeekOrigin origin)
{
    const std::int64_t pos = Platform::TFileStream::Seek(offset, origin);
    if (origin != Platform::TSeekOrigin::soCurrent)
        FProcessed = pos;
    return pos;
}

void TProgressFileStream::SetSize(std::int64_t newSize)
{
    Platform::TFileStream::SetSize(newSize);
    FSize = newSize;
}

void TProgressFileStream::ReportProgress(std::int64_t count) noexcept
{
    if (!FOnProgress)
        return;
    try {
        FProcessed += count;
        if (FSize == 0)
            FSize = Size();
        if (FContentLength == 0)
            FContentLength = FSize;
        const std::uint32_t now = TickCount();
        // Unsigned difference: right across the 32-bit wrap of the tick count.
        if (static_cast<std::uint32_t>(now - FTimeLast) > FTimeDiff || FProcessed == FSize || FTimeDiff == 0) {
            FTimeLast = now;
            FOnProgress(*this, FProcessed, FSize, FContentLength, now, FTimeStart);
        }
    } catch (...) {
        // Progress reporting never disturbs the transfer.
    }
}

std::string TProgressFileStream::Digest(const TACstCancelEvent& onCancel)
{
    Seek(0, Platform::TSeekOrigin::soBeginning);
    TSha256 sha;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(DigestBlockSize));
    for (;;) {
        if (AskCancel(onCancel)) {
            Seek(0, Platform::TSeekOrigin::soBeginning);
            throw EDigestCancelled("Calcolo dell'impronta SHA-256 di \"" + FileName() + "\" annullato");
        }
        const std::int64_t n = Read(block.data(), DigestBlockSize);
        if (n == 0)
            break;
        sha.Update(block.data(), static_cast<std::size_t>(n));
    }
    Seek(0, Platform::TSeekOrigin::soBeginning);
    return sha.FinalHex();
}

} // namespace OrvoStore
