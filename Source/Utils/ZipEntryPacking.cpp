/*
 * Packs the data of new ZIP entries and lets a helper thread pack small files ahead of the
 * archive's writer. TZipEntryPacker reads a file, stores it or raw-deflates it at level 1, and
 * yields its CRC-32, sizes and bytes. TZipPackAhead holds one state per entry in a deque window
 * under one mutex. The helper and the writer both claim entries through ClaimNext in list order,
 * pack them with the lock released, and mark them Ready. The writer must call Take and then Done
 * for each index in ascending order; Done frees memory and widens the bounds that hold the helper
 * back.
 */
#include "Utils/ZipEntryPacking.h"

#include "Base/Exceptions.h"
#include "Platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <system_error>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace OrvoStore {
namespace {

// The size of each of the input and output buffers, 256 KiB.
constexpr std::size_t BufferSize = 1 << 18;
// Files up to this size are packed into memory ahead of the writer; larger ones as written.
constexpr std::int64_t InMemoryLimit = 4 << 20;
// Bounds on what is packed and not yet written.
constexpr std::size_t MaxEntriesAhead = 64;
// Checked before a claim adds its file's size, so the total can pass 8 MiB by up to one in-memory
// file (4 MiB).
constexpr std::int64_t MaxBytesAhead = 8 << 20;

[[noreturn]] void RaiseUnreadable(const std::string& APath, int AError)
{
    throw EOSError("ZIP: impossibile leggere il file \"" + APath + "\": " + std::strerror(AError), AError);
}

[[noreturn]] void RaiseDeflateFailed(const std::string& APath)
{
    throw EAcException("ZIP: impossibile comprimere \"" + APath + "\"");
}

} // namespace

// Works out the Shannon entropy of the sample's byte histogram. For example, bytes spread evenly
// over 64 values give 6 bits per byte and are deflated, while random bytes come near 8 and are
// stored.
bool WorthDeflating(const unsigned char* ASample, std::size_t ACount)
{
    if (ACount < 4096)
        return true;
    std::array<std::size_t, 256> counts{};
    for (std::size_t i = 0; i < ACount; ++i)
        ++counts[ASample[i]];
    double entropy = 0;
    for (const std::size_t c : counts) {
        if (c == 0)
            continue;
        const double p = static_cast<double>(c) / static_cast<double>(ACount);
        entropy -= p * std::log2(p);
    }
    return entropy < 7.5; // bits per byte; 8 is incompressible
}

TZipEntryPacker::TZipEntryPacker() : FStream(std::make_unique<z_stream_s>()), FIn(BufferSize), FOut(BufferSize) {}

TZipEntryPacker::~TZipEntryPacker()
{
    if (FStreamReady)
        deflateEnd(FStream.get());
}

