#pragma once
// Resources carried by an executable: a bundle appended to the ELF file, made of the entries'
// bytes, an index (type, name, language, offset, size of each entry) and a fixed-size footer
// (magic, format version, entry count, sizes). The loader ignores the appended bytes, so a copy
// with a bundle still runs. A damaged bundle (cut short, wrong magic, sizes or offsets that do
// not fit the file) raises EResourceError; nothing is ever read outside the file.
// Any thread may call these functions.
//
// Bundle format, version 1 (all integers little-endian), appended after the program's bytes:
//
//   data    the entries' bytes, one after the other                       (data size bytes)
//   index   per entry, in order:                                           (index size bytes)
//             u32 type, u16 language, u16 name length (1..1024),
//             name (UTF-8, no NUL), u64 offset (from the start of data), u64 size,
//             u32 CRC-32 of the entry's bytes
//   footer  40 bytes:
//             u32 format version (1), u32 entry count (at most 65536),
//             u64 index size, u64 data size,
//             u32 CRC-32 of the index, u32 CRC-32 of the 28 footer bytes before it,
//             8 bytes magic "ORVORSRC" (the last bytes of the file)
//
// A file that does not end with the magic carries no bundle, unless it is an ELF program with
// bytes after its image: those can only be a bundle that was cut short or overwritten, which
// counts as damaged. Names are unique per type, compared ignoring case. CRC-32 is the
// IEEE 802.3 polynomial (as in ZIP and PNG).
#include "Base/Crc32.h"
#include "Base/Exceptions.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace OrvoStore::Platform {

constexpr std::uint32_t RT_RCDATA = 10;

constexpr char kResourceBundleMagic[8] = {'O', 'R', 'V', 'O', 'R', 'S', 'R', 'C'};
constexpr std::uint32_t kResourceBundleVersion = 1;
constexpr std::size_t kResourceBundleFooterSize = 40;
constexpr std::size_t kResourceIndexFixedSize = 28;       // an index entry without its name
constexpr std::uint32_t kMaxResourceEntries = 65536;
constexpr std::size_t kMaxResourceNameLength = 1024;      // bytes of UTF-8

// CRC-32 (IEEE) of `size` bytes, continuing from `crc` (0 to start).
inline std::uint32_t ResourceCrc32(const void* data, std::size_t size, std::uint32_t crc = 0)
{
    return Crc32(data, size, crc);
}

class EResourceError : public EAcException {
public:
    using EAcException::EAcException;
};

struct TResourceEntry {
    std::uint32_t Type = RT_RCDATA;
    std::string Name;               // compared ignoring case
    std::uint16_t Language = 0;     // written as neutral (0); any language is accepted on read
    std::string Bytes;
};

// All resources of a file; an empty list when the file carries no bundle.
std::vector<TResourceEntry> ReadResources(const std::string& fileName);
// The resources of the running program.
std::vector<TResourceEntry> ReadOwnResources();
// One resource of a file ("" = the running program); EResourceError("Resource <name> not found")
// when it is missing. Only that entry's bytes are read, whatever else the bundle carries.
std::string LoadResource(const std::string& fileName, std::uint32_t type, const std::string& name);
// The same, with no value when the file carries no such resource.
std::optional<std::string> FindResource(const std::string& fileName, std::uint32_t type, const std::string& name);

// Writes `target` as a copy of `source` whose bundle holds the source's resources with `entries`
// added or replaced (same type and name, case ignored; a replaced entry keeps its place, new ones
// follow in the given order). The copy keeps the source's rwx permission bits (never set-user-ID
// or set-group-ID). Bytes after the program that do not form a valid bundle make the source
// unusable (EResourceError) rather than being copied along. The target
// is written to a temporary file beside it and renamed into place, so a failure never leaves a
// half-written target. `source` and `target` may be the same file.
void WriteResourcesCopy(const std::string& source, const std::string& target,
                        const std::vector<TResourceEntry>& entries);

} // namespace OrvoStore::Platform
