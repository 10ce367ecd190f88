#include "Utils/ZipAppend.h"

#include "Base/Exceptions.h"
#include "Platform/UniqueFd.h"
#include "Utils/CancelHelpers.h"
#include "Utils/ZipEntryPacking.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <zlib.h>

namespace OrvoStore {
namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DirectorySignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t Zip64EndSignature = 0x06064b50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t DirectoryRecordSize = 46;
constexpr std::size_t EndRecordSize = 22;
constexpr std::size_t Zip64EndRecordSize = 56;
constexpr std::size_t Zip64LocatorSize = 20;
// The plain end record counts entries in 16 bits; from this many on the count is 0xFFFF there and
// the ZIP64 end record beside it holds the real one.
constexpr std::uint32_t Zip64CountFrom = 0xFFFF;
constexpr std::int64_t Limit32 = 0xFFFFFFFFll;
constexpr std::uint16_t MadeByUnix = (3u << 8) | 20u; // Unix, format 2.0
constexpr std::uint16_t NeededVersion = 20;
constexpr std::uint16_t Utf8NameFlag = 0x0800;

std::uint16_t Get16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::string& out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}
std::uint64_t Get64(const unsigned char* p)
{
    return static_cast<std::uint64_t>(Get32(p)) | (static_cast<std::uint64_t>(Get32(p + 4)) << 32);
}
void Put64(std::string& out, std::uint64_t v)
{
    Put32(out, static_cast<std::uint32_t>(v & 0xffffffffu));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

[[noreturn]] void RaiseSystem(const std::string& AWhat, const std::string& APath, int AError)
{
    throw EOSError("ZIP: " + AWhat + " \"" + APath + "\": " + std::strerror(AError), AError);
}

void ReadAt(int AFd, unsigned char* ABuffer, std::size_t ACount, std::int64_t AOffset, const std::string& APath)
{
    std::size_t done = 0;
    while (done < ACount) {
        const ssize_t n = pread(AFd, ABuffer + done, ACount - done, static_cast<off_t>(AOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseSystem("impossibile leggere", APath, errno);
        if (n == 0)
            throw EAcException("ZIP: l'archivio \"" + APath + "\" e' troncato");
        done += static_cast<std::size_t>(n);
    }
}

void WriteAt(int AFd, const void* ABytes, std::size_t ACount, std::int64_t AOffset, const std::string& APath)
{
    const auto* bytes = static_cast<const unsigned char*>(ABytes);
    std::size_t done = 0;
    while (done < ACount) {
        const ssize_t n = pwrite(AFd, bytes + done, ACount - done, static_cast<off_t>(AOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseSystem("impossibile scrivere", APath, errno);
        done += static_cast<std::size_t>(n);
    }
}

// The DOS date and time fields of a local time, as every ZIP reader expects them.
void DosTime(std::time_t AWhen, std::uint16_t& ATime, std::uint16_t& ADate)
{
    std::tm t {};
    if (AWhen <= 0 || !localtime_r(&AWhen, &t) || t.tm_year < 80) {
        ATime = 0;
        ADate = (1u << 5) | 1u; // 1980-01-01
        return;
    }
    ATime = static_cast<std::uint16_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    ADate = static_cast<std::uint16_t>(((t.tm_year - 80) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
}

bool IsAscii(const std::string& AText)
{
    return std::all_of(AText.begin(), AText.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where one new entry went and what its directory record says.
struct TWritten {
    std::uint32_t Offset = 0;
    std::uint16_t Flags = 0, Method = 0, Time = 0, Date = 0;
    std::uint32_t Crc = 0, Compressed = 0, Size = 0;
    std::uint32_t External = 0;
};

// The fields a local header and a directory record share, from the version needed to the
// name's length.
void PutSharedFields(std::string& AOut, const TWritten& AWritten, const std::string& AName)
{
    Put16(AOut, NeededVersion);
    Put16(AOut, AWritten.Flags);
    Put16(AOut, AWritten.Method);
    Put16(AOut, AWritten.Time);
    Put16(AOut, AWritten.Date);
    Put32(AOut, AWritten.Crc);
    Put32(AOut, AWritten.Compressed);
    Put32(AOut, AWritten.Size);
    Put16(AOut, static_cast<std::uint32_t>(AName.size()));
}

// Writes a local header and the stored bytes after it in one call.
void WriteBothAt(int AFd, const std::string& AHeader, const std::string& AData, std::int64_t AOffset,
                 const std::string& APath)
{
    iovec parts[2] = {{const_cast<char*>(AHeader.data()), AHeader.size()},
                      {const_cast<char*>(AData.data()), AData.size()}};
    const ssize_t n = pwritev(AFd, parts, 2, static_cast<off_t>(AOffset));
    const auto written = n < 0 ? std::size_t{0} : static_cast<std::size_t>(n);
    if (written == AHeader.size() + AData.size())
        return;
    if (n < 0 && errno != EINTR)
        RaiseSystem("impossibile scrivere", APath, errno);
    // A short write: the rest goes piece by piece.
    if (written < AHeader.size())
        WriteAt(AFd, AHeader.data() + written, AHeader.size() - written, AOffset + static_cast<std::int64_t>(written),
                APath);
    const std::size_t dataDone = written > AHeader.size() ? written - AHeader.size() : 0;
    WriteAt(AFd, AData.data() + dataDone, AData.size() - dataDone,
            AOffset + static_cast<std::int64_t>(AHeader.size() + dataDone), APath);
}

// Writes entries after the end of one archive file, with the running end offset.
class TAppender {
public:
    TAppender(int AFd, std::string APath, std::int64_t AEnd) : FFd(AFd), FPath(std::move(APath)), FEnd(AEnd) {}

    // Writes AEntry with the data APacked holds, or with the data APacker packs as it is written
    // when APacked is null.
    TWritten Write(const TZipNewEntry& AEntry, const TPackedData* APacked, TZipEntryPacker& APacker)
    {
        if (FEnd > Limit32)
            throw TooLarge();
        const std::int64_t dataStart = FEnd + static_cast<std::int64_t>(LocalHeaderSize + AEntry.Name.size());
        TPackedData streamed;
        if (!APacked) {
            std::int64_t at = dataStart;
            streamed = APacker.Pack(AEntry, [&](const unsigned char* ABytes, std::size_t ACount) {
                if (at + static_cast<std::int64_t>(ACount) > Limit32)
                    throw TooLarge();
                WriteAt(FFd, ABytes, ACount, at, FPath);
                at += static_cast<std::int64_t>(ACount);
            });
            APacked = &streamed;
        }
        if (APacked->Size > Limit32 - 1 || APacked->Stored > Limit32 - 1 || dataStart + APacked->Stored > Limit32)
            throw TooLarge();
        TWritten w;
        w.Offset = static_cast<std::uint32_t>(FEnd);
        w.Flags = IsAscii(AEntry.Name) ? 0 : Utf8NameFlag;
        DosTime(AEntry.MTime, w.Time, w.Date);
        w.Method = APacked->Method;
        w.External = (AEntry.UnixMode << 16) | (AEntry.IsFolder() ? 0x10u : 0u);
        w.Crc = APacked->Crc;
        w.Compressed = static_cast<std::uint32_t>(APacked->Stored);
        w.Size = static_cast<std::uint32_t>(APacked->Size);
        std::string header;
        Put32(header, LocalHeaderSignature);
        PutSharedFields(header, w, AEntry.Name);
        Put16(header, 0); // extra
        header += AEntry.Name;
        if (APacked == &streamed)
            WriteAt(FFd, header.data(), header.size(), FEnd, FPath);
        else
            WriteBothAt(FFd, header, APacked->Bytes, FEnd, FPath);
        FEnd = dataStart + APacked->Stored;
        return w;
    }

    std::int64_t End() const { return FEnd; }

    struct TooLarge {};

private:
    int FFd;
    std::string FPath;
    std::int64_t FEnd;
};

// Appends the directory record of an entry written as AWritten says.
void AddDirectoryRecord(std::string& r, const std::string& AName, const TWritten& AWritten)
{
    Put32(r, DirectorySignature);
    Put16(r, MadeByUnix);
    PutSharedFields(r, AWritten, AName);
    Put16(r, 0); // extra
    Put16(r, 0); // comment
    Put16(r, 0); // disk
    Put16(r, 0); // internal attributes
    Put32(r, AWritten.External);
    Put32(r, AWritten.Offset);
    r += AName;
}

} // namespace

namespace {

// Where the central directory of a plain archive lies, as its end record(s) say.
struct TDirectoryPlace {
    std::uint64_t Count = 0;
    std::uint64_t Size = 0;
    std::uint64_t At = 0;
};

// Reads the end record (and the ZIP64 end record this writer puts before it) of the archive
// open as AFd, AFileSize bytes long. False when it is not a plain archive (see ZipAppend.h).
bool LocateDirectory(int AFd, const std::string& AArchive, std::int64_t AFileSize, TDirectoryPlace& APlace)
{
    if (AFileSize < static_cast<std::int64_t>(EndRecordSize) || AFileSize > Limit32)
        return false;
    // The end record is the last thing in the file: a comment after it is not ours to keep.
    unsigned char end[EndRecordSize];
    const std::int64_t endAt = AFileSize - static_cast<std::int64_t>(EndRecordSize);
    ReadAt(AFd, end, sizeof end, endAt, AArchive);
    if (Get32(end) != EndSignature || Get16(end + 20) != 0 || Get16(end + 4) != 0 || Get16(end + 6) != 0 ||
        Get16(end + 8) != Get16(end + 10))
        return false;
    std::uint64_t count = Get16(end + 10);
    std::uint64_t directorySize = Get32(end + 12);
    std::uint64_t directoryAt = Get32(end + 16);
    std::int64_t directoryEnd = endAt; // where the directory must end: the end record(s) follow it
    unsigned char locator[Zip64LocatorSize] = {};
    if (endAt >= static_cast<std::int64_t>(Zip64LocatorSize))
        ReadAt(AFd, locator, sizeof locator, endAt - static_cast<std::int64_t>(Zip64LocatorSize), AArchive);
    if (Get32(locator) == Zip64LocatorSignature) {
        // Only the form this writer makes is taken: one disk, the ZIP64 end record right before
        // the locator, and the plain record's fields either its markers or the same values.
        const std::int64_t recordAt = endAt - static_cast<std::int64_t>(Zip64LocatorSize + Zip64EndRecordSize);
        if (Get32(locator + 4) != 0 || Get32(locator + 16) != 1 || recordAt < 0 ||
            Get64(locator + 8) != static_cast<std::uint64_t>(recordAt))
            return false;
        unsigned char record[Zip64EndRecordSize];
        ReadAt(AFd, record, sizeof record, recordAt, AArchive);
        if (Get32(record) != Zip64EndSignature || Get64(record + 4) != Zip64EndRecordSize - 12 ||
            Get32(record + 16) != 0 || Get32(record + 20) != 0 || Get64(record + 24) != Get64(record + 32))
            return false;
        const std::uint64_t count64 = Get64(record + 32), size64 = Get64(record + 40), at64 = Get64(record + 48);
        if ((count != 0xFFFF && count != count64) || (directorySize != 0xFFFFFFFFu && directorySize != size64) ||
            (directoryAt != 0xFFFFFFFFu && directoryAt != at64))
            return false;
        count = count64;
        directorySize = size64;
        directoryAt = at64;
        directoryEnd = recordAt;
    } else if (count == 0xFFFF) {
        return false;
    }
    if (directoryAt > static_cast<std::uint64_t>(directoryEnd) ||
        directoryAt + directorySize != static_cast<std::uint64_t>(directoryEnd))
        return false;
    APlace = TDirectoryPlace{count, directorySize, directoryAt};
    return true;
}

// The directory of a plain archive read record by record through a window of a fixed size: an
// archive of a working copy has one record per file, and its directory need never be in memory
// whole. Next answers false at the end, or when a record is malformed (Malformed tells which).
class TDirectoryReader {
public:
    TDirectoryReader(int AFd, const std::string& AArchive, const TDirectoryPlace& APlace)
        : FFd(AFd), FArchive(AArchive), FPlace(APlace)
    {
    }

    // The next record (fixed part, name, extra field and comment), valid until the next call.
    bool Next(const unsigned char*& ARecord, std::size_t& ALength)
    {
        if (FRead == FPlace.Count)
            return false;
        if (!Have(DirectoryRecordSize) || Get32(Window()) != DirectorySignature)
            return Fail();
        const unsigned char* r = Window();
        const std::size_t length =
            DirectoryRecordSize + Get16(r + 28) + static_cast<std::size_t>(Get16(r + 30)) + Get16(r + 32);
        if (!Have(length) || Get16(Window() + 34) != 0)
            return Fail();
        ARecord = Window();
        ALength = length;
        FUsed += length;
        FConsumed += length;
        ++FRead;
        return true;
    }

    bool Malformed() const { return FMalformed; }
    // Whether every record was read and they fill the directory exactly.
    bool Complete() const { return !FMalformed && FRead == FPlace.Count && FConsumed == FPlace.Size; }

private:
    static constexpr std::size_t WindowSize = 1 << 18; // larger than any one record can be

    const unsigned char* Window() const { return FBuffer.data() + FUsed; }

    // Makes ACount bytes of the directory from the current record on available in the window.
    bool Have(std::size_t ACount)
    {
        if (FConsumed + ACount > FPlace.Size)
            return false;
        if (FFilled - FUsed >= ACount)
            return true;
        FBuffer.erase(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FUsed));
        FFilled -= FUsed;
        FUsed = 0;
        const std::uint64_t left = FPlace.Size - (FConsumed + FFilled);
        const std::size_t more = static_cast<std::size_t>(std::min<std::uint64_t>(left, WindowSize));
        FBuffer.resize(FFilled + more);
        ReadAt(FFd, FBuffer.data() + FFilled, more, static_cast<std::int64_t>(FPlace.At + FConsumed + FFilled),
               FArchive);
        FFilled += more;
        return FFilled >= ACount;
    }

    bool Fail()
    {
        FMalformed = true;
        return false;
    }

    int FFd;
    const std::string& FArchive;
    TDirectoryPlace FPlace;
    std::vector<unsigned char> FBuffer;
    std::size_t FUsed = 0;      // bytes of the window already handed out
    std::size_t FFilled = 0;    // bytes of the window read from the file
    std::uint64_t FConsumed = 0; // bytes of the directory handed out in all
    std::uint64_t FRead = 0;
    bool FMalformed = false;
};

} // namespace

bool ReadZipDirectory(const std::string& AArchive, std::vector<TZipDirectoryEntry>& AEntries, std::int64_t& AArchiveSize)
{
    AEntries.clear();
    const Platform::TUniqueFd fd(open(AArchive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        RaiseSystem("impossibile aprire", AArchive, errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        RaiseSystem("impossibile leggere", AArchive, errno);
    AArchiveSize = st.st_size;
    TDirectoryPlace place;
    if (!S_ISREG(st.st_mode) || !LocateDirectory(fd.Get(), AArchive, st.st_size, place))
        return false;
    TDirectoryReader reader(fd.Get(), AArchive, place);
    const unsigned char* r = nullptr;
    std::size_t length = 0;
    while (reader.Next(r, length)) {
        const std::size_t nameLength = Get16(r + 28), extraLength = Get16(r + 30);
        const std::uint32_t compressed = Get32(r + 20), size = Get32(r + 24), offset = Get32(r + 42);
        if (compressed == 0xFFFFFFFFu || size == 0xFFFFFFFFu || offset == 0xFFFFFFFFu)
            return false;
        TZipDirectoryEntry entry;
        entry.Name.assign(reinterpret_cast<const char*>(r + DirectoryRecordSize), nameLength);
        entry.Size = size;
        entry.StoredBytes = static_cast<std::int64_t>(LocalHeaderSize + nameLength + extraLength) + compressed;
        const std::uint32_t mode = Get32(r + 38) >> 16;
        const bool unix = (Get16(r + 4) >> 8) == 3;
        entry.IsFolder = (!entry.Name.empty() && entry.Name.back() == '/') || (unix && (mode & 0170000) == 0040000);
        entry.IsRegularFile = !entry.IsFolder && (!unix || (mode & 0170000) == 0 || (mode & 0170000) == 0100000);
        entry.Record.assign(reinterpret_cast<const char*>(r), length);
        AEntries.push_back(std::move(entry));
    }
    return reader.Complete();
}

void VerifyWrittenZip(const std::string& AArchive, std::int64_t AExpectedEntries, bool ACheckHeaders)
{
    const auto broken = [&AArchive](const std::string& AWhy) {
        return EAcException("ZIP: l'archivio \"" + AArchive + "\" non e' valido: " + AWhy);
    };
    const Platform::TUniqueFd fd(open(AArchive.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        RaiseSystem("impossibile aprire", AArchive, errno);
    struct stat st {};
    if (fstat(fd.Get(), &st) != 0)
        RaiseSystem("impossibile leggere", AArchive, errno);
    TDirectoryPlace place;
    if (!S_ISREG(st.st_mode) || !LocateDirectory(fd.Get(), AArchive, st.st_size, place))
        throw broken("record finale mancante o danneggiato");
    if (place.Count != static_cast<std::uint64_t>(AExpectedEntries))
        throw EAcException("ZIP: l'archivio \"" + AArchive + "\" contiene " + std::to_string(place.Count) +
                           " voci invece di " + std::to_string(AExpectedEntries));
    TDirectoryReader reader(fd.Get(), AArchive, place);
    const unsigned char* r = nullptr;
    std::size_t length = 0;
    std::uint64_t index = 0;
    std::vector<unsigned char> local(LocalHeaderSize + 0xFFFF);
    while (reader.Next(r, length)) {
        const std::size_t nameLength = Get16(r + 28);
        const std::uint32_t compressed = Get32(r + 20), offset = Get32(r + 42);
        if (!ACheckHeaders)
            continue;
        // The local header must say what the directory says, and its data must end before the
        // directory begins.
        const std::uint64_t headerEnd = static_cast<std::uint64_t>(offset) + LocalHeaderSize + nameLength;
        if (headerEnd > place.At)
            throw broken("voce " + std::to_string(index) + " fuori dall'archivio");
        ReadAt(fd.Get(), local.data(), LocalHeaderSize + nameLength, offset, AArchive);
        const unsigned char* h = local.data();
        const std::uint64_t dataEnd = headerEnd + Get16(h + 28) + static_cast<std::uint64_t>(compressed);
        const bool sizesInDescriptor = (Get16(r + 8) & 0x0008) != 0;
        if (Get32(h) != LocalHeaderSignature || Get16(h + 26) != nameLength ||
            std::memcmp(h + LocalHeaderSize, r + DirectoryRecordSize, nameLength) != 0 ||
            Get16(h + 8) != Get16(r + 10) ||
            (!sizesInDescriptor && (Get32(h + 14) != Get32(r + 16) || Get32(h + 18) != compressed ||
                                    Get32(h + 22) != Get32(r + 24))) ||
            dataEnd > place.At)
            throw broken("l'intestazione della voce " + std::to_string(index) + " non corrisponde alla directory");
        ++index;
    }
    if (!reader.Complete())
        throw broken("directory danneggiata");
}

namespace {

// Writes AEntries from AStart on, then the directory: ADirectory (the records of the entries
// kept) followed by the records of the new ones, and the end record. The records of the new
// entries are made once everything else is written, from what each write left (a few numbers an
// entry), and written in pieces. Answers Stopped when AOnCancel asks to stop and raises
// TAppender::TooLarge past the plain format's limits; the caller restores the file then.
TZipAppendResult WriteEntriesAndDirectory(int AFd, const std::string& APath, std::int64_t AStart,
                                          const std::string& ADirectory, std::size_t AKeptCount,
                                          const TZipNewEntries& AEntries,
                                          const std::function<void(const TZipNewEntry&)>& AOnEntry,
                                          const TACstCancelEvent& AOnCancel)
{
    TAppender appender(AFd, APath, AStart);
    std::vector<TWritten> written;
    written.reserve(AEntries.Count());
    std::uint64_t newRecordBytes = 0;
    {
        TZipPackAhead packAhead(AEntries);
        for (std::size_t i = 0; i < AEntries.Count(); ++i) {
            const TZipNewEntry entry = AEntries.At(i);
            if (!entry.IsFolder() && AskCancel(AOnCancel))
                return TZipAppendResult::Stopped;
            written.push_back(appender.Write(entry, packAhead.Take(i), packAhead.WriterPacker()));
            newRecordBytes += DirectoryRecordSize + entry.Name.size();
            packAhead.Done(i);
            if (AOnEntry)
                AOnEntry(entry);
        }
    }
    const std::int64_t directoryAt = appender.End();
    const std::size_t count = AKeptCount + AEntries.Count();
    const std::uint64_t directorySize = ADirectory.size() + newRecordBytes;
    const bool zip64End = count >= Zip64CountFrom;
    const std::size_t endBytes = EndRecordSize + (zip64End ? Zip64EndRecordSize + Zip64LocatorSize : 0);
    if (count > 0xFFFFFFFFu || directoryAt + static_cast<std::int64_t>(directorySize + endBytes) > Limit32)
        throw TAppender::TooLarge();
    std::int64_t at = directoryAt;
    WriteAt(AFd, ADirectory.data(), ADirectory.size(), at, APath);
    at += static_cast<std::int64_t>(ADirectory.size());
    constexpr std::size_t piece = 1 << 16;
    std::string records;
    for (std::size_t i = 0; i < AEntries.Count(); ++i) {
        AddDirectoryRecord(records, AEntries.At(i).Name, written[i]);
        if (records.size() >= piece || i + 1 == AEntries.Count()) {
            WriteAt(AFd, records.data(), records.size(), at, APath);
            at += static_cast<std::int64_t>(records.size());
            records.clear();
        }
    }
    std::string endRecord;
    if (zip64End) {
        const std::uint64_t recordAt = static_cast<std::uint64_t>(directoryAt) + directorySize;
        Put32(endRecord, Zip64EndSignature);
        Put64(endRecord, Zip64EndRecordSize - 12); // the size of what follows this field
        Put16(endRecord, MadeByUnix);
        Put16(endRecord, 45); // the version that has the ZIP64 end record
        Put32(endRecord, 0);
        Put32(endRecord, 0);
        Put64(endRecord, count);
        Put64(endRecord, count);
        Put64(endRecord, directorySize);
        Put64(endRecord, static_cast<std::uint64_t>(directoryAt));
        Put32(endRecord, Zip64LocatorSignature);
        Put32(endRecord, 0);
        Put64(endRecord, recordAt);
        Put32(endRecord, 1);
    }
    const std::uint32_t plainCount = zip64End ? 0xFFFFu : static_cast<std::uint32_t>(count);
    Put32(endRecord, EndSignature);
    Put16(endRecord, 0);
    Put16(endRecord, 0);
    Put16(endRecord, plainCount);
    Put16(endRecord, plainCount);
    Put32(endRecord, static_cast<std::uint32_t>(directorySize));
    Put32(endRecord, static_cast<std::uint32_t>(directoryAt));
    Put16(endRecord, 0);
    WriteAt(AFd, endRecord.data(), endRecord.size(), at, APath);
    at += static_cast<std::int64_t>(endRecord.size());
    // Nothing of an earlier, longer file may follow the new end record.
    if (ftruncate(AFd, static_cast<off_t>(at)) != 0)
        RaiseSystem("impossibile scrivere", APath, errno);
    return TZipAppendResult::Appended;
}

// Runs AWrite; whenever it does not answer Appended (a stop, the format's limits, an error)
// AUndo runs before the answer or the error goes on.
template <typename Write, typename Undo>
TZipAppendResult UndoingUnlessAppended(Write AWrite, Undo AUndo)
{
    try {
        const TZipAppendResult result = AWrite();
        if (result != TZipAppendResult::Appended)
            AUndo();
        return result;
    } catch (const TAppender::TooLarge&) {
        AUndo();
        return TZipAppendResult::NotPossible;
    } catch (...) {
        AUndo();
        throw;
    }
}

} // namespace

TZipAppendResult AppendToZip(const std::string& AArchive, const std::function<bool(const TZipDirectoryEntry&)>& AKeep,
                             const std::vector<TZipNewEntry>& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel)
{
    return AppendToZip(AArchive, AKeep, TZipNewEntryVector(AEntries), AOnEntry, AOnCancel);
}

TZipAppendResult WriteNewZip(const std::string& AArchive, const std::vector<TZipNewEntry>& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel)
{
    return WriteNewZip(AArchive, TZipNewEntryVector(AEntries), AOnEntry, AOnCancel);
}

TZipAppendResult AppendToZip(const std::string& AArchive, const std::function<bool(const TZipDirectoryEntry&)>& AKeep,
                             const TZipNewEntries& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel)
{
    std::vector<TZipDirectoryEntry> old;
    std::int64_t size = 0;
    if (!ReadZipDirectory(AArchive, old, size))
        return TZipAppendResult::NotPossible;
    std::string directory;
    std::size_t kept = 0;
    std::int64_t live = 0;
    for (const TZipDirectoryEntry& entry : old)
        if (AKeep(entry)) {
            directory += entry.Record;
            ++kept;
            live += static_cast<std::int64_t>(entry.StoredBytes + entry.Record.size());
        }
    // More unused bytes than used ones: the archive is better written anew, which drops them.
    if (size - live > live)
        return TZipAppendResult::NotPossible;

    const Platform::TUniqueFd fd(open(AArchive.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        RaiseSystem("impossibile aprire", AArchive, errno);
    return UndoingUnlessAppended(
        [&] {
            return WriteEntriesAndDirectory(fd.Get(), AArchive, size, directory, kept, AEntries, AOnEntry, AOnCancel);
        },
        [&] {
            if (ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
                // The former archive could not be restored: the caller's record of its size does
                // it at the next run.
            }
        });
}

TZipAppendResult WriteNewZip(const std::string& AArchive, const TZipNewEntries& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel)
{
    // Replaced, never truncated: the old file may be another name of an archive still in use.
    if (unlink(AArchive.c_str()) != 0 && errno != ENOENT)
        RaiseSystem("impossibile sostituire", AArchive, errno);
    const Platform::TUniqueFd fd(open(AArchive.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.Valid())
        RaiseSystem("impossibile creare", AArchive, errno);
    return UndoingUnlessAppended(
        [&] { return WriteEntriesAndDirectory(fd.Get(), AArchive, 0, std::string(), 0, AEntries, AOnEntry, AOnCancel); },
        [&] { unlink(AArchive.c_str()); });
}

std::int64_t ZipAppendBaseSize(const std::string& AArchive)
{
    struct stat st {};
    return lstat(AArchive.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : -1;
}

void RestoreZipAppendBase(const std::string& AArchive, std::int64_t ABaseSize)
{
    struct stat st {};
    if (ABaseSize < 0 || lstat(AArchive.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= ABaseSize)
        return;
    if (truncate(AArchive.c_str(), static_cast<off_t>(ABaseSize)) != 0)
        RaiseSystem("impossibile ripristinare", AArchive, errno);
}

} // namespace OrvoStore
