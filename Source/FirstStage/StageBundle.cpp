/*
 * Reads a resource bundle at the end of a file, laid out as data, then index, then a fixed-size
 * footer. The constructor checks the footer and index once and keeps only RCDATA entries, with
 * offsets made absolute. Find looks entries up by name. Read and Stream fetch their bytes with
 * pread and check the CRC-32 only after every byte has been handed on. The object keeps `fd`
 * without closing it, so it must stay open for as long as the bundle is used.
 */
#include "FirstStage/StageBundle.h"

#include "Base/Crc32.h"
#include "Platform/ResourceBundle.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Stage {
namespace {

// Little-endian: the bytes {0x34, 0x12} give 0x1234.
std::uint64_t GetLe(const char* in, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

void ReadAt(int fd, std::uint64_t offset, char* buffer, std::size_t size, const std::string& fileName)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, buffer, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // A zero return means the file ended before `size` bytes were read.
        if (n <= 0)
            throw std::runtime_error("cannot read " + fileName + (n < 0 ? std::string(": ") + std::strerror(errno)
                                                                        : std::string(": it ends too early")));
        buffer += n;
        offset += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
}

// Changes only ASCII capitals, so the result does not depend on the locale.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return text;
}

} // namespace

TStageBundle::TStageBundle(int fd, const std::string& fileName) : FFd(fd), FFileName(fileName)
{
    using namespace OrvoStore::Platform;
    const auto damaged = [&](const std::string& why) {
        return std::runtime_error("the resources of " + fileName + " are damaged: " + why);
    };
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw std::runtime_error("cannot inspect " + fileName);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    char footer[kResourceBundleFooterSize];
    if (fileSize < sizeof footer)
        throw damaged("no resources");
    ReadAt(fd, fileSize - sizeof footer, footer, sizeof footer, fileName);
    if (std::memcmp(footer + 32, kResourceBundleMagic, sizeof kResourceBundleMagic) != 0)
        throw damaged("no resources");
    // The footer holds version, count, index size, data size and index CRC at offsets 0, 4, 8, 16
    // and 24. The CRC at 28 covers the first 28 bytes, and the magic follows at 32.
    if (GetLe(footer, 4) != kResourceBundleVersion || Crc32(footer, 28) != GetLe(footer + 28, 4))
        throw damaged("the footer does not match its checksum");
    const std::uint64_t count = GetLe(footer + 4, 4);
    const std::uint64_t indexSize = GetLe(footer + 8, 8);
    const std::uint64_t dataSize = GetLe(footer + 16, 8);
    const std::uint64_t room = fileSize - sizeof footer;
    // Each bound is checked before the subtraction that uses it, so `room - indexSize` and the
    // start computed below cannot wrap.
    if (count > kMaxResourceEntries || indexSize > room || dataSize > room - indexSize ||
        indexSize > count * (kResourceIndexFixedSize + kMaxResourceNameLength))
        throw damaged("sizes that do not fit the file");
    const std::uint64_t dataStart = room - indexSize - dataSize;

    std::string index(indexSize, '\0');
    ReadAt(fd, dataStart + dataSize, index.data(), index.size(), fileName);
    if (Crc32(index.data(), index.size()) != GetLe(footer + 24, 4))
        throw damaged("the index does not match its checksum");
    std::size_t pos = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Each entry holds a 4-byte type, 2 unread bytes, a 2-byte name length, the name, then an
        // 8-byte offset, an 8-byte size and a 4-byte CRC.
        if (index.size() - pos < kResourceIndexFixedSize)
            throw damaged("the index is cut short");
        const std::uint64_t type = GetLe(&index[pos], 4);
        const std::size_t nameLength = GetLe(&index[pos + 6], 2);
        pos += 8;
        if (nameLength > index.size() - pos || index.size() - pos - nameLength < kResourceIndexFixedSize - 8)
            throw damaged("the index is cut short");
        TBundleEntry entry;
        entry.Name.assign(&index[pos], nameLength);
        pos += nameLength;
        const std::uint64_t offset = GetLe(&index[pos], 8);
        entry.Size = GetLe(&index[pos + 8], 8);
        entry.Crc = static_cast<std::uint32_t>(GetLe(&index[pos + 16], 4));
        pos += 20;
        // Written as a subtraction so that a huge offset plus size cannot wrap past the check.
        if (offset > dataSize || entry.Size > dataSize - offset)
            throw damaged("resource " + entry.Name + " lies outside the data");
        entry.Offset = dataStart + offset;
        // Entries of other types are still checked, but they are not kept.
        if (type == RT_RCDATA)
            FEntries.push_back(std::move(entry));
    }
}

std::optional<TBundleEntry> TStageBundle::Find(const std::string& name) const
{
    // A linear scan. With duplicate names, the first entry wins.
    const std::string wanted = Lower(name);
    for (const TBundleEntry& entry : FEntries) {
        if (Lower(entry.Name) == wanted)
            return entry;
    }
    return std::nullopt;
}

std::string TStageBundle::Read(const TBundleEntry& entry) const
{
    std::string bytes;
    bytes.reserve(entry.Size);
    Stream(entry, [&](const char* data, std::size_t size) { bytes.append(data, size); });
    return bytes;
}

// The sink receives bytes before the CRC has been checked, so on a throw it must discard what it
// got. An empty entry reads nothing and is compared with a CRC of 0.
void TStageBundle::Stream(const TBundleEntry& entry, const std::function<void(const char*, std::size_t)>& sink) const
{
    constexpr std::size_t chunk = 1 << 20;
    std::string buffer(chunk, '\0');
    std::uint32_t crc = 0;
    for (std::uint64_t done = 0; done < entry.Size;) {
        const auto size = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, entry.Size - done));
        ReadAt(FFd, entry.Offset + done, buffer.data(), size, FFileName);
        crc = Crc32(buffer.data(), size, crc);
        sink(buffer.data(), size);
        done += size;
    }
    if (crc != entry.Crc)
        throw std::runtime_error("the resources of " + FFileName + " are damaged: resource " + entry.Name +
                                 " does not match its checksum");
}

} // namespace OrvoStore::Stage
