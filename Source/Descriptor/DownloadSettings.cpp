/*
 * Resolves the two download settings afresh on each call, through one lookup helper, and
 * normalises the base address.
 */
#include "Descriptor/DownloadSettings.h"

#include "Platform/SystemPaths.h"
#include "Utils/IniFile.h"
#include "Base/TextUtils.h"

#include <cstdlib>

namespace OrvoStore {

TDownloadSettings TDownloadSettings::Load()
{
    const std::string configFile = Platform::SysDrive() + "Orvo/_ConfigStore/Config.ini";
    // Values are trimmed, and a variable or key that is unset or only blank falls through to the
    // next source.
    auto pick = [&](const char* AEnvName, const char* AKey, const std::string& ADefault) {
        const char* env = std::getenv(AEnvName);
        if (env && !Trim(env).empty())
            return Trim(env);
        std::string value;
        if (ReadIniValue(configFile, kDownloadConfigSection, AKey, value) && !Trim(value).empty())
            return Trim(value);
        return ADefault;
    };
    TDownloadSettings settings;
    settings.Base = pick("ORVOSTORE_DOWNLOAD_BASE", "Base", kDownloadDefaultBase);
    while (!settings.Base.empty() && settings.Base.back() == '/')
        settings.Base.pop_back();
    settings.CaFile = pick("ORVOSTORE_DOWNLOAD_CA_FILE", "CaFile", "");
    return settings;
}

} // namespace OrvoStore
