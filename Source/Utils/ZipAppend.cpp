#include "Utils/ZipAppend.h"

#include "Base/Exceptions.h"
#include "Platform/UniqueFd.h"
#include "Utils/CancelHelpers.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace OrvoStore {
namespace {

constexpr std::uint32_t LocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t DirectorySignature = 0x02014b50;
constexpr std::uint32_t EndSignature = 0x06054b50;
constexpr std::uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr std::size_t LocalHeaderSize = 30;
constexpr std::size_t DirectoryRecordSize = 46;
constexpr std::size_t EndRecordSize = 22;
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

// Writes entries after the end of one archive file, with the running end offset.
class TAppender {
public:
    TAppender(int AFd, std::string APath, std::int64_t AEnd) : FFd(AFd), FPath(std::move(APath)), FEnd(AEnd) {}

    TWritten Write(const TZipNewEntry& AEntry)
    {
        TWritten w;
        if (FEnd > Limit32)
            throw TooLarge();
        w.Offset = static_cast<std::uint32_t>(FEnd);
        w.Flags = IsAscii(AEntry.Name) ? 0 : Utf8NameFlag;
        DosTime(AEntry.MTime, w.Time, w.Date);
        const bool folder = !AEntry.Name.empty() && AEntry.Name.back() == '/';
        const bool link = !folder && AEntry.FullPath.empty();
        w.Method = folder || link || !AEntry.Compress ? 0 : 8;
        w.External = (AEntry.UnixMode << 16) | (folder ? 0x10u : 0u);
        const std::int64_t dataStart = FEnd + static_cast<std::int64_t>(LocalHeaderSize + AEntry.Name.size());
        std::int64_t written = 0;
        std::int64_t size = 0;
        std::uint32_t crc = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
        if (link) {
            crc = static_cast<std::uint32_t>(crc32(crc, reinterpret_cast<const Bytef*>(AEntry.LinkTarget.data()),
                                                   static_cast<uInt>(AEntry.LinkTarget.size())));
            WriteAt(FFd, AEntry.LinkTarget.data(), AEntry.LinkTarget.size(), dataStart, FPath);
            written = size = static_cast<std::int64_t>(AEntry.LinkTarget.size());
        } else if (!folder) {
            WriteFileData(AEntry, w.Method == 8, dataStart, written, size, crc);
        }
        if (size > Limit32 - 1 || written > Limit32 - 1 || dataStart + written > Limit32)
            throw TooLarge();
        w.Crc = crc;
        w.Compressed = static_cast<std::uint32_t>(written);
        w.Size = static_cast<std::uint32_t>(size);
        std::string header;
        Put32(header, LocalHeaderSignature);
        PutSharedFields(header, w, AEntry.Name);
        Put16(header, 0); // extra
        header += AEntry.Name;
        WriteAt(FFd, header.data(), header.size(), FEnd, FPath);
        FEnd = dataStart + written;
        return w;
    }

    std::int64_t End() const { return FEnd; }

