#pragma once
// System locations. Every location the program writes outside its install folders hangs off
// the system root, "/" by default or ORVOSTORE_ROOT when that is set (tests, the demo and
// per-user installs). Folder names always end with exactly one "/". Thread-safe: values are
// read from the environment on every call.
#include <string>

namespace OrvoStore::Platform {

// False, with the message for the user, when ORVOSTORE_ROOT is set to a relative path (which
// SystemRoot refuses with the same message).
bool SystemRootSettingIsValid(std::string& AMessage);
std::string SystemRootNotAbsoluteText(const std::string& ARoot);
// "/" or ORVOSTORE_ROOT with a trailing "/"; raises EAcException for a relative ORVOSTORE_ROOT.
std::string SystemRoot();
// True when ORVOSTORE_ROOT moves the system locations (restart and keep-awake are then recorded,
// never executed).
bool IsSystemRootRedirected();

// $TMPDIR, else the user's cache folder ($XDG_CACHE_HOME when absolute, else ~/.cache), with a
// trailing "/".
std::string TempFolder();
// Stand-in for the system drive: <root>/opt/.
std::string SysDrive();
// Where the all-users Programs menu lives: <root>/usr/local/share/applications/.
std::string ProgramsMenuFolder();
// The desktop of the user who started the setup, also when this run was elevated for them
// (Platform/InvokingUser.h): XDG_DESKTOP_DIR from the environment (not when elevated), else
// from their user-dirs.dirs, else ~/Desktop/; <root>/Desktop/ under ORVOSTORE_ROOT.
std::string DesktopFolder();
// The user's runtime folder ($XDG_RUNTIME_DIR, else TempFolder()).
std::string RuntimeFolder();
// Folder of the registry store files: <root>/var/lib/orvostore/ (HKLM, and HKCU under
// ORVOSTORE_ROOT); HKCU otherwise lives in $XDG_DATA_HOME/orvostore/.
std::string MachineStateFolder();
std::string UserStateFolder();
// $HOME with a trailing "/", and the login name.
std::string HomeFolder();
std::string UserName();
// Full path of the running executable (/proc/self/exe resolved), or of the setup file that
// started it through its first stage (Platform/CarriedRunTime.h).
std::string ExecutablePath();
// The absolute path with every link, "." and ".." resolved (realpath); "" when the path or a
// folder on it does not exist or cannot be searched (errno tells why).
std::string ResolvedPath(const std::string& path);

// Makes sure that `path` is a folder private to this user: creates it with mode 0700 when
// missing; refuses (EOSError with a clear message) when it is a symbolic link, is owned by
// another user, or is open to group or others.
void EnsurePrivateFolder(const std::string& path);

} // namespace OrvoStore::Platform
