#pragma once
// Queries about the machine. Any thread may call these functions.
#include <cstdint>
#include <string>

namespace OrvoStore::Platform {

// A non-loopback network interface that is up, and a default route.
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

} // namespace OrvoStore::Platform