    struct TooLarge {};

private:
    void WriteFileData(const TZipNewEntry& AEntry, bool ADeflate, std::int64_t AAt, std::int64_t& AWritten,
                       std::int64_t& ASize, std::uint32_t& ACrc)
    {
        const Platform::TUniqueFd source(open(AEntry.FullPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!source.Valid())
            RaiseSystem("impossibile leggere il file", AEntry.FullPath, errno);
        z_stream z {};
        if (ADeflate && deflateInit2(&z, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw EAcException("ZIP: impossibile comprimere \"" + AEntry.FullPath + "\"");
        struct TEnd {
            z_stream* Z;
            bool On;
            ~TEnd()
            {
                if (On)
                    deflateEnd(Z);
            }
        } end{&z, ADeflate};
        std::vector<unsigned char> in(1 << 18), out(1 << 18);
        bool done = false;
        while (!done) {
            const ssize_t n = read(source.Get(), in.data(), in.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                RaiseSystem("impossibile leggere il file", AEntry.FullPath, errno);
            done = n == 0;
            ASize += n;
            ACrc = static_cast<std::uint32_t>(crc32(ACrc, in.data(), static_cast<uInt>(n)));
            if (!ADeflate) {
                WriteAt(FFd, in.data(), static_cast<std::size_t>(n), AAt + AWritten, FPath);
                AWritten += n;
                continue;
            }
            z.next_in = in.data();
            z.avail_in = static_cast<uInt>(n);
            do {
                z.next_out = out.data();
                z.avail_out = static_cast<uInt>(out.size());
                if (deflate(&z, done ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR)
                    throw EAcException("ZIP: impossibile comprimere \"" + AEntry.FullPath + "\"");
                const std::size_t produced = out.size() - z.avail_out;
                WriteAt(FFd, out.data(), produced, AAt + AWritten, FPath);
                AWritten += static_cast<std::int64_t>(produced);
            } while (z.avail_out == 0);
        }
    }

    int FFd;
    std::string FPath;
    std::int64_t FEnd;
};

std::string DirectoryRecord(const TZipNewEntry& AEntry, const TWritten& AWritten)
{
    std::string r;
    Put32(r, DirectorySignature);
    Put16(r, MadeByUnix);
    PutSharedFields(r, AWritten, AEntry.Name);
    Put16(r, 0); // extra
    Put16(r, 0); // comment
    Put16(r, 0); // disk
    Put16(r, 0); // internal attributes
    Put32(r, AWritten.External);
    Put32(r, AWritten.Offset);
    r += AEntry.Name;
    return r;
}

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
    if (!S_ISREG(st.st_mode) || st.st_size < static_cast<off_t>(EndRecordSize) || st.st_size > Limit32)
        return false;
    // The end record is the last thing in the file: a comment after it is not ours to keep.
    unsigned char end[EndRecordSize];
    const std::int64_t endAt = st.st_size - static_cast<std::int64_t>(EndRecordSize);
    ReadAt(fd.Get(), end, sizeof end, endAt, AArchive);
    if (Get32(end) != EndSignature || Get16(end + 20) != 0 || Get16(end + 4) != 0 || Get16(end + 6) != 0 ||
        Get16(end + 8) != Get16(end + 10))
        return false;
    if (endAt >= 20) {
        unsigned char locator[4];
        ReadAt(fd.Get(), locator, sizeof locator, endAt - 20, AArchive);
        if (Get32(locator) == Zip64LocatorSignature)
            return false;
    }
    const std::uint32_t count = Get16(end + 10);
    const std::uint32_t directorySize = Get32(end + 12);
    const std::uint32_t directoryAt = Get32(end + 16);
    if (count == 0xFFFF || static_cast<std::int64_t>(directoryAt) + directorySize != endAt)
        return false;
    std::vector<unsigned char> directory(directorySize);
    ReadAt(fd.Get(), directory.data(), directory.size(), directoryAt, AArchive);
    std::size_t at = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (at + DirectoryRecordSize > directory.size() || Get32(&directory[at]) != DirectorySignature)
            return false;
        const unsigned char* r = &directory[at];
        const std::size_t nameLength = Get16(r + 28), extraLength = Get16(r + 30), commentLength = Get16(r + 32);
        const std::size_t length = DirectoryRecordSize + nameLength + extraLength + commentLength;
        if (at + length > directory.size() || Get16(r + 34) != 0)
            return false;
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
        at += length;
    }
    return at == directory.size();
}

TZipAppendResult AppendToZip(const std::string& AArchive, const std::function<bool(const TZipDirectoryEntry&)>& AKeep,
                             const std::vector<TZipNewEntry>& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel)
{
    std::vector<TZipDirectoryEntry> old;
    std::int64_t size = 0;
    if (!ReadZipDirectory(AArchive, old, size))
        return TZipAppendResult::NotPossible;
    std::vector<const TZipDirectoryEntry*> kept;
    std::int64_t live = 0;
    for (const TZipDirectoryEntry& entry : old)
        if (AKeep(entry)) {
            kept.push_back(&entry);
            live += static_cast<std::int64_t>(entry.StoredBytes + entry.Record.size());
        }
    // More unused bytes than used ones: the archive is better written anew, which drops them.
    if (size - live > live)
        return TZipAppendResult::NotPossible;

    const Platform::TUniqueFd fd(open(AArchive.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.Valid())
        RaiseSystem("impossibile aprire", AArchive, errno);
    const auto restore = [&] {
        if (ftruncate(fd.Get(), static_cast<off_t>(size)) != 0) {
            // The former archive could not be restored: the caller's record of its size does it
            // at the next run.
        }
    };
    TAppender appender(fd.Get(), AArchive, size);
    std::string directory;
    for (const TZipDirectoryEntry* entry : kept)
        directory += entry->Record;
    try {
        for (const TZipNewEntry& entry : AEntries) {
            if (AskCancel(AOnCancel)) {
                restore();
                return TZipAppendResult::Stopped;
            }
            directory += DirectoryRecord(entry, appender.Write(entry));
            if (AOnEntry)
                AOnEntry(entry);
        }
        const std::int64_t directoryAt = appender.End();
        const std::size_t count = kept.size() + AEntries.size();
        if (count >= 0xFFFF || directoryAt + static_cast<std::int64_t>(directory.size() + EndRecordSize) > Limit32)
            throw TAppender::TooLarge();
        std::string endRecord;
        Put32(endRecord, EndSignature);
        Put16(endRecord, 0);
        Put16(endRecord, 0);
        Put16(endRecord, static_cast<std::uint32_t>(count));
        Put16(endRecord, static_cast<std::uint32_t>(count));
        Put32(endRecord, static_cast<std::uint32_t>(directory.size()));
        Put32(endRecord, static_cast<std::uint32_t>(directoryAt));
        Put16(endRecord, 0);
        directory += endRecord;
        WriteAt(fd.Get(), directory.data(), directory.size(), directoryAt, AArchive);
        // Nothing of an earlier, longer file may follow the new end record.
        if (ftruncate(fd.Get(), static_cast<off_t>(directoryAt + static_cast<std::int64_t>(directory.size()))) != 0)
            RaiseSystem("impossibile scrivere", AArchive, errno);
    } catch (const TAppender::TooLarge&) {
        restore();
        return TZipAppendResult::NotPossible;
    } catch (...) {
        restore();
        throw;
    }
    return TZipAppendResult::Appended;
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
