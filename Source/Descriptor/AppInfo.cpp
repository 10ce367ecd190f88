/*
 * Keeps an installation's record: the descriptor fields plus the DLL version, install path and old
 * path, stored as one AppInfo XML element. From it the class derives display names, registry
 * names, and folder and file paths. SaveXml and LoadElementXml walk the descriptor field table in
 * the same order, with DllVersione between the two groups, so written and read attributes line up.
 * Three connection fields pass through scrambling. Path methods build on SetupDir and InstallDir.
 * The installed-state checks load a second TAppInfo from the install folder's Install.info and
 * compare it with this one.
 */
#include "Descriptor/AppInfo.h"

#include "Descriptor/DatiAppFields.h"
#include "Utils/SafeFileName.h"

#include "Descriptor/FloatText.h"
#include "Platform/SystemInfo.h"
#include "Platform/SystemPaths.h"
#include "Utils/Convert.h"
#include "Utils/LocaleFormat.h"
#include "Utils/Scramble.h"
#include "Base/TextUtils.h"

#include <filesystem>
#include <system_error>
#include <type_traits>
#include <variant>

namespace OrvoStore {
namespace {

// The record keeps DllVersione, AppPath and OldPath (TAppInfo's own) around the descriptor's
// fields (DatiAppFields.h); "URL", "User" and "Pwd" are stored scrambled.
bool InRecord(const TDatiAppField& AField, bool AAfterDll) { return AField.XmlName && AField.XmlAfterDll == AAfterDll; }

// The reader's defaults: those of a new descriptor, but empty identifiers.
TDatiApp XmlDefaults()
{
    TDatiApp defaults;
    defaults.IDLicenza.clear();
    defaults.IdProvider.clear();
    return defaults;
}

void WriteField(std::string& AXml, const TDatiApp& ADati, const TDatiAppField& AField)
{
    // std::visit picks the member pointer held in the field's variant. The branch is chosen at
    // compile time from the member's type: strings are scrambled only when the field is flagged,
    // and any type not named is written as a decimal integer.
    std::visit(
        [&](auto member) {
            using TValue = std::remove_cvref_t<decltype(ADati.*member)>;
            const auto& value = ADati.*member;
            if constexpr (std::is_same_v<TValue, std::string>)
                XmlAddAttribute(AXml, AField.XmlName, AField.XmlScrambled ? ScrambleText(value) : value);
            else if constexpr (std::is_same_v<TValue, bool>)
                XmlAddAttribute(AXml, AField.XmlName, BoolToStr(value));
            else if constexpr (std::is_same_v<TValue, double>)
                XmlAddAttribute(AXml, AField.XmlName, FormatFloatShortest(value));
            else
                XmlAddAttribute(AXml, AField.XmlName, std::to_string(value));
        },
        AField.Member);
}

// Reads one attribute into the matching member of ADati, falling back to the default descriptor's
// value. std::int32_t members use the 32-bit reader and every other integer type the 64-bit one.
// ACursor passes by reference to each read, so the caller's single cursor follows the fields in
// table order.
void ReadField(const std::string& AXml, int AStart, int ALimit, int& ACursor, const TDatiApp& ADefaults,
               TDatiApp& ADati, const TDatiAppField& AField)
{
    std::visit(
        [&](auto member) {
            using TValue = std::remove_cvref_t<decltype(ADati.*member)>;
            const TValue& fallback = ADefaults.*member;
            if constexpr (std::is_same_v<TValue, std::string>)
                ADati.*member = XmlReadString(AField.XmlName, AXml, fallback, AStart, ALimit, ACursor);
            else if constexpr (std::is_same_v<TValue, bool>)
                ADati.*member = XmlReadBoolean(AField.XmlName, AXml, fallback, AStart, ALimit, ACursor);
            else if constexpr (std::is_same_v<TValue, double>)
                ADati.*member = XmlReadFloat(AField.XmlName, AXml, fallback, AStart, ALimit, ACursor);
            else if constexpr (std::is_same_v<TValue, std::int32_t>)
                ADati.*member = XmlReadInteger(AField.XmlName, AXml, fallback, AStart, ALimit, ACursor);
            else
                ADati.*member = XmlReadInt64(AField.XmlName, AXml, fallback, AStart, ALimit, ACursor);
        },
        AField.Member);
}

// A stored scrambled value that cannot be unscrambled counts as absent.
std::string UnscrambleOrEmpty(const std::string& AScrambled)
{
    // Empty stays empty without calling the unscrambler.
    if (AScrambled.empty())
        return {};
    try {
        return UnscrambleText(AScrambled);
    } catch (const std::exception&) {
        return {};
    }
}

bool IsBlank(const std::string& AText)
{
    // Compares as unsigned, so UTF-8 bytes count as non-blank. The empty text is blank.
    for (unsigned char c : AText)
        if (c > ' ')
            return false;
    return true;
}

// Exactly one "/" at the end.
std::string WithSlash(std::string APath)
{
    // Collapses repeated final slashes to one: "a//" gives "a/" and "//" gives "/". An empty text
    // becomes "/".
    while (APath.size() > 1 && APath.back() == '/' && APath[APath.size() - 2] == '/')
        APath.pop_back();
    if (APath.empty() || APath.back() != '/')
        APath += '/';
    return APath;
}

bool FileExists(const std::string& AFileName)
{
    std::error_code ec;
    // Errors go into ec instead of throwing and count as no file. A folder is not a file.
    return std::filesystem::is_regular_file(AFileName, ec);
}

} // namespace

// ---- XML form ----

void TAppInfo::SaveXml(std::string& AXml) const
{
    XmlAddText(AXml, "<AppInfo ");
    for (const TDatiAppField& field : DatiAppFields())
        if (InRecord(field, false))
            WriteField(AXml, DatiApp, field);
    // DllVersione sits between the two field groups, and LoadElementXml reads them in this same
    // order.
    XmlAddAttribute(AXml, "DllVersione", DllVerSvn);
    for (const TDatiAppField& field : DatiAppFields())
        if (InRecord(field, true))
            WriteField(AXml, DatiApp, field);
    XmlAddAttribute(AXml, "AppPath", AppPath);
    XmlAddAttribute(AXml, "OldPath", OldPath);
    XmlAddText(AXml, "/>");
}

bool TAppInfo::LoadXml(const std::string& AXml)
{
    TXmlElement element;
    // With no AppInfo element it answers false and leaves every member as it was.
    if (!XmlFindElement("AppInfo", AXml, 1, static_cast<int>(AXml.size()), element))
        return false;
    LoadElementXml(AXml, element);
    return true;
}

void TAppInfo::LoadElementXml(const std::string& AXml, const TXmlElement& AElement)
{
    // Built once, on the first call, and shared by every later load.
    static const TDatiApp defaults = XmlDefaults();
    const int start = AElement.AttrStart, limit = AElement.AttrEnd;
    int cursor = start;
    // Read into a copy so that the fields that are not stored keep their values.
    TDatiApp dati = DatiApp;
    for (const TDatiAppField& field : DatiAppFields())
        if (InRecord(field, false))
            ReadField(AXml, start, limit, cursor, defaults, dati, field);
    // Read at the same point in the sequence where SaveXml wrote it.
    const std::string dllVersion = XmlReadString("DllVersione", AXml, "", start, limit, cursor);
    for (const TDatiAppField& field : DatiAppFields())
        if (InRecord(field, true))
            ReadField(AXml, start, limit, cursor, defaults, dati, field);
    // ReadField stores these three as they stand in the file, still scrambled. They are turned
    // back here, once, after all reads.
    dati.SvnURL = UnscrambleOrEmpty(dati.SvnURL);
    dati.SvnUser = UnscrambleOrEmpty(dati.SvnUser);
    dati.SvnPwd = UnscrambleOrEmpty(dati.SvnPwd);
    const std::string appPath = XmlReadString("AppPath", AXml, "", start, limit, cursor);
    const std::string oldPath = XmlReadString("OldPath", AXml, "", start, limit, cursor);
    // Members change only here, after every read, so if a read throws, the object keeps its former
    // values.
    DatiApp = dati;
    DllVerSvn = dllVersion;
    AppPath = appPath;
    OldPath = oldPath;
}

bool TAppInfo::LoadFromFile(const std::string& AFileName)
{
    // A missing file answers false without touching the object.
    if (!FileExists(AFileName))
        return false;
    std::string xml;
    XmlLoadFromFile(AFileName, xml);
    return LoadXml(xml);
}

bool TAppInfo::SaveToFile(const std::string& AFileName) const
{
    std::string xml;
    SaveXml(xml);
    return XmlSaveToFile(AFileName, xml, true);
}

// ---- Derived texts ----

std::string TAppInfo::VersioneRilascio() const
{
    // Build "3.2" with release id 145 gives "3.2.145".
    return DatiApp.Build + "." + std::to_string(DatiApp.Id_RilascioOrvoStore);
}

std::string TAppInfo::AC_Versione() const { return FormatFloat(DatiApp.Versione, 2); }

std::string TAppInfo::ProductVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo, bool AIsInfox86) const
{
    // With VersioneStr "5.1", VersioneSviluppo "beta", LngExt "ITA", 64-bit, release "3.2.145" and
    // every flag on, the result is "5.1 - beta - ITA - x64 - (3.2.145)".
    std::string text = DatiApp.VersioneStr;
    if (AWithVersSviluppo && !DatiApp.VersioneSviluppo.empty())
        text += " - " + DatiApp.VersioneSviluppo;
    if (AFull) {
        // A language extension of "XX", in any case, is left out.
        if (!DatiApp.LngExt.empty() && TextUpperCase(DatiApp.LngExt) != "XX")
            text += " - " + DatiApp.LngExt;
        if (DatiApp.Is64bit)
            text += " - x64";
        else if (AIsInfox86)
            text += " - x86";
    }
    if (AWithVersRilascio)
        text += " - (" + VersioneRilascio() + ")";
    return text;
}

