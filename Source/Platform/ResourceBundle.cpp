/*
 * Reads and writes a resource bundle appended to an executable. Reading opens the file once and
 * takes the program's end from its ELF extent. It finds the footer by its magic in the last 40
 * bytes, checks the footer's sizes against the file, and then reads and checks the index. Entry
 * bytes are read, and their CRC checked, only when an entry is asked for. Writing loads every
 * entry of the source, merges the new ones by type and folded name, and streams program bytes,
 * data, index and footer into an atomic temporary file.
 */
#include "Platform/ResourceBundle.h"

#include "Platform/AtomicFile.h"
#include "Platform/CarriedRunTime.h"
#include "Platform/ElfImage.h"
#include "Platform/FileDescriptor.h"
#include "Platform/OsError.h"
#include "Platform/SystemPaths.h"
#include "Base/TextUtils.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

// 1 << 20 is 1048576 bytes, so copying the program part holds at most this much of it in memory at
// once.
constexpr std::size_t kCopyChunk = 1 << 20;

// ---- little-endian fields -------------------------------------------------------------------

void PutLe(std::string& out, std::uint64_t value, int bytes)
{
    // Appends the least significant byte first, so PutLe(out, 0x0102, 2) appends 0x02 then 0x01;
    // bits above 8 * bytes are dropped.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Walks from the last byte down, shifting left each time, so the bytes 02 01 give 0x0102; the
// caller must make sure `bytes` bytes are readable at `in`.
std::uint64_t GetLe(const char* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

// ---- names ----------------------------------------------------------------------------------

// Resource names compare ignoring case, with the program's one case mapping (a pure helper).
std::string FoldName(const std::string& name) { return TextLowerCase(name); }

// The type must match exactly; only the name is compared case-folded, and foldedName must already
// be folded.
bool SameResource(const TResourceEntry& entry, std::uint32_t type, const std::string& foldedName)
{
    return entry.Type == type && FoldName(entry.Name) == foldedName;
}

// Returns an empty string when the name is acceptable, otherwise a phrase for the error message.
// The same rules apply when reading (ParseIndex) and before writing (WriteResourcesCopy), so any
// name written can be read back. The 1024-byte limit also fits the u16 length field.
std::string CheckName(const std::string& name)
{
    if (name.empty())
        return "empty name";
    if (name.size() > kMaxResourceNameLength)
        return "name longer than " + std::to_string(kMaxResourceNameLength) + " bytes";
    if (name.find('\0') != std::string::npos)
        return "name with a NUL character";
    return {};
}

// ---- reading --------------------------------------------------------------------------------

struct TIndexRecord {
    std::uint32_t Type = 0;
    std::uint16_t Language = 0;
    std::string Name;
    std::uint64_t Offset = 0;
    std::uint64_t Size = 0;
    std::uint32_t Crc = 0;
};

struct TBundleLayout {
    std::uint64_t ProgramSize = 0;  // bytes before the bundle (the whole file without one)
    std::vector<TIndexRecord> Index;
};

[[noreturn]] void Damaged(const std::string& fileName, const std::string& why)
{
    throw EResourceError("The resources of " + fileName + " are damaged: " + why);
}

std::string OsText() { return SystemErrorText(errno); }

// The descriptor, size and mode come from one open and one fstat, so every later size check refers
// to the file actually opened, even if its path is replaced meanwhile.
struct TOpenFile {
    TFileDescriptor Fd;
    std::uint64_t Size = 0;
    mode_t Mode = 0;
};

// `displayName` names the file in messages; `path` is what is opened.
TOpenFile OpenForReading(const std::string& path, const std::string& displayName)
{
    TOpenFile file;
    // O_CLOEXEC keeps the descriptor out of any program started by exec.
    file.Fd.Reset(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.Fd.IsOpen()) {
        if (errno == ENOENT)
            throw EResourceError("File not found: " + displayName);
        throw EResourceError("Cannot open " + displayName + ": " + OsText());
    }
    struct stat st{};
    if (::fstat(file.Fd.Get(), &st) != 0)
        throw EResourceError("Cannot inspect " + displayName + ": " + OsText());
    // A directory or device has no file size to locate the footer from, so only regular files are
    // accepted.
    if (!S_ISREG(st.st_mode))
        throw EResourceError("Not a regular file: " + displayName);
    file.Size = static_cast<std::uint64_t>(st.st_size);
    file.Mode = st.st_mode;
    return file;
}

// Footer bytes 4..27 as read by ParseFooter: count at 4, index size at 8, data size at 16, index
// CRC at 24.
struct TBundleFooter {
    std::uint32_t Count = 0;
    std::uint64_t IndexSize = 0;
    std::uint64_t DataSize = 0;
    std::uint32_t IndexCrc = 0;
};

// The footer's numbers, checked against each other and against the file's size.
TBundleFooter ParseFooter(const std::array<char, kResourceBundleFooterSize>& footer, std::uint64_t fileSize,
                          const std::string& fileName)
{
    // The version is checked before the checksum, so a footer of another version reports that
    // version instead of a checksum mismatch.
    const auto version = static_cast<std::uint32_t>(GetLe(footer.data(), 4));
    if (version != kResourceBundleVersion)
        Damaged(fileName, "unsupported format version " + std::to_string(version));
    // The footer CRC at byte 28 covers bytes 0..27, everything before it.
    if (ResourceCrc32(footer.data(), 28) != static_cast<std::uint32_t>(GetLe(footer.data() + 28, 4)))
        Damaged(fileName, "the footer does not match its checksum");
    TBundleFooter parsed;
    parsed.Count = static_cast<std::uint32_t>(GetLe(footer.data() + 4, 4));
    parsed.IndexSize = GetLe(footer.data() + 8, 8);
    parsed.DataSize = GetLe(footer.data() + 16, 8);
    parsed.IndexCrc = static_cast<std::uint32_t>(GetLe(footer.data() + 24, 4));

    if (parsed.Count > kMaxResourceEntries)
        Damaged(fileName, "implausible entry count " + std::to_string(parsed.Count));
    // ReadLayout only parses a footer when fileSize >= 40, so room cannot wrap. The test subtracts
    // instead of adding IndexSize + DataSize, so huge values cannot overflow a uint64 and slip
    // through.
    const std::uint64_t room = fileSize - footer.size();
    if (parsed.IndexSize > room || parsed.DataSize > room - parsed.IndexSize)
        Damaged(fileName, "index and data sizes (" + std::to_string(parsed.IndexSize) + " + " +
                              std::to_string(parsed.DataSize) + " bytes) are larger than the file");
    // Each entry takes 28 fixed bytes plus a name of 1..1024 bytes, so the index size must lie
    // between Count * 29 and Count * 1052. For example, 3 entries need 87 to 3156 bytes, and a
    // count of 0 requires an index size of 0.
    if (parsed.IndexSize < std::uint64_t(parsed.Count) * (kResourceIndexFixedSize + 1) ||
        parsed.IndexSize > std::uint64_t(parsed.Count) * (kResourceIndexFixedSize + kMaxResourceNameLength))
        Damaged(fileName, "index size " + std::to_string(parsed.IndexSize) + " does not fit " +
                              std::to_string(parsed.Count) + " entries");
    return parsed;
}

// The index's records, each checked to lie inside the data, names unique per type.
std::vector<TIndexRecord> ParseIndex(const std::string& index, std::uint32_t count, std::uint64_t dataSize,
                                     const std::string& fileName)
{
    std::vector<TIndexRecord> records;
    // Keys are (type, folded name), so two names that differ only in case are rejected, matching
    // how WriteResourcesCopy merges.
    std::set<std::pair<std::uint32_t, std::string>> seen;
    std::size_t pos = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string which = "entry " + std::to_string(i + 1);
        // The 28 fixed bytes must still be there; this also covers the 8 header bytes read next.
        if (index.size() - pos < kResourceIndexFixedSize)
            Damaged(fileName, which + " runs past the end of the index");
        TIndexRecord record;
        record.Type = static_cast<std::uint32_t>(GetLe(&index[pos], 4));
        record.Language = static_cast<std::uint16_t>(GetLe(&index[pos + 4], 2));
        const auto nameLength = static_cast<std::size_t>(GetLe(&index[pos + 6], 2));
        pos += 8;
        // After the 8-byte header, the name must fit and still leave the 20 trailing bytes
        // (offset, size, CRC). nameLength is compared first, so the subtraction after it cannot
        // wrap.
        if (nameLength > index.size() - pos || index.size() - pos - nameLength < kResourceIndexFixedSize - 8)
            Damaged(fileName, which + ": its name runs past the end of the index");
        record.Name.assign(&index[pos], nameLength);
        pos += nameLength;
        if (const std::string problem = CheckName(record.Name); !problem.empty())
            Damaged(fileName, which + ": " + problem);
        record.Offset = GetLe(&index[pos], 8);
        record.Size = GetLe(&index[pos + 8], 8);
        record.Crc = static_cast<std::uint32_t>(GetLe(&index[pos + 16], 4));
        pos += 20;
        // Uses the same overflow-safe form as ParseFooter. Offsets count from the start of the
        // data, and a zero-size entry at offset == dataSize is allowed.
        if (record.Offset > dataSize || record.Size > dataSize - record.Offset)
            Damaged(fileName, "resource " + record.Name + " lies outside the data (offset " +
                                  std::to_string(record.Offset) + ", size " + std::to_string(record.Size) + ")");
        if (!seen.emplace(record.Type, FoldName(record.Name)).second)
            Damaged(fileName, "resource " + record.Name + " appears twice");
        records.push_back(std::move(record));
    }
    // The records must use up the index exactly; leftover bytes mean the count and the index size
    // disagree.
    if (pos != index.size())
        Damaged(fileName, std::to_string(index.size() - pos) + " unused bytes at the end of the index");
    return records;
}

TBundleLayout ReadLayout(const TOpenFile& file, const std::string& fileName)
{
    const int fd = file.Fd.Get();
    const std::uint64_t fileSize = file.Size;
    // For an ELF file, elf.End is where its image ends; a file shorter than that is reported as
    // cut short before the footer is looked at.
    const TElfExtent elf = ElfImageExtent(fd, fileSize);
    if (elf.IsElf && elf.End > fileSize)
        Damaged(fileName, "the file is cut short (" + std::to_string(fileSize) + " bytes, the program alone needs " +
                              std::to_string(elf.End) + ")");

    std::array<char, kResourceBundleFooterSize> footer{};
    // Short-circuit evaluation: a file under 40 bytes, or one whose last 40 bytes cannot be read,
    // counts as having no magic. The magic sits at footer bytes 32..39.
    const bool hasMagic =
        fileSize >= footer.size() && ReadExactAt(fd, fileSize - footer.size(), footer.data(), footer.size()) &&
        std::memcmp(footer.data() + 32, kResourceBundleMagic, sizeof(kResourceBundleMagic)) == 0;
    if (!hasMagic) {
        // Without the magic, a non-ELF file, or an ELF file ending exactly at its image, carries
        // no bundle and counts entirely as program. Extra bytes after an ELF image count as
        // damaged.
        if (elf.IsElf && elf.End < fileSize)
            Damaged(fileName, std::to_string(fileSize - elf.End) +
                                  " bytes after the program end without a resource footer (cut short or overwritten)");
        return TBundleLayout{fileSize, {}};
    }
    const TBundleFooter parsed = ParseFooter(footer, fileSize, fileName);

    TBundleLayout layout;
    // For example, a 10000-byte file with an 87-byte index and 500 bytes of data gives 10000 - 40
    // - 87 - 500 = 9373. ParseFooter guaranteed index + data <= fileSize - 40, so this cannot
    // wrap.
    layout.ProgramSize = fileSize - footer.size() - parsed.IndexSize - parsed.DataSize;
    // The bundle may start after the ELF end but not before it; any bytes between the two count as
    // program and are copied along by WriteResourcesCopy.
    if (elf.IsElf && elf.End > layout.ProgramSize)
        Damaged(fileName, "the resources overlap the program");

    std::string index(parsed.IndexSize, '\0');
    // The index lies directly after the data, at ProgramSize + DataSize.
    if (!ReadExactAt(fd, layout.ProgramSize + parsed.DataSize, index.data(), index.size()))
        throw EResourceError("Cannot read the resources of " + fileName + ": " + OsText());
    // The index CRC is checked before parsing, so ParseIndex only sees bytes that match their
    // checksum.
    if (ResourceCrc32(index.data(), index.size()) != parsed.IndexCrc)
        Damaged(fileName, "the index does not match its checksum");
    layout.Index = ParseIndex(index, parsed.Count, parsed.DataSize, fileName);
    return layout;
}

// Reads record.Size bytes at ProgramSize + Offset and rejects them unless their CRC matches; the
// language is passed on as stored.
TResourceEntry ReadEntry(const TOpenFile& file, const TBundleLayout& layout, const TIndexRecord& record,
                         const std::string& fileName)
{
    TResourceEntry entry;
    entry.Type = record.Type;
    entry.Language = record.Language;
    entry.Name = record.Name;
    entry.Bytes.resize(record.Size);
    if (!ReadExactAt(file.Fd.Get(), layout.ProgramSize + record.Offset, entry.Bytes.data(), entry.Bytes.size()))
        throw EResourceError("Cannot read resource " + record.Name + " of " + fileName + ": " + OsText());
    if (ResourceCrc32(entry.Bytes.data(), entry.Bytes.size()) != record.Crc)
        Damaged(fileName, "resource " + record.Name + " does not match its checksum");
    return entry;
}

// Every entry is read and checked, so one damaged entry fails the whole call.
std::vector<TResourceEntry> ReadAll(const std::string& path, const std::string& displayName)
{
    const TOpenFile file = OpenForReading(path, displayName);
    const TBundleLayout layout = ReadLayout(file, displayName);
    std::vector<TResourceEntry> entries;
    entries.reserve(layout.Index.size());
    for (const TIndexRecord& record : layout.Index)
        entries.push_back(ReadEntry(file, layout, record, displayName));
    return entries;
}


// ---- writing --------------------------------------------------------------------------------

std::string BuildBundleTail(const std::vector<TResourceEntry>& entries, std::uint64_t dataSize)
{
    // Offsets are given out one after another in entry order, matching the order WriteBundleCopy
    // writes the data. For example, entries of 500 and 20 bytes get offsets 0 and 500. dataSize
    // must equal the sum of the sizes.
    std::string index;
    std::uint64_t offset = 0;
    for (const TResourceEntry& entry : entries) {
        PutLe(index, entry.Type, 4);
        PutLe(index, entry.Language, 2);
        // The name size fits in 2 bytes because CheckName caps it at 1024.
        PutLe(index, entry.Name.size(), 2);
        index += entry.Name;
        PutLe(index, offset, 8);
        PutLe(index, entry.Bytes.size(), 8);
        PutLe(index, ResourceCrc32(entry.Bytes.data(), entry.Bytes.size()), 4);
        offset += entry.Bytes.size();
    }
    std::string footer;
    // Fields go in the order ParseFooter reads them; the footer CRC is taken over the 28 bytes
    // appended so far, and the 8-byte magic completes the 40.
    PutLe(footer, kResourceBundleVersion, 4);
    PutLe(footer, entries.size(), 4);
    PutLe(footer, index.size(), 8);
    PutLe(footer, dataSize, 8);
    PutLe(footer, ResourceCrc32(index.data(), index.size()), 4);
    PutLe(footer, ResourceCrc32(footer.data(), footer.size()), 4);
    footer.append(kResourceBundleMagic, sizeof(kResourceBundleMagic));
    return index + footer;
}

void CopyPrefix(int from, int to, std::uint64_t size, const std::string& source, const std::string& target)
{
    // The buffer is min(size, 1 MiB) bytes, so a program part of 0 bytes allocates nothing and the
    // loop never runs.
    std::string buffer(std::min<std::uint64_t>(size, kCopyChunk), '\0');
    std::uint64_t done = 0;
    while (done < size) {
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size - done, buffer.size()));
        // Reads at absolute offsets of the source and appends to the target in order.
        if (!ReadExactAt(from, done, buffer.data(), chunk))
            throw EResourceError("Cannot read " + source + ": " + OsText());
        if (!WriteAll(to, buffer.data(), chunk))
            throw EResourceError("Cannot write " + target + ": " + OsText());
        done += chunk;
    }
}

} // namespace

