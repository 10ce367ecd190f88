#pragma once
// Queries about the machine. Any thread may call these functions.
#include <cstdint>
#include <set>
#include <string>

namespace OrvoStore::Platform {

// The value of an environment variable of this process; "" when it is not set.
std::string EnvironmentValue(const char* name);

// A non-loopback network interface that is up, and a default route through one.
bool HasNetworkConnection();
// Bytes available to this user on the volume of `folder`; false when it cannot be queried.
bool DiskFreeBytes(const std::string& folder, std::int64_t& bytes);
// True when the path lies on a network file system (nfs, cifs, smb, sshfs, ...).
bool IsNetworkPath(const std::string& path);
// True when the path, with a trailing "/", is the root of its file system (a mount point).
bool IsMountRoot(const std::string& path);
std::string ComputerName();
// The system language as a Windows language identifier (0x410 for it_IT, 0x409 for en_US, ...)
// taken from LC_ALL, LC_MESSAGES or LANG; 0x409 when none is set or it is unknown.
std::uint32_t SystemLanguageId();
// os-release's PRETTY_NAME, or "Linux".
std::string OsPrettyName();
// The process can write the system locations it uses (root, or the owner of ORVOSTORE_ROOT).
bool IsAdministrator();
// True on a 64-bit operating system.
bool Is64BitSystem();

// The pieces above, on given text, so that they can be checked without the machine's state.
// A default route in /proc/net/route or /proc/net/ipv6_route text through one of `upInterfaces`.
bool HasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes,
                     const std::set<std::string>& upInterfaces);
// The mount that holds `path` (the longest mount point that contains it) in /proc/self/mountinfo
// text; false when none does.
bool FindMount(const std::string& mountInfo, const std::string& path, std::string& mountPoint,
               std::string& fsType);
bool IsNetworkFileSystemType(const std::string& fsType);
// A POSIX locale name ("it_CH.UTF-8@euro") as a Windows language identifier; 0 when unknown.
std::uint32_t LanguageIdOfLocale(const std::string& locale);
// PRETTY_NAME of os-release text; empty when absent.
std::string PrettyNameOfOsRelease(const std::string& osRelease);

} // namespace OrvoStore::Platform