std::string TAppInfo::AppNameVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const
{
    // Always asks for the x86 mark, which ProductVers adds only with AFull on a 32-bit descriptor.
    return DatiApp.AppName() + " v." + ProductVers(AFull, AWithVersRilascio, AWithVersSviluppo, true);
}

std::string TAppInfo::AppLinkName() const
{
    // AFull is false here, so the architecture appears only through the " (x64)" suffix below.
    std::string text = AppNameVers(false, false, true);
    if (DatiApp.Is64bit)
        text += " (x64)";
    return text;
}

std::string TAppInfo::CompanyAppNameVers() const
{
    return std::string("Orvo") + (DatiApp.IsCommonPath ? " Common" : "") + " - " + AppNameVers(true, true, true);
}

// Not full, but with release and development parts: "5.1 - beta - (3.2.145)" for the values above.
std::string TAppInfo::RegProductVers() const { return ProductVers(false, true, true, true); }

std::string TAppInfo::RegkeyUninstallName() const
{
    return "Orvo software S.p.A. " + DatiApp.AppDirName + " " + VersioneRilascio();
}

const std::vector<std::string>& TAppInfo::WindowsVersionNames()
{
    // A name's position is the number WindowsVersionIndex returns for it. Entry 0 is also the
    // answer for names not listed.
    static const std::vector<std::string> names = {
        "Unknown", "Windows 3.1", "Windows 95", "Windows 95 OSR 2", "Windows 98", "Windows 98 SE", "Windows Me",
        "Windows 9x", "Windows NT 3.5", "Windows NT 4", "Windows 2000", "Windows XP", "Windows NT",
        "Windows Server 2003", "Windows Vista", "Windows Server 2008", "Windows Server 2008 or Windows Vista SP1",
        "Windows 7", "Windows Server 2008 R2", "Windows 7 or Windows Server 2008 R2", "Windows 8",
        "Windows Server 2012", "Windows 8.1", "Windows Server 2012 R2", "Windows 10",
        "Windows Server 2016 Technical Preview"};
    return names;
}

