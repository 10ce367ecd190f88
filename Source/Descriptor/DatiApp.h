#pragma once
// One application's setup descriptor: names, version and release, the repository that holds its
// files, the install options and its place among the dependencies. A plain value record: copy
// it with Assign (or the copy constructor), never share it. The credentials are held in clear;
// they are scrambled only in the documents and files that carry them.
#include <cstdint>
#include <string>

namespace OrvoStore {

inline constexpr const char* EmptyGuidText = "00000000-0000-0000-0000-000000000000";

struct TDatiApp {
    std::string IDLicenza = EmptyGuidText;
    std::int64_t Id_RilascioOrvoStore = 0;
    std::string DataRilascio;
    std::string ProgramName;
    std::string ProgramType;
    std::string FileName;
    std::string VersioneStr;
    double Versione = 0;
    std::string VersioneSviluppo;
    std::string Build;
    std::string LngExt;
    std::string LngStr;
    std::string SvnURL;
    std::int32_t SvnRev = -2;
    std::string SvnUser;
    std::string SvnPwd;
    std::string UrlLicenza;
    bool Is64bit = false;
    std::string WinMinVersion;
    std::int32_t SPKMinVersion = 0;
    std::int32_t DirSizeMByte = 0;
    bool IsVersioneSviluppo = true;
    bool IsDistribuzione = false;
    std::int64_t IdBeta = 0;
    bool IsCommonPath = false;
    std::string AppModuli;
    std::string AppDisplayName;
    std::string AppExeName;
    std::string AppDirName;
    bool IsTest = false;
    bool CreateControlPanelUninstall = true;
    bool CreateStartShortcut = true;
    bool CreateDesktopShortcut = false;
    bool ShareInstallDir = false;
    bool UseNetworkShortcut = false;
    std::string ModelloSetup;
    std::string IdProvider = EmptyGuidText;
    bool ShutdownSO = false;
    std::string Nome;
    std::string logoProvider;
    std::string infoProvider;
    std::int32_t Ordine = 0;
    bool IsOpzionale = false;
    bool IsObbligatorio = false;

    // Every field to its default.
    void Create() { *this = TDatiApp(); }
    // Every text empty, every number 0, every flag false (not the defaults of Create).
    void Clear();
    void Assign(const TDatiApp& ASource) { *this = ASource; }

    bool operator==(const TDatiApp&) const = default;

    // AppExeName (or AppDirName) when it is not blank, else ProgramName.
    std::string OnlyExeName() const;
    std::string OnlyDirName() const;
    // The display name: AppDisplayName with its placeholders filled in, or the default pattern
    // "$AppProgramName$$AppModuli$ $ProgramType$" when it is blank.
    std::string AppName() const;
};

} // namespace OrvoStore
