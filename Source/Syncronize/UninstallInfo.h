#pragma once
// The application's entry in the list of installed programs: the registry key
// HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\" + product key, with the values
// below. An empty text and the integer -1 mean "not set"; values that are not set are not
// written.
// Beside the registry key, an entry in the maker's menu folder ("Applicazioni Orvo") starts the
// uninstall, so that a person finds it where the application's own entry is.
// Used on the application job's worker thread; each object is independent.
#include "Base/UiText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore {

// The name of the uninstall entry in the maker's menu ("Disinstalla Calc 3.00").
inline constexpr const char* TextUninstallMenuEntry = TrNoop("Menu", "Disinstalla %s");

struct TAppInfo;

class TUninstallInfo {
public:
    // The key below HKLM under which every entry lives.
    static const char* const UninstallKey;

    // ACodice: the entry's key name. The two flags are kept with the object and change nothing:
    // the store has one view, and the entry is always for all users.
    TUninstallInfo(const std::string& ACodice, bool AIsAPP64, bool ACurrentUser);

    // Creates the entry's key when missing and writes the values that are set, in this order and
    // with these types: DisplayName, DisplayIcon, DisplayVersion (string), Language,
    // VersionMajor, VersionMinor (DWORD), ProductGuid, Publisher, HelpLink, URLInfoAbout,
    // URLUpdateInfo, InstallDate (string), InstallLocation, InstallSource (expandable string),
    // EstimatedSize (DWORD), UninstallString, ModifyPath (expandable string), NoModify, NoRemove,
    // NoRepair (DWORD); the values go in as one transaction. False when the key cannot be
    // created, or when the key name is blank (that would write into the list itself). A failure
    // writing the values raises EOSError. With an UninstallCommand, then writes the menu entry
    // that runs it (TextUninstallMenuEntry with DisplayName, and its translations for the menus
    // of other languages); a failure there raises EOSError too.
    bool WriteRegistry();
    // Deletes the entry's key with its sub-keys and the menu entry; whether the key went (false
    // for a blank key name: the list itself is never deleted).
    bool DeleteRegistry();
    // ProgramsMenuFolder() + "Applicazioni Orvo/" + key name + ".desktop"; "" when the key name
    // cannot be a file name.
    std::string MenuEntryFile() const;

    // The full key path below HKLM.
    std::string EntryKey() const;

    const std::string& ProductGuid() const { return FProductGuid; }
    bool IsAPP64() const { return FIsAPP64; }
    bool CurrentUser() const { return FCurrentUser; }

    std::string DisplayName;
    std::string DisplayIcon;
    std::string DisplayVersion;
    std::int32_t Language = -1;
    std::int32_t VersionMajor = -1;
    std::int32_t VersionMinor = -1;
    std::string Publisher;
    std::string HelpLink;
    std::string URLInfoAbout;
    std::string URLUpdateInfo;
    std::string InstallDate;
    std::string InstallLocation;
    std::string InstallSource;
    std::int32_t EstimatedSize = -1;
    std::string UninstallString;
    std::string ModifyPath;
    std::int32_t NoModify = -1;
    std::int32_t NoRemove = -1;
    std::int32_t NoRepair = -1;
    // The program and arguments the menu entry starts; none: no menu entry.
    std::vector<std::string> UninstallCommand;

private:
    bool FIsAPP64 = false;
    bool FCurrentUser = false;
    std::string FProductGuid;
};

// The maker's web address for an application language: one for "IT", none ("") for "XX", one
// for every other language; compared ignoring case.
std::string MakerWebAddress(const std::string& ALngExt);

// The name of the setup program's copy in the installation information: ProgramName + " Installer.exe".
std::string InstallerCopyName(const TAppInfo& AAppInfo);

// The entry the install flow writes for an application (key name RegkeyUninstallName):
// display texts, program file, versions, the maker and its web address for the language, the
// install folder, the cache working copy of ACacheSetupDir as source, the commands that start
// the installer copy with "-UNISTALL" and "-MODIFY" (the first also for the menu entry; the
// installer copy asks for the administrator's rights itself), NoModify 0, NoRemove 0, NoRepair 1.
TUninstallInfo AppUninstallInfo(const TAppInfo& AAppInfo, const std::string& ACacheSetupDir);

} // namespace OrvoStore
