/*
 * Lists every member of TDatiApp once, each with its element name, a second name and a member
 * pointer. DatiAppFields exposes this table in its own order, which is not the struct's:
 * IsCommonPath comes before DirSizeMByte. A member without an entry here is absent from anything
 * that walks DatiAppFields.
 */
#include "Descriptor/DatiAppFields.h"

namespace OrvoStore {
namespace {

// Most second names drop an App prefix (AppProgramName becomes ProgramName), and the Svn fields
// drop theirs (SvnURL becomes URL). The second name is null only for IsTest, logoProvider and
// infoProvider. The first flag is set only for SvnURL, SvnUser and SvnPwd, the address and
// credentials the AppInfo form scrambles. The second flag is set only for Ordine, IsOpzionale and
// IsObbligatorio.
const TDatiAppField kFields[] = {
    {"Id_Licenza", "IDLicenza", &TDatiApp::IDLicenza},
    {"Id_RilascioOrvoStore", "Id_RilascioOrvoStore", &TDatiApp::Id_RilascioOrvoStore},
    {"DataRilascio", "DataRilascio", &TDatiApp::DataRilascio},
    {"AppProgramName", "ProgramName", &TDatiApp::ProgramName},
    {"AppProgramType", "ProgramType", &TDatiApp::ProgramType},
    {"FileName", "FileName", &TDatiApp::FileName},
    {"AppVersioneStr", "VersioneStr", &TDatiApp::VersioneStr},
    {"AppVersione", "Versione", &TDatiApp::Versione},
    {"AppVersioneSviluppo", "VersioneSviluppo", &TDatiApp::VersioneSviluppo},
    {"AppBuild", "Build", &TDatiApp::Build},
    {"AppLngExt", "LngExt", &TDatiApp::LngExt},
    {"AppLngStr", "LngStr", &TDatiApp::LngStr},
    {"SvnURL", "URL", &TDatiApp::SvnURL, true},
    {"SvnRev", "Rev", &TDatiApp::SvnRev},
    {"SvnUser", "User", &TDatiApp::SvnUser, true},
    {"SvnPwd", "Pwd", &TDatiApp::SvnPwd, true},
    {"URLLicenza", "UrlLicenza", &TDatiApp::UrlLicenza},
    {"Is64bit", "Is64bit", &TDatiApp::Is64bit},
    {"WinMinVersion", "WinMinVersion", &TDatiApp::WinMinVersion},
    {"SPKMinVersion", "SPKMinVersion", &TDatiApp::SPKMinVersion},
    {"IsCommonPath", "IsCommonPath", &TDatiApp::IsCommonPath},
    {"DirSizeMByte", "DirSizeMByte", &TDatiApp::DirSizeMByte},
    {"IsVersioneSviluppo", "IsVersioneSviluppo", &TDatiApp::IsVersioneSviluppo},
    {"IsDistribuzione", "IsDistribuzione", &TDatiApp::IsDistribuzione},
    {"IdBeta", "IdBeta", &TDatiApp::IdBeta},
    {"AppModuli", "AppModuli", &TDatiApp::AppModuli},
    {"AppDisplayName", "AppDisplayName", &TDatiApp::AppDisplayName},
    {"AppExeName", "AppExeName", &TDatiApp::AppExeName},
    {"AppDirName", "AppDirName", &TDatiApp::AppDirName},
    {"IsTest", nullptr, &TDatiApp::IsTest},
    {"CreateControlPanelUninstall", "CreateControlPanelUninstall", &TDatiApp::CreateControlPanelUninstall},
    {"CreateStartShortcut", "CreateStartShortcut", &TDatiApp::CreateStartShortcut},
    {"CreateDesktopShortcut", "CreateDesktopShortcut", &TDatiApp::CreateDesktopShortcut},
    {"ShareInstallDir", "ShareInstallDir", &TDatiApp::ShareInstallDir},
    {"UseNetworkShortcut", "UseNetworkShortcut", &TDatiApp::UseNetworkShortcut},
    {"ModelloSetup", "ModelloSetup", &TDatiApp::ModelloSetup},
    {"IdProvider", "IdProvider", &TDatiApp::IdProvider},
    {"ShutdownSO", "ShutdownSO", &TDatiApp::ShutdownSO},
    {"Nome", "Nome", &TDatiApp::Nome},
    {"logoProvider", nullptr, &TDatiApp::logoProvider},
    {"infoProvider", nullptr, &TDatiApp::infoProvider},
    {"Ordine", "Ordine", &TDatiApp::Ordine, false, true},
    {"IsOpzionale", "IsOpzionale", &TDatiApp::IsOpzionale, false, true},
    {"IsObbligatorio", "IsObbligatorio", &TDatiApp::IsObbligatorio, false, true},
};

} // namespace

// No copy is made: the span points at the static array and stays valid for the whole run.
std::span<const TDatiAppField> DatiAppFields() { return kFields; }

} // namespace OrvoStore
