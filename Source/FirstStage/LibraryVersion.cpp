/*
 * Finds system libraries in a fixed list of folders. It also reads, from a 64-bit little-endian
 * ELF file, the highest numbered symbol version whose name starts with a given prefix, by walking
 * the file's version-definition sections. Versions are dotted numbers compared part by part, with
 * missing parts counted as zero. Any unreadable or out-of-bounds structure yields an empty version
 * rather than an error.
 */
#include "FirstStage/LibraryVersion.h"

#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore::Stage {
namespace {

bool ReadAt(int fd, std::uint64_t offset, void* buffer, std::size_t size)
{
    // True only when pread returns exactly size bytes; a short read at the end of the file counts
    // as a failure.
    return ::pread(fd, buffer, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    // A failed open leaves a negative descriptor, which is held without being closed.
    ~TFd()
    {
        if (FFd >= 0)
            ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }

private:
    int FFd;
};

} // namespace

TVersion ParseVersion(const std::string& text)
{
    TVersion version;
    int part = -1;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            // Each part is capped at 100000 so it cannot overflow int. For example, "2.34" gives
            // {2,34}, while "", ".2", "2." and "2..3" give {}.
            part = (part < 0 ? 0 : part) * 10 + (c - '0');
            if (part > 100000)
                return {};
        } else if (c == '.' && part >= 0) {
            version.push_back(part);
            part = -1;
        } else {
            return {};
        }
    }
    if (part < 0)
        return {};
    version.push_back(part);
    return version;
}

int CompareVersions(const TVersion& a, const TVersion& b)
{
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // Missing parts count as 0, so {2,34} and {2,34,0} compare equal.
        const int x = i < a.size() ? a[i] : 0;
        const int y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

TVersion HighestDefinedVersion(const std::string& fileName, const std::string& prefix)
{
    const TFd fd(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st{};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    Elf64_Ehdr header{};
    // Only 64-bit little-endian files with standard-size section headers and 1 to 4096 sections
    // are read.
    if (!ReadAt(fd.Get(), 0, &header, sizeof header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shnum == 0 || header.e_shnum > 4096)
        return {};
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    if (header.e_shoff > fileSize || !ReadAt(fd.Get(), header.e_shoff, sections.data(), sections.size() * sizeof(Elf64_Shdr)))
        return {};
    // Written as a subtraction so that offset plus size cannot overflow.
    const auto fits = [&](const Elf64_Shdr& s) { return s.sh_offset <= fileSize && s.sh_size <= fileSize - s.sh_offset; };

    TVersion highest;
    for (const Elf64_Shdr& verdef : sections) {
        if (verdef.sh_type != SHT_GNU_verdef || verdef.sh_link >= sections.size() || !fits(verdef))
            continue;
        const Elf64_Shdr& strings = sections[verdef.sh_link];
        // The names table is loaded whole, with a limit of 16 MiB.
        if (!fits(strings) || strings.sh_size > (16u << 20))
            continue;
        std::string names(strings.sh_size, '\0');
        if (!ReadAt(fd.Get(), strings.sh_offset, names.data(), names.size()))
            continue;
        std::uint64_t at = 0;
        // At most 4096 definitions are read per section, so a cycle in vd_next cannot loop
        // forever. Only each definition's first auxiliary entry, which holds its own name, is
        // read.
        for (int guard = 0; guard < 4096 && at + sizeof(Elf64_Verdef) <= verdef.sh_size; ++guard) {
            Elf64_Verdef def{};
            Elf64_Verdaux aux{};
            if (!ReadAt(fd.Get(), verdef.sh_offset + at, &def, sizeof def) ||
                at + def.vd_aux + sizeof aux > verdef.sh_size ||
                !ReadAt(fd.Get(), verdef.sh_offset + at + def.vd_aux, &aux, sizeof aux))
                break;
            if (aux.vda_name < names.size()) {
                // names always ends with a NUL, so the name stops inside the table. With prefix
                // "GLIBC_", "GLIBC_2.34" gives {2,34}, while "GLIBC_PRIVATE" parses as empty and
                // is skipped.
                const std::string name(names.c_str() + aux.vda_name);
                if (name.rfind(prefix, 0) == 0) {
                    const TVersion version = ParseVersion(name.substr(prefix.size()));
                    if (!version.empty() && CompareVersions(version, highest) > 0)
                        highest = version;
                }
            }
            if (def.vd_next == 0)
                break;
            at += def.vd_next;
        }
    }
    return highest;
}

std::string FindSystemLibrary(const std::string& soname)
{
    static const char* const folders[] = {"/lib/x86_64-linux-gnu/", "/usr/lib/x86_64-linux-gnu/", "/lib64/",
                                          "/usr/lib64/", "/usr/lib/", "/lib/"};
    // Folders are tried in order and the first regular file wins. stat follows links, so a link to
    // a library counts.
    for (const char* folder : folders) {
        const std::string candidate = folder + soname;
        struct stat st{};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return candidate;
    }
    return {};
}

} // namespace OrvoStore::Stage
