#pragma once
// Questions about the machine: connection, disks, folders, language and version. Any thread
// may call these functions; the force-connection flag is set once at start-up.
#include "Utils/ProgressInfo.h"

#include <cstdint>
#include <string>

namespace OrvoStore {

// "-FORCECONNECTION": the connection test then answers true without asking the system.
void SetForceConnection(bool force);
bool IsForceConnection();

// True at once when forced; otherwise asks the system up to three times, 250 ms apart.
bool IsInternetConnected();
// IsInternetConnected; when false, tells onCancel (ACancel true, opcNoConnected, no exception).
bool ConnectedOrCancel(const TACstCancelEvent& onCancel);

// Bytes available to this user on the volume of the folder; `bytes` is -1 until it is known.
bool DiskFreeSpace(const std::string& folder, std::int64_t& bytes);
// True when the path lies on a network file system.
bool IsNetworkDrive(const std::string& path);
// True when the path is the root of its file system ("/", a mount point).
bool IsDriveRoot(const std::string& path);

// The temporary folder ($TMPDIR, else /tmp/), ending in "/".
std::string TempFolder();
// The folder that holds the users' home folders: $HOME without the folder named after the
// user ("/home/" for /home/anna), ending in "/".
std::string UsersFolder();
// True when UsersFolder occurs in the path, ignoring case.
bool IsInUsersFolder(const std::string& path);
// Stands in for the drive of the system: the system drive folder (<root>/opt/).
std::string WindowsDrive();
// The full path with every link, "." and ".." resolved; raises EConvertError
// "Error ShortToLongFileName" when the path cannot be resolved (missing, not searchable).
std::string ShortToLongFileName(const std::string& path);

// "[", the last system error number (errno) in decimal, "] " and the system's message for it.
std::string LastErrorText();

// "IT", "EN", "FR", "DE", "ES" or "PTB" for the system language; "EN" for any other.
std::string SystemLanguageCode();
// The code for a Windows language identifier (0x410 -> "IT").
std::string LanguageCodeOfId(std::uint32_t languageId);

// The version of the operating system in the terms of the installed applications' minimum
// requirements. Linux is not one of the listed Windows versions: index 0 ("Unknown"), which
// lets every version check pass; no service pack.
constexpr int UnknownWindowsVersion = 0;
int WindowsVersionIndex();
int ServicePackNumber();
// The system's own name for logs (os-release's PRETTY_NAME).
std::string OsVersionText();
// "TRUE" on a 64-bit system, else "FALSE".
std::string Is64BitWindowsText();
// A current system: the checks for old versions never apply.
bool IsWin10OrLater();
bool IsWinNT51();
bool IsWinNT52();

// The number of monitors and whether every one works at 96 dots per inch; false when one does
// not or the query fails. With no monitor: count 0 and true.
bool AllMonitorsAt96Dpi(int& count);

} // namespace OrvoStore