std::vector<TResourceEntry> ReadResources(const std::string& fileName)
{
    // The path also serves as the name shown in messages.
    return ReadAll(fileName, fileName);
}

// OwnProgramFile opens the very file this process runs, even when its path was replaced since.
std::vector<TResourceEntry> ReadOwnResources()
{
    return ReadAll(OwnProgramFile(), ExecutablePath());
}

// Reads only the layout and the first matching entry; names are unique per type, so at most one
// record matches. The bytes of the other entries are neither read nor CRC-checked.
std::optional<std::string> FindResource(const std::string& fileName, std::uint32_t type, const std::string& name)
{
    const bool own = fileName.empty();
    const std::string displayName = own ? ExecutablePath() : fileName;
    const TOpenFile file = OpenForReading(own ? OwnProgramFile() : fileName, displayName);
    const TBundleLayout layout = ReadLayout(file, displayName);
    const std::string folded = FoldName(name);
    for (const TIndexRecord& record : layout.Index) {
        if (record.Type == type && FoldName(record.Name) == folded)
            return ReadEntry(file, layout, record, displayName).Bytes;
    }
    return std::nullopt;
}

std::string LoadResource(const std::string& fileName, std::uint32_t type, const std::string& name)
{
    // Damaged-bundle and open errors from FindResource pass through; only a missing entry becomes
    // the not-found error.
    std::optional<std::string> bytes = FindResource(fileName, type, name);
    if (!bytes)
        throw EResourceError("Resource " + name + " not found");
    return std::move(*bytes);
}

