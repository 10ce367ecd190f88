#pragma once
// Where the ELF image inside a file ends. Bytes after that end are not part of the program
// (the loader ignores them); the resource bundle lives there. Any thread may call this.
#include <cstdint>

namespace OrvoStore::Platform {

struct TElfExtent {
    bool IsElf = false;        // the file starts with a little-endian ELF header of this machine's kind
    std::uint64_t End = 0;     // end of the furthest header table, segment or section; may exceed
                               // the file size when the file was cut short
};

// Inspects the open file `fd` of `fileSize` bytes. Reads only inside the file; tables that do
// not fit in it are not read but still count towards End.
TElfExtent ElfImageExtent(int fd, std::uint64_t fileSize);

} // namespace OrvoStore::Platform