int TAppInfo::WindowsVersionIndex(const std::string& AName)
{
    const auto& names = WindowsVersionNames();
    // Matched case-insensitively.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], AName))
            return static_cast<int>(i);
    // An unlisted or empty name gives 0, the same as "Unknown".
    return 0;
}

int TAppInfo::GetMinWindowsVersion() const { return WindowsVersionIndex(DatiApp.WinMinVersion); }

std::string TAppInfo::PacchettoSetup() const
{
    std::string key = DatiApp.ProgramType;
    // ProgramType "Pro" with 64-bit and LngExt "ITA" gives "Pro_Win64_ITA". An empty type gives
    // "Win64_ITA" with no leading underscore.
    if (!key.empty())
        key += "_";
    return key + (DatiApp.Is64bit ? "Win64" : "Win32") + "_" + DatiApp.LngExt;
}

// ---- Folder and file names ----

std::string TAppInfo::SetupDir(const std::string& ACacheSetupDir) const
{
    // "C:/cache" with release 145 gives "C:/cache/~145/". WithSlash reduces a doubled final slash
    // on the cache folder to one.
    return WithSlash(ACacheSetupDir) + "~" + std::to_string(DatiApp.Id_RilascioOrvoStore) + "/";
}

std::string TAppInfo::SetupDirSvn(const std::string& ACacheSetupDir) const { return SetupDir(ACacheSetupDir) + ".svn/"; }

std::string TAppInfo::SetupDirUpdater(const std::string& ACacheSetupDir) const
{
    return SetupDir(ACacheSetupDir) + ".InstallInfo/";
}

std::string TAppInfo::InstallRoot() const
{
    // A common-path app gets a ".Common/" folder under the fixed root.
    return Platform::SysDrive() + "Orvo/" + (DatiApp.IsCommonPath ? ".Common/" : "");
}

std::string TAppInfo::InstallDir() const
{
    // A non-blank AppPath overrides the default location. One made only of spaces or control bytes
    // counts as unset.
    if (!IsBlank(AppPath))
        return WithSlash(AppPath);
    // Otherwise the folder is the descriptor's directory name under InstallRoot.
    return InstallRoot() + CheckedFileName(DatiApp.OnlyDirName(), "AppDirName") + "/";
}

