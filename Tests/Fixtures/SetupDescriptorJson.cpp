/*
 * Builds the JSON document a setup program carries, in the shape the setup service answers
 * GetInfoSetup, and writes it into a copy of the built setup program. DescriptorAppJson fills one
 * application record from TDescriptorApp, with fixed values for the fields tests do not vary.
 * SetupDescriptorJson nests the master's record under InfoSetup and one record per dependency
 * under DipendenzeInterne, and PackSetupProgram serializes the result and hands it to
 * TAcInfoLicenza to save beside the program.
 */
#include "Fixtures/SetupDescriptorJson.h"

#include "Descriptor/AcResourceStream.h"
#include "Descriptor/CredentialCipher.h"

#include <filesystem>

namespace OrvoTest {

nlohmann::json DescriptorAppJson(const TDescriptorApp& AApp, bool AMaster)
{
    // Flags are the strings "1" or "0", not JSON booleans, and the user name and password pass
    // through ScrambleCredential, so the record matches what the service sends.
    nlohmann::json j = {
        {"Id_Licenza", AApp.SetupId},
        {"Id_RilascioOrvoStore", AApp.Release},
        {"AppProgramName", AApp.Name},
        {"AppProgramType", AMaster ? "PRO" : ""},
        {"AppVersioneStr", AApp.VersionText},
        {"AppVersione", AApp.Version},
        {"AppBuild", AApp.Build},
        {"AppLngExt", AApp.LanguageExt},
        {"AppLngStr", "Italiano"},
        {"SvnURL", AApp.SvnUrl},
        {"SvnRev", AApp.Revision},
        {"SvnUser", OrvoStore::ScrambleCredential(AApp.User)},
        {"SvnPwd", OrvoStore::ScrambleCredential(AApp.Password)},
        {"Is64bit", "1"},
        {"DirSizeMByte", 1},
        {"AppExeName", AApp.Name},
        {"AppDirName", AApp.Name},
        {"CreateControlPanelUninstall", AApp.ControlPanelUninstall ? "1" : "0"},
        {"CreateStartShortcut", AApp.StartShortcut ? "1" : "0"},
        {"CreateDesktopShortcut", AApp.DesktopShortcut ? "1" : "0"},
        {"IsVersioneSviluppo", "0"},
        {"IdProvider", "B1C2D3E4-F5A6-4711-8899-AABBCCDDEEFF"},
        {"Nome", AApp.Name + "_IT"},
        {"ShutdownSO", "0"},
    };
    // Only the master record gets the whole-setup fields; dependency records never carry them, and
    // the master's external dependency list is always empty.
    if (AMaster) {
        j["DataRilascio"] = "12/12/2026";
        j["FileName"] = AApp.FileName.empty() ? AApp.Name + "_Setup.exe" : AApp.FileName;
        j["URLLicenza"] = "https://www.orvo.example/licenza.html";
        j["WinMinVersion"] = "Windows 7";
        j["SPKMinVersion"] = 0;
        j["IsDistribuzione"] = "1";
        j["NomeFamiglia"] = AApp.Name;
        j["DipendenzeEsterne"] = nlohmann::json::array();
    }
    return j;
}

nlohmann::json SetupDescriptorJson(const TDescriptorApp& AMaster, const std::vector<TDescriptorApp>& ADependencies)
{
    nlohmann::json doc;
    doc["Response"]["GetInfoSetup"]["InfoSetup"] = DescriptorAppJson(AMaster, true);
    // Dependencies keep their input order; an empty list gives an empty array, not a missing key.
    auto dependencies = nlohmann::json::array();
    for (const auto& app : ADependencies)
        dependencies.push_back(DescriptorAppJson(app, false));
    doc["Response"]["GetInfoSetup"]["DipendenzeInterne"] = dependencies;
    doc["Result"] = true;
    doc["Msg"] = nullptr;
    return doc;
}

std::string PackSetupProgram(const nlohmann::json& ADescriptor, const std::string& AFolder, const std::string& AName)
{
    std::filesystem::create_directories(AFolder);
    const std::string path = (std::filesystem::path(AFolder) / AName).string();
    OrvoStore::TAcInfoLicenza holder;
    // The descriptor is serialized with an indent of 2 spaces before being packed.
    holder.FDataJson = ADescriptor.dump(2);
    holder.SaveResFileCopy(ORVOSTORE_SETUP_EXE, path);
    return path;
}

} // namespace OrvoTest
