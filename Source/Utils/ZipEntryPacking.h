#pragma once
// Packing the data of new ZIP entries: raw deflate at level 1, or stored when the bytes would
// not shrink, with the checksum and sizes their headers need. TZipPackAhead packs the small
// files of a list on a helper thread while the archive's writer writes the ones before them, so
// that packing a folder of many files uses a second core.
#include "Utils/ZipAppend.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct z_stream_s;

namespace OrvoStore {

// Files smaller than this are always deflated; of larger ones their first DeflateSampleSize
// bytes decide.
inline constexpr std::size_t DeflateAlwaysBelow = 8192;
inline constexpr std::size_t DeflateSampleSize = 65536;

// Whether bytes sampled from the start of a file are worth deflating: a few kilobytes always are;
// otherwise the spread of the byte values decides (compressed, encrypted or random data uses
// nearly all 256 values evenly and gains nothing but costs the most time).
bool WorthDeflating(const unsigned char* ASample, std::size_t ACount);

// One entry's data as packed: what its headers say of it, and the stored bytes themselves when
// they were packed into memory.
struct TPackedData {
    std::uint16_t Method = 0; // 0 stored, 8 deflated
    std::uint32_t Crc = 0;
    std::int64_t Size = 0;    // uncompressed
    std::int64_t Stored = 0;  // bytes stored
    std::string Bytes;        // empty when they went to a sink
};

// Receives stored bytes in order as they are packed.
using TPackedSink = std::function<void(const unsigned char* ABytes, std::size_t ACount)>;

// Packs entries one at a time, keeping its buffers and deflate stream from one to the next.
// Threading: one object per thread; Pack touches nothing but the object and its arguments.
class TZipEntryPacker {
public:
    TZipEntryPacker();
    ~TZipEntryPacker();
    TZipEntryPacker(const TZipEntryPacker&) = delete;
    TZipEntryPacker& operator=(const TZipEntryPacker&) = delete;

    // Packs the data of AEntry (a file's bytes, a link's target, nothing for a folder). The
    // stored bytes go to ASink, or into the result's Bytes when there is none. A file is deflated
    // when AEntry.Compress allows it and its first bytes are worth it. Raises EOSError when the
    // file cannot be read and EAcException when deflate fails.
    TPackedData Pack(const TZipNewEntry& AEntry, const TPackedSink& ASink = nullptr);

private:
    std::unique_ptr<z_stream_s> FStream;
    bool FStreamReady = false;
    std::vector<unsigned char> FIn, FOut;
};

// Packs the files of a list ahead of its writer. Files of up to a few megabytes (by their Size)
// are packed into memory by whichever thread claims them first: a helper thread, or the writer
// itself while it waits for one the helper is packing. Folders, links, larger files and files of
// unknown size are left to the writer, which packs them as it writes. What is packed and not yet
// written is kept to a bounded number of entries and bytes.
// Threading: the object belongs to the writer's thread, which calls Take and Done in the list's
// order; the helper lives from the constructor to the destructor, which stops and joins it.
class TZipPackAhead {
public:
    explicit TZipPackAhead(const TZipNewEntries& AEntries);
    ~TZipPackAhead();
    TZipPackAhead(const TZipPackAhead&) = delete;
    TZipPackAhead& operator=(const TZipPackAhead&) = delete;

    // Entry AIndex packed into memory, or nullptr when the writer is to pack it while writing.
    // Raises what packing it raised.
    TPackedData* Take(std::size_t AIndex);
    // Entry AIndex is written: its memory goes.
    void Done(std::size_t AIndex);
    // The writer's own packer, for the entries Take leaves to it.
    TZipEntryPacker& WriterPacker() { return FWriterPacker; }

private:
    enum class TSlotState { Open, Writers, Packing, Ready };
    struct TSlot {
        TSlotState State = TSlotState::Open;
        TPackedData Packed;
        std::exception_ptr Error;
    };

    bool PackedInMemory(std::size_t AIndex) const;
    // Under the lock: the state of entry AIndex (not written yet); the window of states runs from
    // the first entry not written to the last one claimed, so it stays short however long the
    // list is.
    TSlot& Slot(std::size_t AIndex);
    // Under the lock: claims the next open entry, when the bounds allow; marks the ones left to
    // the writer on the way. Answers the claimed index, or npos.
    std::size_t ClaimNext();
    // Packs a claimed entry with APacker, the lock released meanwhile.
    void PackClaimed(std::unique_lock<std::mutex>& ALock, std::size_t AIndex, TZipEntryPacker& APacker);
    void HelperLoop();

    const TZipNewEntries& FEntries;
    std::deque<TSlot> FSlots;   // entries FFirst on
    std::size_t FFirst = 0;
    TZipEntryPacker FWriterPacker;
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::size_t FNext = 0;      // the first entry nobody has claimed
    std::size_t FWritten = 0;   // entries the writer is done with
    std::int64_t FBytesAhead = 0;
    bool FStop = false;
    std::thread FHelper;
};

} // namespace OrvoStore
