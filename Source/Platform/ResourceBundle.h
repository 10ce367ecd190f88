#pragma once
// Resources carried by an executable: a bundle appended to the ELF file, made of the entries'
// bytes, an index (type, name, language, offset, size of each entry) and a fixed-size footer
// (magic, format version, entry count, sizes). The loader ignores the appended bytes, so a copy
// with a bundle still runs. A damaged bundle (cut short, wrong magic, sizes or offsets that do
// not fit the file) raises EResourceError; nothing is ever read outside the file.
// Any thread may call these functions.
#include "Utils/Exceptions.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore::Platform {

constexpr std::uint32_t RT_RCDATA = 10;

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
// when it is missing.
std::string LoadResource(const std::string& fileName, std::uint32_t type, const std::string& name);

// Writes `target` as a copy of `source` whose bundle holds the source's resources with `entries`
// added or replaced (same type and name). The copy keeps the source's permission bits. The target
// is written to a temporary file beside it and renamed into place, so a failure never leaves a
// half-written target. `source` and `target` may be the same file.
void WriteResourcesCopy(const std::string& source, const std::string& target,
                        const std::vector<TResourceEntry>& entries);

} // namespace OrvoStore::Platform