std::string TAppInfo::InstallDirUpdater() const { return InstallDir() + ".InstallInfo/"; }

std::string TAppInfo::AppFilesInfoName(bool AIsSetup, const std::string& ACacheSetupDir) const
{
    // AIsSetup picks the setup cache's .InstallInfo folder, otherwise the install folder's. The
    // three info names differ only in file name.
    return (AIsSetup ? SetupDirUpdater(ACacheSetupDir) : InstallDirUpdater()) + "Files.info";
}

std::string TAppInfo::AppInstallInfoName(bool AIsSetup, const std::string& ACacheSetupDir) const
{
    return (AIsSetup ? SetupDirUpdater(ACacheSetupDir) : InstallDirUpdater()) + "Install.info";
}

std::string TAppInfo::AppUpdateInfoName(bool AIsSetup, const std::string& ACacheSetupDir) const
{
    return (AIsSetup ? SetupDirUpdater(ACacheSetupDir) : InstallDirUpdater()) + "Update.info";
}

std::string TAppInfo::AppExeName() const
{
    return InstallDir() + CheckedFileName(DatiApp.OnlyExeName() + ".exe", "AppExeName");
}

std::string TAppInfo::ShareAppExeName() const
{
    // Goes through the computer's share, as in "//PC1/Share/App.exe", only when the install folder
    // is shared and a network shortcut is wanted. Otherwise it gives the local executable path.
    if (DatiApp.ShareInstallDir && DatiApp.UseNetworkShortcut)
        return "//" + Platform::ComputerName() + "/" + ShareNetworkName() + "/" + DatiApp.OnlyExeName() + ".exe";
    return AppExeName();
}

std::string TAppInfo::RegkeyName() const
{
    // Common-path apps live under a "Common\" subkey.
    return DatiApp.IsCommonPath ? "Common\\" + DatiApp.AppDirName : DatiApp.AppDirName;
}

std::string TAppInfo::NameDataFile() const
{
    // Prog, Pro_Win64_ITA and 145 give "Prog_Pro_Win64_ITA_145.data".
    return CheckedFileName(DatiApp.ProgramName + "_" + PacchettoSetup() + "_" +
                               std::to_string(DatiApp.Id_RilascioOrvoStore) + ".data",
                           "NameDataFile");
}

std::string TAppInfo::BootDirDataFiles(bool ACreateBoot, bool AIsWebCDAvailable,
                                       const std::string& ACacheSetupDir) const
{
    // The setup cache holds the data files only when no boot medium is being made and the web CD
    // is available. Otherwise they come from BootPath.
    if (!ACreateBoot && AIsWebCDAvailable)
        return WithSlash(ACacheSetupDir) + "DataFiles/";
    return WithSlash(BootPath) + "DataFiles/";
}

std::string TAppInfo::BootFileData(bool ACreateBoot, bool AIsWebCDAvailable, const std::string& ACacheSetupDir) const
{
    return BootDirDataFiles(ACreateBoot, AIsWebCDAvailable, ACacheSetupDir) + NameDataFile();
}

// ---- Installed state ----

bool TAppInfo::AppIsEqualProductVers() const
{
    TAppInfo installed;
    // A missing Install.info in the install folder, or one with no AppInfo element, counts as a
    // different product.
    if (!installed.LoadFromFile(AppInstallInfoName(false)))
        return false;
    // Requires the same program (case-insensitive), the same package (type, architecture,
    // language) and the same development flag. The release number may differ.
    return SameText(installed.DatiApp.ProgramName, DatiApp.ProgramName) &&
           SameText(installed.PacchettoSetup(), PacchettoSetup()) &&
           installed.DatiApp.IsVersioneSviluppo == DatiApp.IsVersioneSviluppo;
}

bool TAppInfo::AppIsFirstInstall() const
{
    // All three info files must exist in the install folder.
    const bool allInfoFiles = FileExists(AppFilesInfoName(false)) && FileExists(AppInstallInfoName(false)) &&
                              FileExists(AppUpdateInfoName(false));
    // A first install unless the files exist and the installed product matches, so a different
    // product in the same folder also counts as a first install.
    return !(allInfoFiles && AppIsEqualProductVers());
}

bool TAppInfo::AppIsRepair() const
{
    TAppInfo installed;
    // A repair means an installed record with the same release id. The program name is not
    // compared here.
    return installed.LoadFromFile(AppInstallInfoName(false)) &&
           installed.DatiApp.Id_RilascioOrvoStore == DatiApp.Id_RilascioOrvoStore;
}

} // namespace OrvoStore
