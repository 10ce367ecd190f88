/*
 * Writes and removes an application's entry in the list of installed programs: a registry key
 * under HKLM holding the values that are set, and a menu file that runs the uninstall command.
 * AppUninstallInfo fills a TUninstallInfo from the application's data. WriteRegistry first creates
 * the key, then writes the values, then writes the menu entry. DeleteRegistry removes the menu
 * entry before the key. Key names that are empty or made only of backslashes are refused, and a
 * menu file is made only when the key name can stand as a file name.
 */
#include "Syncronize/UninstallInfo.h"

#include "Descriptor/AppInfo.h"
#include "Platform/DesktopEntry.h"
#include "Platform/Registry.h"
#include "Platform/SystemPaths.h"
#include "Syncronize/StarMenuInfo.h"
#include "Base/Exceptions.h"
#include "Utils/SafeFileName.h"
#include "Base/TextUtils.h"

#include <algorithm>
#include <vector>

namespace OrvoStore {
namespace {

using Platform::TRegType;
using Platform::TRegValue;

const char* const kPublisher = "Orvo software S.p.A.";
const char* const kWebAddressItalian = "https://www.orvosoftware.it/";
const char* const kWebAddressOther = "https://www.orvosoftware.com/";

// True for "" and for "\\\\": in both cases EntryKey would name the list key itself.
bool IsBlankKeyName(const std::string& AName) { return AName.find_first_not_of('\\') == std::string::npos; }

// A key name that can stand as a file name in the menu folder.
bool IsPlainEntryName(const std::string& AName)
{
    // The separator set is built with an explicit length, so that it holds the NUL byte, which a
    // plain C string would end at.
    return !AName.empty() && AName != "." && AName != ".." && AName.front() != '.' &&
           AName.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           std::none_of(AName.begin(), AName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

} // namespace

// The trailing backslash lets EntryKey append the key name directly as a sub-key.
const char* const TUninstallInfo::UninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

TUninstallInfo::TUninstallInfo(const std::string& ACodice, bool AIsAPP64, bool ACurrentUser)
    : FIsAPP64(AIsAPP64), FCurrentUser(ACurrentUser), FProductGuid(ACodice)
{
}

std::string TUninstallInfo::EntryKey() const { return std::string(UninstallKey) + FProductGuid; }

bool TUninstallInfo::WriteRegistry()
{
    // The blank check comes before the key is created, so the list key itself is never opened for
    // writing.
    if (IsBlankKeyName(FProductGuid) || !Platform::RegCreateKey(Platform::TRegRoot::HKLM, EntryKey()))
        return false;

    std::vector<TRegValue> values;
    auto text = [&](const char* name, const std::string& value, TRegType type) {
        if (!value.empty())
            values.push_back({name, type, value, 0});
    };
    auto number = [&](const char* name, std::int32_t value) {
        // Any value other than -1 is written. A negative one wraps when cast: -2 becomes
        // 4294967294.
        if (value != -1)
            values.push_back({name, TRegType::DWord, {}, static_cast<std::uint32_t>(value)});
    };
    text("DisplayName", DisplayName, TRegType::String);
    text("DisplayIcon", DisplayIcon, TRegType::String);
    text("DisplayVersion", DisplayVersion, TRegType::String);
    number("Language", Language);
    number("VersionMajor", VersionMajor);
    number("VersionMinor", VersionMinor);
    text("ProductGuid", FProductGuid, TRegType::String);
    text("Publisher", Publisher, TRegType::String);
    text("HelpLink", HelpLink, TRegType::String);
    text("URLInfoAbout", URLInfoAbout, TRegType::String);
    text("URLUpdateInfo", URLUpdateInfo, TRegType::String);
    text("InstallDate", InstallDate, TRegType::String);
    text("InstallLocation", InstallLocation, TRegType::ExpandString);
    text("InstallSource", InstallSource, TRegType::ExpandString);
    number("EstimatedSize", EstimatedSize);
    text("UninstallString", UninstallString, TRegType::ExpandString);
    text("ModifyPath", ModifyPath, TRegType::ExpandString);
    number("NoModify", NoModify);
    number("NoRemove", NoRemove);
    number("NoRepair", NoRepair);

    // With no value set, nothing is written and the call can still return true. The values go in
    // before the menu entry, so a menu failure leaves the key in place.
    if (!values.empty() && !Platform::RegWriteValues(Platform::TRegRoot::HKLM, EntryKey(), values))
        throw EOSError("Impossibile scrivere i valori della chiave di registro \"" + EntryKey() + "\".");
    if (!UninstallCommand.empty()) {
        const std::string file = MenuEntryFile();
        Platform::TDesktopEntry entry;
        // Without a DisplayName, the menu shows the key name.
        const std::string name = DisplayName.empty() ? FProductGuid : DisplayName;
        entry.Name = FormatText(TextUninstallMenuEntry, {name});
        // Menus show the name in their user's language, whoever installed.
        for (const auto& [locale, pattern] : TrAllLanguages("Menu", TextUninstallMenuEntry))
            entry.LocalizedNames.emplace_back(locale, FormatText(pattern, {name}));
        entry.Exec = UninstallCommand;
        entry.Path = InstallLocation;
        // A key name that cannot be a file name gives an empty path, which raises an error here
        // instead of writing a file.
        if (file.empty() || !Platform::WriteDesktopEntry(file, entry, Platform::ProgramsMenuFolder()))
            throw EOSError("Impossibile creare la voce di disinstallazione nel menu \"" + file + "\".");
    }
    return true;
}

std::string TUninstallInfo::MenuEntryFile() const
{
    return IsPlainEntryName(FProductGuid) ? TStarMenuInfo::StartMenuFolder() + FProductGuid + ".desktop" : std::string();
}

bool TUninstallInfo::DeleteRegistry()
{
    if (IsBlankKeyName(FProductGuid))
        return false;
    // The menu file goes first and its outcome is not checked; the result reports only the key
    // deletion.
    if (const std::string file = MenuEntryFile(); !file.empty())
        Platform::DeleteDesktopEntry(file, Platform::ProgramsMenuFolder());
    return Platform::RegDeleteKey(Platform::TRegRoot::HKLM, EntryKey());
}

std::string MakerWebAddress(const std::string& ALngExt)
{
    // "xx" also matches, because case is ignored. The empty address then leaves HelpLink and the
    // two URL values unwritten, because empty texts are skipped.
    if (SameText(ALngExt, "XX"))
        return {};
    return SameText(ALngExt, "IT") ? kWebAddressItalian : kWebAddressOther;
}

std::string InstallerCopyName(const TAppInfo& AAppInfo)
{
    // For the program "Calc", the name passed for checking is "Calc Installer.exe".
    return CheckedFileName(AAppInfo.DatiApp.ProgramName + " Installer.exe", "AppProgramName");
}

TUninstallInfo AppUninstallInfo(const TAppInfo& AAppInfo, const std::string& ACacheSetupDir)
{
    TUninstallInfo info(AAppInfo.RegkeyUninstallName(), AAppInfo.DatiApp.Is64bit, false);
    info.DisplayName = AAppInfo.CompanyAppNameVers();
    info.DisplayIcon = AAppInfo.AppExeName();
    info.DisplayVersion = AAppInfo.VersioneRilascio();
    info.Publisher = kPublisher;
    const std::string web = MakerWebAddress(AAppInfo.DatiApp.LngExt);
    info.HelpLink = web;
    info.URLInfoAbout = web;
    info.URLUpdateInfo = web;
    info.InstallLocation = AAppInfo.InstallDir();
    info.InstallSource = AAppInfo.SetupDir(ACacheSetupDir);
    // The quotes keep a path with spaces whole inside the single command strings. UninstallCommand
    // keeps the path and the argument as separate items, so it needs no quotes.
    const std::string installer = "\"" + AAppInfo.InstallDirUpdater() + InstallerCopyName(AAppInfo) + "\"";
    info.UninstallString = installer + " -UNISTALL";
    info.UninstallCommand = {AAppInfo.InstallDirUpdater() + InstallerCopyName(AAppInfo), "-UNISTALL"};
    info.ModifyPath = installer + " -MODIFY";
    // All three flags are set and written. Language, the version numbers, EstimatedSize and
    // InstallDate stay at their "not set" values and are left out of the key.
    info.NoModify = 0;
    info.NoRemove = 0;
    info.NoRepair = 1;
    return info;
}

} // namespace OrvoStore
