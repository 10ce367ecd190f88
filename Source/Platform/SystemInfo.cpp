/*
 * Answers questions about a Linux machine from /proc files, os-release, uname, statvfs, getifaddrs
 * and the environment. Each query that parses a file is split in two: a reader that fetches the
 * live text, and a parser (HasDefaultRoute, FindMount, LanguageIdOfLocale, PrettyNameOfOsRelease)
 * that works only on the text it is given. When a file cannot be read, ReadWholeFile gives empty
 * text, so the parser simply finds nothing. No state is kept between calls; every call reads its
 * sources again.
 */
#include "Platform/SystemInfo.h"

#include "Platform/LocaleInfo.h"
#include "Platform/SystemPaths.h"
#include "Base/TextUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ifaddrs.h>
#include <net/if.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore::Platform {
namespace {

constexpr unsigned RouteUp = 0x0001;     // RTF_UP
constexpr unsigned RouteReject = 0x0200; // RTF_REJECT

std::string ReadWholeFile(const std::string& path)
{
    // A file that cannot be opened or read yields an empty string rather than an error.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns an absolute, symlink-resolved path with no trailing slash, or "" for an empty path or
// when the working folder cannot be found.
std::string CanonicalOf(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return {};
    // weakly_canonical resolves the part of the path that exists and keeps the rest as written; if
    // even that fails, a lexical cleanup of "." and ".." is used instead.
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    std::string result = (ec ? absolute.lexically_normal() : canonical).string();
    // Strips trailing slashes so that, for example, "/mnt/data/" becomes "/mnt/data" and compares
    // equal to a mount point; "/" itself is kept.
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

// Mount points in mountinfo write space, tab, newline and backslash as octal escapes.
std::string UnescapeMountField(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // An escape needs a backslash followed by three octal digits: "\040" becomes a space and
        // the index skips the digits. A backslash with anything else after it is copied as is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const std::string octal = field.substr(i + 1, 3);
            if (octal.size() == 3 && octal.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(octal, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return out;
}

// Collects the names of interfaces that are up and not loopback; the set is empty when getifaddrs
// fails.
std::set<std::string> UpNonLoopbackInterfaces()
{
    std::set<std::string> names;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return names;
    // getifaddrs lists one entry per address, so one interface can appear several times; the set
    // keeps each name once.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (a->ifa_name && (a->ifa_flags & IFF_UP) && !(a->ifa_flags & IFF_LOOPBACK))
            names.insert(a->ifa_name);
    }
    freeifaddrs(list);
    return names;
}

// One row of the lookup table used by LanguageIdOfLocale.
struct TLocaleLanguage {
    const char* Locale; // language, or language_REGION
    std::uint32_t Id;
};

// Region variants first; a bare language gives its main variant.
constexpr TLocaleLanguage LocaleLanguages[] = {
    {"it_IT", 0x410}, {"it_CH", 0x810}, {"it", 0x410},
    {"en_US", 0x409}, {"en_GB", 0x809}, {"en_AU", 0xC09}, {"en_CA", 0x1009}, {"en_NZ", 0x1409},
    {"en_IE", 0x1809}, {"en_ZA", 0x1C09}, {"en_JM", 0x2009}, {"en_AG", 0x2409}, {"en_BS", 0x2409},
    {"en_DM", 0x2409}, {"en_GD", 0x2409}, {"en_KN", 0x2409}, {"en_LC", 0x2409}, {"en_VC", 0x2409},
    {"en_BZ", 0x2809}, {"en_TT", 0x2C09}, {"en_ZW", 0x3009}, {"en_PH", 0x3409}, {"en_HK", 0x3C09},
    {"en_IN", 0x4009}, {"en_MY", 0x4409}, {"en_SG", 0x4809}, {"en", 0x409},
    {"fr_FR", 0x40C}, {"fr_BE", 0x80C}, {"fr_CA", 0xC0C}, {"fr_CH", 0x100C}, {"fr_LU", 0x140C},
    {"fr_MC", 0x180C}, {"fr", 0x40C},
    {"de_DE", 0x407}, {"de_CH", 0x807}, {"de_AT", 0xC07}, {"de_LU", 0x1007}, {"de_LI", 0x1407},
    {"de", 0x407},
    {"es_ES", 0xC0A}, {"es_MX", 0x80A}, {"es_GT", 0x100A}, {"es_CR", 0x140A}, {"es_PA", 0x180A},
    {"es_DO", 0x1C0A}, {"es_VE", 0x200A}, {"es_CO", 0x240A}, {"es_PE", 0x280A}, {"es_AR", 0x2C0A},
    {"es_EC", 0x300A}, {"es_CL", 0x340A}, {"es_UY", 0x380A}, {"es_PY", 0x3C0A}, {"es_BO", 0x400A},
    {"es_SV", 0x440A}, {"es_HN", 0x480A}, {"es_NI", 0x4C0A}, {"es_PR", 0x500A}, {"es_US", 0x540A},
    {"es", 0xC0A},
    {"pt_BR", 0x416}, {"pt_PT", 0x816}, {"pt", 0x416},
};

} // namespace

// An unset variable and a variable set to an empty value give the same result.
std::string EnvironmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

// A default route is one with destination 0 and mask 0 (IPv4), or an all-zero destination with
// prefix length "00" (IPv6), that is up, is not a reject route, and goes out through one of
// `upInterfaces`.
bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes,
                     const std::set<std::string>& upInterfaces)
{
    std::istringstream v4(ipv4Routes);
    std::string line;
    // The IPv4 file starts with a column-header line; the IPv6 file has none, so only the first
    // loop skips a line.
    std::getline(v4, line); // header
    while (std::getline(v4, line)) {
        std::istringstream fields(line);
        std::string iface, destination, gateway, flags, refCount, use, metric, mask;
        // Lines with fewer fields are skipped. The numbers are hex text: destination "00000000",
        // mask "00000000" and flags "0003" pass, because bit 0x0001 is set and 0x0200 is clear.
        if (!(fields >> iface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (std::strtoul(destination.c_str(), nullptr, 16) == 0 && std::strtoul(mask.c_str(), nullptr, 16) == 0
            && (flagBits & RouteUp) && !(flagBits & RouteReject) && upInterfaces.count(iface))
            return true;
    }
    std::istringstream v6(ipv6Routes);
    while (std::getline(v6, line)) {
        std::istringstream fields(line);
        std::string destination, prefix, source, sourcePrefix, nextHop, metric, refCount, use, flags, iface;
        if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >> refCount
                     >> use >> flags >> iface))
            continue;
        const unsigned long flagBits = std::strtoul(flags.c_str(), nullptr, 16);
        if (destination.find_first_not_of('0') == std::string::npos && prefix == "00"
            && (flagBits & RouteUp) && !(flagBits & RouteReject) && upInterfaces.count(iface))
            return true;
    }
    return false;
}

bool HasNetworkConnection()
{
    // Without an interface that is up there can be no usable route, so the route files are not
    // read.
    const std::set<std::string> up = UpNonLoopbackInterfaces();
    if (up.empty())
        return false;
    return HasDefaultRoute(ReadWholeFile("/proc/net/route"), ReadWholeFile("/proc/net/ipv6_route"), up);
}

bool DiskFreeBytes(const std::string& folder, std::int64_t& bytes)
{
    struct statvfs vfs{};
    if (folder.empty() || statvfs(folder.c_str(), &vfs) != 0)
        return false;
    // f_bavail counts the blocks free to unprivileged users and f_frsize is the block size, so
    // 1000 blocks of 4096 bytes give 4,096,000 bytes. `bytes` is left unchanged when false is
    // returned.
    bytes = static_cast<std::int64_t>(vfs.f_bavail) * static_cast<std::int64_t>(vfs.f_frsize);
    return true;
}

bool FindMount(const std::string& mountInfo, const std::string& path, std::string& mountPoint,
               std::string& fsType)
{
    // Only absolute paths can be matched; CanonicalOf returns "" on failure, and that is rejected
    // here.
    if (path.empty() || path[0] != '/')
        return false;
    std::istringstream in(mountInfo);
    std::string line;
    size_t bestLength = 0;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::vector<std::string> parts;
        for (std::string f; fields >> f;)
            parts.push_back(f);
        // In mountinfo the optional fields end at a lone "-". The mount point is field 4 and the
        // file system type is the field right after the separator.
        size_t separator = 0;
        while (separator < parts.size() && parts[separator] != "-")
            ++separator;
        if (parts.size() < 5 || separator < 5 || separator + 1 >= parts.size())
            continue;
        std::string point = UnescapeMountField(parts[4]);
        // The mount point must be the whole path or a prefix ending at a "/": "/home" contains
        // "/home/a" but not "/homework". The root contains every path.
        const bool contains = point == "/" || path == point
            || (path.size() > point.size() && path.compare(0, point.size(), point) == 0 && path[point.size()] == '/');
        // A later line on the same point is mounted over the earlier one.
        if (contains && point.size() >= bestLength) {
            bestLength = point.size();
            mountPoint = point;
            fsType = parts[separator + 1];
            found = true;
        }
    }
    return found;
}

bool IsNetworkFileSystemType(const std::string& fsType)
{
    static const std::set<std::string> network = {
        "nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "9p", "afs", "coda", "ceph", "glusterfs",
        "lustre", "gfs2", "ocfs2", "davfs", "sshfs", "fuse.sshfs", "fuse.glusterfs", "fuse.ceph",
        "fuse.davfs2", "fuse.rclone", "fuse.s3fs", "fuse.gvfsd-fuse", "fuse.smbnetfs"};
    return network.count(fsType) > 0;
}

bool IsNetworkPath(const std::string& path)
{
    std::string point, type;
    // The path is made canonical first, so symbolic links lead to the mount that really holds the
    // target.
    return FindMount(ReadWholeFile("/proc/self/mountinfo"), CanonicalOf(path), point, type)
        && IsNetworkFileSystemType(type);
}

bool IsMountRoot(const std::string& path)
{
    const std::string canonical = CanonicalOf(path);
    if (canonical.empty())
        return false;
    std::string point, type;
    const std::string mountInfo = ReadWholeFile("/proc/self/mountinfo");
    // If mountinfo is empty because it could not be read, the stat comparison below is used
    // instead.
    if (!mountInfo.empty())
        return FindMount(mountInfo, canonical, point, type) && point == canonical;
    // Without /proc: a folder whose parent lies on another device, or the root itself.
    struct stat self{}, parent{};
    if (stat(canonical.c_str(), &self) != 0 || stat((canonical + "/..").c_str(), &parent) != 0)
        return false;
    // The root folder is its own parent, so there the inode numbers match.
    return self.st_dev != parent.st_dev || self.st_ino == parent.st_ino;
}

std::string ComputerName()
{
    struct utsname names{};
    if (uname(&names) == 0 && names.nodename[0] != '\0')
        return names.nodename;
    // Used when uname fails or reports an empty node name.
    return "localhost";
}

std::uint32_t LanguageIdOfLocale(const std::string& locale)
{
    // language[_REGION][.codeset][@modifier]
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    const size_t sep = name.find_first_of("_-");
    const std::string language = TextLowerCase(name.substr(0, sep));
    const std::string region = sep == std::string::npos ? std::string() : TextUpperCase(name.substr(sep + 1));
    if (language.empty())
        return 0;
    const std::string full = region.empty() ? language : language + "_" + region;
    // The exact language_REGION entry is tried first. If it is missing, the second loop takes the
    // bare-language entry, so "pt_AO" gets the entry for "pt".
    for (const TLocaleLanguage& entry : LocaleLanguages)
        if (full == entry.Locale)
            return entry.Id;
    for (const TLocaleLanguage& entry : LocaleLanguages)
        if (language == entry.Locale)
            return entry.Id;
    return 0;
}

std::uint32_t SystemLanguageId()
{
    // The locale of the messages decides, as for any POSIX program.
    const std::string locale = LocaleNameFor("LC_MESSAGES");
    if (locale.empty())
        return 0x409;
    const std::uint32_t id = LanguageIdOfLocale(locale);
    return id != 0 ? id : 0x409;
}

std::string PrettyNameOfOsRelease(const std::string& osRelease)
{
    std::istringstream in(osRelease);
    std::string line;
    const std::string key = "PRETTY_NAME=";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0)
            continue;
        std::string value = line.substr(key.size());
        // Trailing carriage returns and spaces are cut before checking for quotes, so a file with
        // CRLF line ends still unquotes correctly.
        while (!value.empty() && (value.back() == '\r' || value.back() == ' '))
            value.pop_back();
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
            const char quote = value.front();
            const std::string inner = value.substr(1, value.size() - 2);
            value.clear();
            // Inside double quotes a backslash keeps the next character literally, so "A \"B\""
            // gives A "B". Single quotes keep everything literally.
            for (size_t i = 0; i < inner.size(); ++i) {
                if (quote == '"' && inner[i] == '\\' && i + 1 < inner.size())
                    ++i;
                value += inner[i];
            }
        }
        return value;
    }
    return {};
}

