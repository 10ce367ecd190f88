#pragma once
// The installation information of one application: its descriptor plus a few local values, the
// names of its folders and files, the texts derived from it (display names, version texts,
// registry names) and its one-element XML form ("Install.info" and the other info files).
// A plain value record (copy it, never share it); its functions touch only the files they name.
#include "Descriptor/DatiApp.h"
#include "Utils/XmlText.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoStore {

struct TAppInfo {
    TDatiApp DatiApp;
    std::string DllDirSvn;   // not stored
    std::string DllVerSvn;   // stored as "DllVersione"
    std::string BootPath;    // not stored
    bool IsMaster = false;   // not stored
    std::string AppPath;     // install folder chosen by the user; empty = the default
    std::string OldPath;     // previous install folder

    void Create() { *this = TAppInfo(); }
    void Assign(const TAppInfo& ASource) { *this = ASource; }

    // ---- XML form ----
    // Appends "<AppInfo " + the attributes + "/>"; the repository address and credentials go
    // through ScrambleText.
    void SaveXml(std::string& AXml) const;
    // Reads the first "AppInfo" element of the whole text; false when there is none. Malformed
    // markup raises EXmlFormatError, unconvertible values EConvertError.
    bool LoadXml(const std::string& AXml);
    void LoadElementXml(const std::string& AXml, const TXmlElement& AElement);
    // False when the file does not exist; errors of reading propagate.
    bool LoadFromFile(const std::string& AFileName);
    // Writes the file whole (owner-only: it holds scrambled secrets); false when its folder
    // does not exist.
    bool SaveToFile(const std::string& AFileName) const;

    // ---- Derived texts ----
    // Build + "." + release.
    std::string VersioneRilascio() const;
    std::int64_t BuildRilascio() const { return DatiApp.Id_RilascioOrvoStore; }
    // Versione with two decimals in the user's number format.
    std::string AC_Versione() const;
    std::string ProductVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo, bool AIsInfox86) const;
    std::string AppNameVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const;
    std::string AppLinkName() const;
    std::string CompanyAppNameVers() const;
    std::string RegProductVers() const;
    std::string RegkeyUninstallName() const;
    // "64 bit" or "32 bit".
    static std::string BitnessText(bool AIs64bit) { return AIs64bit ? "64 bit" : "32 bit"; }
    // Position of WinMinVersion in WindowsVersionNames (ignoring case), 0 when not found.
    int GetMinWindowsVersion() const;
    static const std::vector<std::string>& WindowsVersionNames();
    static int WindowsVersionIndex(const std::string& AName);
    bool ExistsShortcut() const { return DatiApp.CreateStartShortcut || DatiApp.CreateDesktopShortcut; }
    // Family key: ProgramType + "_" (when not empty) + "Win64"/"Win32" + "_" + LngExt.
    std::string PacchettoSetup() const;

    // ---- Folder and file names (folders end with exactly one "/") ----
    // The cache working copy: the cache folder of this setup + "~" + release + "/".
    std::string SetupDir(const std::string& ACacheSetupDir) const;
    std::string SetupDirSvn(const std::string& ACacheSetupDir) const;
    std::string SetupDirUpdater(const std::string& ACacheSetupDir) const;
    // SysDrive() + "Orvo/" (+ ".Common/" for a shared component).
    std::string InstallRoot() const;
    // AppPath when not blank, else the install base + (AppDirName or program name) + "/".
    std::string InstallDir() const;
    std::string InstallDirUpdater() const;
    // With AIsSetup the cache installation information (ACacheSetupDir needed), else the
    // installed one; + "Files.info", "Install.info" or "Update.info".
    std::string AppFilesInfoName(bool AIsSetup, const std::string& ACacheSetupDir = {}) const;
    std::string AppInstallInfoName(bool AIsSetup, const std::string& ACacheSetupDir = {}) const;
    std::string AppUpdateInfoName(bool AIsSetup, const std::string& ACacheSetupDir = {}) const;
    // Install folder + (AppExeName or program name) + ".exe".
    std::string AppExeName() const;
    std::string ShareNetworkName() const { return DatiApp.OnlyDirName(); }
    // The program file, or "//" + computer + "/" + share + "/" + program file name when the
    // folder is shared and shortcuts go through the share.
    std::string ShareAppExeName() const;
    // AppDirName ("Common\" + AppDirName for a shared component); a registry subkey.
    std::string RegkeyName() const;
    // ProgramName + "_" + family key + "_" + release + ".data".
    std::string NameDataFile() const;
    // BootPath + "DataFiles/"; the cache folder of this setup + "DataFiles/" when not creating
    // an offline package and the web data are available.
    std::string BootDirDataFiles(bool ACreateBoot, bool AIsWebCDAvailable, const std::string& ACacheSetupDir) const;
    std::string BootFileData(bool ACreateBoot, bool AIsWebCDAvailable, const std::string& ACacheSetupDir) const;

    // ---- Installed state (tests of the start-up) ----
    // The installed "Install.info" can be read and names the same application (program name and
    // family key ignoring case, same development flag).
    bool AppIsEqualProductVers() const;
    // False only when Files.info, Install.info and Update.info are installed and
    // AppIsEqualProductVers holds.
    bool AppIsFirstInstall() const;
    // The installed "Install.info" can be read and holds this release.
    bool AppIsRepair() const;
};

} // namespace OrvoStore