TPackedData TZipEntryPacker::Pack(const TZipNewEntry& AEntry, const TPackedSink& ASink)
{
    TPackedData packed;
    packed.Crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    // Every stored byte passes through here, so Stored counts the same bytes whether they went to
    // the sink or into Bytes.
    const auto emit = [&](const unsigned char* ABytes, std::size_t ACount) {
        if (ACount == 0)
            return;
        if (ASink)
            ASink(ABytes, ACount);
        else
            packed.Bytes.append(reinterpret_cast<const char*>(ABytes), ACount);
        packed.Stored += static_cast<std::int64_t>(ACount);
    };
    if (AEntry.IsFolder())
        return packed;
    // An entry that is not a folder and has no path is taken as a link, whose target text is
    // stored uncompressed.
    if (AEntry.FullPath.empty()) { // a symbolic link: its target, stored
        const auto* target = reinterpret_cast<const unsigned char*>(AEntry.LinkTarget.data());
        packed.Crc = static_cast<std::uint32_t>(crc32(packed.Crc, target, static_cast<uInt>(AEntry.LinkTarget.size())));
        packed.Size = static_cast<std::int64_t>(AEntry.LinkTarget.size());
        emit(target, AEntry.LinkTarget.size());
        return packed;
    }

    // With O_NOFOLLOW, a symbolic link at the path makes open fail, which raises EOSError instead
    // of reading the link's target file.
    const Platform::TUniqueFd source(open(AEntry.FullPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!source.Valid())
        RaiseUnreadable(AEntry.FullPath, errno);
    if (!ASink && AEntry.Size > 0) // deflate adds a few bytes to what does not shrink
        packed.Bytes.reserve(static_cast<std::size_t>(AEntry.Size) + 1024);
    z_stream& z = *FStream;
    bool first = true, deflating = false, done = false;
    // The loop runs until read answers 0. That last pass, with no input, still calls deflate with
    // Z_FINISH so the final block is written.
    while (!done) {
        const ssize_t n = read(source.Get(), FIn.data(), FIn.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseUnreadable(AEntry.FullPath, errno);
        const auto count = static_cast<std::size_t>(n);
        done = count == 0;
        // The first read alone decides stored or deflated. An empty file reads 0 bytes, which is
        // below DeflateAlwaysBelow, so it is deflated when Compress allows.
        if (first) {
            first = false;
            deflating = AEntry.Compress &&
                        (count < DeflateAlwaysBelow || WorthDeflating(FIn.data(), std::min(count, DeflateSampleSize)));
            if (deflating) {
                // A negative window size makes zlib produce raw deflate with no zlib header or
                // trailer, as ZIP entries need. The stream is set up once and only reset for each
                // later entry.
                const int started = FStreamReady ? deflateReset(&z)
                                                 : deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
                if (started != Z_OK)
                    RaiseDeflateFailed(AEntry.FullPath);
                FStreamReady = true;
            }
        }
        packed.Size += n;
        packed.Crc = static_cast<std::uint32_t>(crc32(packed.Crc, FIn.data(), static_cast<uInt>(count)));
        if (!deflating) {
            emit(FIn.data(), count);
            continue;
        }
        z.next_in = FIn.data();
        z.avail_in = static_cast<uInt>(count);
        // deflate may still hold output whenever it fills the whole buffer, so it is called again
        // until some room is left.
        do {
            z.next_out = FOut.data();
            z.avail_out = static_cast<uInt>(FOut.size());
            if (deflate(&z, done ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                RaiseDeflateFailed(AEntry.FullPath);
            emit(FOut.data(), FOut.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    packed.Method = deflating ? 8 : 0;
    return packed;
}

// ---------------------------------------------------------------------------------------------

TZipPackAhead::TZipPackAhead(const TZipNewEntries& AEntries) : FEntries(AEntries)
{
    // With no helper, every entry is reached with AIndex == FNext in Take, so the writer packs
    // each one itself.
    if (std::thread::hardware_concurrency() <= 1 || AEntries.Count() <= 1)
        return;
    try {
        FHelper = std::thread([this] { HelperLoop(); });
    } catch (const std::system_error&) {
        // No thread to be had: the writer packs every entry itself.
    }
}

TZipPackAhead::~TZipPackAhead()
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        // The helper checks FStop only between entries, so a file it is packing is finished before
        // the join returns.
        FStop = true;
    }
    FChanged.notify_all();
    if (FHelper.joinable())
        FHelper.join();
}

bool TZipPackAhead::PackedInMemory(std::size_t AIndex) const
{
    const std::int64_t size = FEntries.FileSizeAt(AIndex);
    return size >= 0 && size <= InMemoryLimit;
}

// AIndex must not be below FFirst. The deque grows with Open slots up to AIndex.
TZipPackAhead::TSlot& TZipPackAhead::Slot(std::size_t AIndex)
{
    while (FFirst + FSlots.size() <= AIndex)
        FSlots.emplace_back();
    return FSlots[AIndex - FFirst];
}

std::size_t TZipPackAhead::ClaimNext()
{
    while (FNext < FEntries.Count()) {
        if (!PackedInMemory(FNext)) {
            Slot(FNext++).State = TSlotState::Writers;
            continue;
        }
        // The entry bound counts from the first unwritten entry. With FWritten at 10, the helper
        // may claim up to index 73.
        if (FNext >= FWritten + MaxEntriesAhead || FBytesAhead >= MaxBytesAhead)
            break;
        Slot(FNext).State = TSlotState::Packing;
        FBytesAhead += FEntries.FileSizeAt(FNext);
        return FNext++;
    }
    return std::string::npos;
}

void TZipPackAhead::PackClaimed(std::unique_lock<std::mutex>& ALock, std::size_t AIndex, TZipEntryPacker& APacker)
{
    // The lock is released while packing, so the other thread can claim, take or finish entries
    // meanwhile. A failure is kept in the slot and raised later by Take.
    ALock.unlock();
    TPackedData packed;
    std::exception_ptr error;
    try {
        packed = APacker.Pack(FEntries.At(AIndex));
    } catch (...) {
        error = std::current_exception();
    }
    ALock.lock();
    TSlot& slot = Slot(AIndex);
    slot.Packed = std::move(packed);
    slot.Error = error;
    slot.State = TSlotState::Ready;
    FChanged.notify_all();
}

// The helper uses its own packer because Pack must not share one across threads. It waits on
// FChanged when the bounds stop it, and Done wakes it.
void TZipPackAhead::HelperLoop()
{
    TZipEntryPacker packer;
    std::unique_lock<std::mutex> lock(FMutex);
    while (!FStop) {
        const std::size_t index = ClaimNext();
        if (index != std::string::npos)
            PackClaimed(lock, index, packer);
        else if (FNext >= FEntries.Count())
            return;
        else
            FChanged.wait(lock);
    }
}

TPackedData* TZipPackAhead::Take(std::size_t AIndex)
{
    std::unique_lock<std::mutex> lock(FMutex);
    for (;;) {
        TSlot& slot = Slot(AIndex);
        // Take calls always arrive in order, so an index that nobody has claimed yet can only be
        // FNext.
        if (AIndex == FNext) { // nobody has claimed it: the writer packs it now
            if (!PackedInMemory(AIndex)) {
                slot.State = TSlotState::Writers;
                ++FNext;
                return nullptr;
            }
            slot.State = TSlotState::Packing;
            FBytesAhead += FEntries.FileSizeAt(AIndex);
            ++FNext;
            PackClaimed(lock, AIndex, FWriterPacker);
            // The loop is entered again to read the slot, which is now Ready.
            continue;
        }
        switch (slot.State) {
        case TSlotState::Writers:
            return nullptr;
        case TSlotState::Ready:
            if (slot.Error)
                std::rethrow_exception(slot.Error);
            return &slot.Packed;
        case TSlotState::Packing:
        case TSlotState::Open: {
            // The helper is packing it: rather than wait, pack one further ahead.
            const std::size_t other = ClaimNext();
            if (other != std::string::npos)
                PackClaimed(lock, other, FWriterPacker);
            else
                FChanged.wait(lock);
            break;
        }
        }
    }
}

void TZipPackAhead::Done(std::size_t AIndex)
{
    {
        const std::lock_guard<std::mutex> lock(FMutex);
        TSlot& slot = Slot(AIndex);
        // Only slots whose size was added to FBytesAhead give it back. Slots marked Writers never
        // added any.
        if (slot.State == TSlotState::Ready && PackedInMemory(AIndex))
            FBytesAhead -= FEntries.FileSizeAt(AIndex);
        FWritten = AIndex + 1;
        // For example, Done(5) with FFirst at 3 drops slots 3, 4 and 5 and leaves FFirst at 6. The
        // max covers the case where the deque was already empty.
        while (FFirst < FWritten && !FSlots.empty()) { // written: their states and bytes go
            FSlots.pop_front();
            ++FFirst;
        }
        FFirst = std::max(FFirst, FWritten);
    }
    FChanged.notify_all();
}

} // namespace OrvoStore