std::string OsPrettyName()
{
    // The first file with a non-empty PRETTY_NAME wins; a missing file reads as empty and is
    // passed over.
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        const std::string name = PrettyNameOfOsRelease(ReadWholeFile(file));
        if (!name.empty())
            return name;
    }
    return "Linux";
}

bool IsAdministrator()
{
    // Every system location the program writes must be writable by this process: for one that
    // does not exist yet, the nearest existing folder above it, where it would be created.
    for (const std::string& location : {SysDrive(), MachineStateFolder(), ProgramsMenuFolder()}) {
        fs::path p = fs::path(location).lexically_normal();
        std::error_code ec;
        // Climbs to the nearest existing ancestor, where the location would be created.
        // symlink_status makes a dangling link count as existing, so it is not climbed past.
        while (!p.empty() && !fs::exists(fs::symlink_status(p, ec)) && p != p.root_path())
            p = p.parent_path();
        // AT_EACCESS checks with the effective ids, which matter after sudo or a setuid start. The
        // first location that is not writable gives false.
        if (p.empty() || faccessat(AT_FDCWD, p.c_str(), W_OK, AT_EACCESS) != 0)
            return false;
    }
    return true;
}

bool Is64BitSystem()
{
    struct utsname names{};
    // When uname fails, the width of this build's pointers decides instead.
    if (uname(&names) != 0)
        return sizeof(void*) == 8;
    const std::string machine = names.machine;
    return machine.find("64") != std::string::npos || machine == "s390x";
}

} // namespace OrvoStore::Platform
