#pragma once
// The descriptor a setup program carries, as the setup service answers GetInfoSetup: one master
// application and its dependencies, every field a setup reads, credentials scrambled as the
// service sends them. Tests describe each application by the fields they vary and pack the
// document into a copy of the built setup program. Used from the test's main thread.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoTest {

struct TDescriptorApp {
    std::string SetupId;     // Id_Licenza, the same for every application of one setup
    std::int64_t Release = 0;
    std::string Name;        // program name, executable and folder
    std::string SvnUrl;
    int Revision = 0;
    std::string User;        // in clear; scrambled in the document
    std::string Password;
    std::string VersionText = "3.00";
    double Version = 3.0;
    std::string Build = "3.0.1";
    std::string LanguageExt = "IT"; // AppLngExt; the language name stays "Italiano"
    bool ControlPanelUninstall = false;
    bool StartShortcut = false;
    bool DesktopShortcut = false;
    std::string FileName;    // the master's setup file name; empty: Name + "_Setup.exe"
};

// One application's record; the master also carries the fields of the whole setup.
nlohmann::json DescriptorAppJson(const TDescriptorApp& AApp, bool AMaster);

// The whole answer: {"Response": {"GetInfoSetup": {"InfoSetup", "DipendenzeInterne"}},
// "Result": true, "Msg": null}.
nlohmann::json SetupDescriptorJson(const TDescriptorApp& AMaster, const std::vector<TDescriptorApp>& ADependencies);

// Writes <AFolder>/<AName>, a copy of the built setup program carrying ADescriptor (the folder
// is created); answers its path.
std::string PackSetupProgram(const nlohmann::json& ADescriptor, const std::string& AFolder, const std::string& AName);

} // namespace OrvoTest
