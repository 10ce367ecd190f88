/*
 * Builds the service settings from three sources in a fixed order: the environment first, then the
 * shared configuration file's service section, then a built-in default. An empty value at any
 * level counts as unset. The password alone is read from the file in scrambled form and has its
 * own built-in fallback. ApiRoot joins the base with the fixed API path.
 */
#include "Descriptor/ServiceSettings.h"

#include "Descriptor/ConfigProxyStore.h"
#include "Utils/IniFile.h"
#include "Utils/Scramble.h"

#include "Base/TextUtils.h"

#include <cstdlib>
#include <exception>
#include <fstream>

namespace OrvoStore {
namespace {

// Used only when neither the environment nor a readable file entry gives a password.
constexpr const char* kServiceDefaultPassword = "q2a7o2a0y5g4a5h2t4v6l4w7";

std::string Environment(const char* AName)
{
    // An unset variable and one set to "" both yield "", which pick treats as absent.
    const char* value = std::getenv(AName);
    return value ? std::string(value) : std::string();
}

} // namespace

TServiceSettings TServiceSettings::Load()
{
    const std::string configFile = SharedConfigFile();
    auto pick = [&](const char* AEnvName, const char* AKey, const std::string& ADefault) {
        std::string value = Environment(AEnvName);
        if (!value.empty())
            return value;
        if (ReadIniValue(configFile, kServiceConfigSection, AKey, value) && !value.empty())
            return value;
        return ADefault;
    };
    TServiceSettings settings;
    settings.Base = pick("ORVOSTORE_SERVICE_BASE", "Base", kServiceDefaultBase);
    settings.User = pick("ORVOSTORE_SERVICE_USER", "User", kServiceDefaultUser);
    settings.Password = Environment("ORVOSTORE_SERVICE_PASSWORD");
    std::string scrambled;
    // The file is read only when the environment gave nothing; an entry that will not unscramble
    // is cleared, so the fallback below applies.
    if (settings.Password.empty() && ReadIniValue(configFile, kServiceConfigSection, "Password", scrambled) &&
        !scrambled.empty()) {
        // Stored scrambled, like every secret in Config.ini; a value that does not unscramble
        // is ignored.
        try {
            settings.Password = UnscrambleText(scrambled);
        } catch (const std::exception&) {
            settings.Password.clear();
        }
    }
    if (settings.Password.empty())
        settings.Password = kServiceDefaultPassword;
    settings.CaFile = pick("ORVOSTORE_SERVICE_CA_FILE", "CaFile", "");
    return settings;
}

std::string TServiceSettings::ApiRoot() const
{
    std::string base = Base;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + kServiceApiPath;
}

} // namespace OrvoStore
