/*
 * Finds where an ELF image ends inside a file by taking the furthest end among the ELF header, the
 * program and section header tables, each segment's file bytes and each section that occupies file
 * bytes. ElfImageExtent checks the identification bytes and picks the 32- or 64-bit layout. The
 * templated Extent then walks the tables with ReadExactAt, reading a table only when it fits in
 * the file but always counting the end it claims. Ends are added with saturation, so a damaged
 * offset cannot wrap round to a small End.
 */
#include "Platform/ElfImage.h"

#include "Platform/FileDescriptor.h"

#include <algorithm>
#include <cstring>
#include <elf.h>
#include <limits>
#include <vector>

namespace OrvoStore::Platform {
namespace {

// Clamps at the maximum instead of wrapping: an offset of 2^64-16 plus a size of 32 gives 2^64-1,
// so a bogus entry pushes End past the file rather than back to 16.
std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max()
                                                             : a + b;
}

// Checking offset first lets size be compared with fileSize - offset without overflow: offset 100,
// size 50 and file 120 give 50 > 20, so false.
bool FitsInFile(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

template <typename Ehdr, typename Phdr, typename Shdr>
TElfExtent Extent(int fd, std::uint64_t fileSize)
{
    TElfExtent result;
    // IsElf stays true even when the full header cannot be read; End is then the header size,
    // which exceeds the short file.
    result.IsElf = true;
    Ehdr header{};
    if (fileSize < sizeof(header) || !ReadExactAt(fd, 0, &header, sizeof(header))) {
        result.End = sizeof(header);
        return result;
    }
    std::uint64_t end = sizeof(header);

    const std::uint64_t phTable = std::uint64_t(header.e_phnum) * header.e_phentsize;
    // An entry size below sizeof(Phdr) would make the copy below overrun each entry, so such a
    // table is skipped and not even counted.
    if (header.e_phnum > 0 && header.e_phentsize >= sizeof(Phdr)) {
        end = std::max(end, SaturatingAdd(header.e_phoff, phTable));
        // The table's end has already been counted even if it runs past the file; its entries are
        // read only when it fits.
        if (FitsInFile(header.e_phoff, phTable, fileSize)) {
            std::vector<char> table(phTable);
            if (ReadExactAt(fd, header.e_phoff, table.data(), table.size())) {
                for (unsigned i = 0; i < header.e_phnum; ++i) {
                    Phdr ph{};
                    // Entries are copied out at e_phentsize strides rather than cast in place, so
                    // larger entries have their extra bytes skipped and no misaligned access
                    // occurs.
                    std::memcpy(&ph, table.data() + std::size_t(i) * header.e_phentsize, sizeof(ph));
                    end = std::max(end, SaturatingAdd(ph.p_offset, ph.p_filesz));
                }
            }
        }
    }

    std::uint64_t sectionCount = header.e_shnum;
    if (header.e_shoff != 0 && header.e_shentsize >= sizeof(Shdr)) {
        // With more than SHN_LORESERVE sections the count lives in the first section header.
        if (sectionCount == 0 && FitsInFile(header.e_shoff, sizeof(Shdr), fileSize)) {
            Shdr first{};
            if (ReadExactAt(fd, header.e_shoff, &first, sizeof(first)))
                sectionCount = first.sh_size;
        }
        // With the cap, sectionCount times the 16-bit e_shentsize stays below 2^40, so the product
        // below cannot overflow.
        if (sectionCount > (std::uint64_t(1) << 24))
            sectionCount = std::uint64_t(1) << 24; // larger than any real program: damaged
        const std::uint64_t shTable = sectionCount * header.e_shentsize;
        end = std::max(end, SaturatingAdd(header.e_shoff, shTable));
        // The fit check comes before the allocation, so the buffer is never larger than the file.
        if (FitsInFile(header.e_shoff, shTable, fileSize)) {
            std::vector<char> table(shTable);
            if (ReadExactAt(fd, header.e_shoff, table.data(), table.size())) {
                for (std::uint64_t i = 0; i < sectionCount; ++i) {
                    Shdr sh{};
                    std::memcpy(&sh, table.data() + i * header.e_shentsize, sizeof(sh));
                    // NOBITS sections such as .bss take no file bytes and NULL entries hold no
                    // data, so their offsets and sizes are not counted.
                    if (sh.sh_type != SHT_NOBITS && sh.sh_type != SHT_NULL)
                        end = std::max(end, SaturatingAdd(sh.sh_offset, sh.sh_size));
                }
            }
        }
    }
    result.End = end;
    return result;
}

} // namespace

// Answers {} (IsElf false, End 0) for a file too short for the identification bytes, without the
// ELF magic, big-endian, or of an unknown class.
TElfExtent ElfImageExtent(int fd, std::uint64_t fileSize)
{
    unsigned char ident[EI_NIDENT] = {};
    if (fileSize < EI_NIDENT || !ReadExactAt(fd, 0, ident, sizeof(ident)))
        return {};
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_DATA] != ELFDATA2LSB)
        return {};
    if (ident[EI_CLASS] == ELFCLASS64)
        return Extent<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(fd, fileSize);
    if (ident[EI_CLASS] == ELFCLASS32)
        return Extent<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(fd, fileSize);
    return {};
}

} // namespace OrvoStore::Platform