namespace {

// Writes the program part of the source and the bundle of `merged` into a new file put in
// place as a whole.
void WriteBundleCopy(int sourceFd, std::uint64_t programSize, const std::vector<TResourceEntry>& merged,
                     const std::string& source, const std::string& target, mode_t mode)
{
    // Writes follow the bundle layout: program bytes, then data in merged order, then index and
    // footer. Commit is reached only after every write succeeded, so an exception skips it.
    TAtomicFile temp(target, mode);
    CopyPrefix(sourceFd, temp.Fd(), programSize, source, target);
    std::uint64_t dataSize = 0;
    for (const TResourceEntry& entry : merged) {
        if (!WriteAll(temp.Fd(), entry.Bytes.data(), entry.Bytes.size()))
            throw EResourceError("Cannot write " + target + ": " + OsText());
        dataSize += entry.Bytes.size();
    }
    const std::string tail = BuildBundleTail(merged, dataSize);
    if (!WriteAll(temp.Fd(), tail.data(), tail.size()))
        throw EResourceError("Cannot write " + target + ": " + OsText());
    temp.Commit();
}

} // namespace

void WriteResourcesCopy(const std::string& source, const std::string& target,
                        const std::vector<TResourceEntry>& entries)
{
    // Names are checked before the source is opened, so a bad name fails without touching any
    // file.
    for (const TResourceEntry& entry : entries) {
        if (const std::string problem = CheckName(entry.Name); !problem.empty())
            throw EResourceError("Cannot write resource \"" + entry.Name + "\" into " + target + ": " + problem);
    }

    // The source is fully read and checked before anything is written, and all entry bytes are
    // held in memory. The open descriptor keeps pointing at the original file after the temporary
    // file is renamed over the path, so source and target may be the same.
    const TOpenFile file = OpenForReading(source, source);
    const TBundleLayout layout = ReadLayout(file, source);
    std::vector<TResourceEntry> merged;
    merged.reserve(layout.Index.size() + entries.size());
    for (const TIndexRecord& record : layout.Index)
        merged.push_back(ReadEntry(file, layout, record, source));
    // A match is overwritten where it stands, keeping its place. Duplicates inside `entries`
    // collapse too: "Icon" then "ICON" of one type leave one entry with the second's bytes at the
    // first's position.
    for (const TResourceEntry& entry : entries) {
        const std::string folded = FoldName(entry.Name);
        bool replaced = false;
        for (TResourceEntry& existing : merged) {
            if (SameResource(existing, entry.Type, folded)) {
                existing = entry;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            merged.push_back(entry);
    }
    // Checked after merging, because replacements add no entries.
    if (merged.size() > kMaxResourceEntries)
        throw EResourceError("Cannot write " + target + ": more than " + std::to_string(kMaxResourceEntries) +
                             " resources");

    // The copy is a new file put in place as a whole (see Platform/AtomicFile.h).
    try {
        // Masking with 0777 keeps the rwx bits and drops set-user-ID, set-group-ID and sticky.
        WriteBundleCopy(file.Fd.Get(), layout.ProgramSize, merged, source, target, file.Mode & 0777);
    } catch (const EResourceError&) {
        throw;
    } catch (const EOSError& e) {
        throw EResourceError(std::string("Cannot write ") + target + ": " + e.what());
    }
}

} // namespace OrvoStore::Platform
