/*
 * Wraps a file stream so that every Read and Write passes its byte count to ReportProgress, which
 * adds it to Processed and calls the progress event once the throttle interval has passed or the
 * file's end is reached. Init must run in each constructor after the base stream has opened the
 * file, because it reads the file's size and the start time from it. Digest reads through this
 * same Read, so hashing gets reported like a transfer.
 */
#include "Transfer/ProgressFileStream.h"

#include "Transfer/Sha256.h"
#include "Utils/CancelHelpers.h"
#include "Utils/Ticks.h"

#include <vector>

namespace OrvoStore {
TProgressFileStream::TProgressFileStream(const std::string& fileName, TFileMode mode)
    : Platform::TFileStream(fileName, mode)
{
    Init();
}

TProgressFileStream::TProgressFileStream(const std::string& fileName, TFileMode mode, unsigned rights)
    : Platform::TFileStream(fileName, mode, rights)
{
    Init();
}

void TProgressFileStream::Init()
{
    FOnProgress = nullptr;
    FTimeStart = TickCount32();
    FTimeLast = FTimeStart;
    FTimeDiff = 250;
    // A new or empty file gives 0 here; ReportProgress then asks Size() again on each report, and
    // ContentLength follows it unless set.
    FSize = Size();
    FContentLength = FSize;
}

std::size_t TProgressFileStream::Read(void* buffer, std::size_t count)
{
    const std::size_t n = Platform::TFileStream::Read(buffer, count);
    ReportProgress(n);
    return n;
}

std::size_t TProgressFileStream::Write(const void* buffer, std::size_t count)
{
    const std::size_t n = Platform::TFileStream::Write(buffer, count);
    ReportProgress(n);
    return n;
}

std::int64_t TProgressFileStream::Seek(std::int64_t offset, TSeekOrigin origin)
{
    const std::int64_t pos = Platform::TFileStream::Seek(offset, origin);
    // A relative seek leaves Processed alone, so a position query such as Seek(0, soCurrent) does
    // not move the count.
    if (origin != TSeekOrigin::soCurrent)
        FProcessed = pos;
    return pos;
}

void TProgressFileStream::SetSize(std::int64_t newSize)
{
    Platform::TFileStream::SetSize(newSize);
    FSize = newSize;
}

void TProgressFileStream::ReportProgress(std::size_t count) noexcept
{
    if (!FOnProgress)
        return;
    try {
        FProcessed += static_cast<std::int64_t>(count);
        if (FSize == 0)
            FSize = Size();
        if (FContentLength == 0)
            FContentLength = FSize;
        const std::uint32_t now = TickCount32();
        // Unsigned difference: right across the 32-bit wrap of the tick count.
        if (TicksBetween(FTimeLast, now) > FTimeDiff || FProcessed == FSize || FTimeDiff == 0) {
            FTimeLast = now;
            FOnProgress(*this, FProcessed, FSize, FContentLength, now, FTimeStart);
        }
    } catch (...) {
        // Progress reporting never disturbs the transfer.
    }
}

std::string TProgressFileStream::Digest(const TACstCancelEvent& onCancel)
{
    // The absolute seek also sets Processed to 0, so progress restarts for the hash.
    Seek(0, TSeekOrigin::soBeginning);
    TSha256 sha;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(DigestBlockSize));
    for (;;) {
        if (AskCancel(onCancel)) {
            // Rewinds before raising so the stream is left at its start.
            Seek(0, TSeekOrigin::soBeginning);
            throw EDigestCancelled("Calcolo dell'impronta SHA-256 di \"" + FileName() + "\" annullato");
        }
        const std::size_t n = Read(block.data(), block.size());
        if (n == 0)
            break;
        sha.Update(block.data(), n);
    }
    Seek(0, TSeekOrigin::soBeginning);
    return sha.FinalHex();
}

} // namespace OrvoStore
