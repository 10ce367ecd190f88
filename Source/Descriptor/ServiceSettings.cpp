#include "Descriptor/ServiceSettings.h"

#include "Platform/SystemPaths.h"
#include "Utils/Scramble.h"

#include <cstdlib>
#include <exception>
#include <fstream>

namespace OrvoStore {
namespace {

constexpr const char* KServiceDefaultPassword = "q2w7e4r1t8y5u3i6o9p0a2s4";

std::string Trim(const std::string& AText)
{
    const auto first = AText.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    const auto last = AText.find_last_not_of(" \t\r\n");
    return AText.substr(first, last - first + 1);
}

bool SameIgnoringAsciiCase(const std::string& A, const std::string& B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        char a = A[i], b = B[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// One value of an INI file; empty optional-like result (found=false) when missing or unreadable.
bool ReadIniValue(const std::string& AFileName, const std::string& ASection, const std::string& AKey,
                  std::string& AValue)
{
    std::ifstream in(AFileName, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    bool inSection = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (first && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        first = false;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[') {
            const auto close = line.find(']');
            inSection = close != std::string::npos && SameIgnoringAsciiCase(Trim(line.substr(1, close - 1)), ASection);
            continue;
        }
        const auto equals = line.find('=');
        if (inSection && equals != std::string::npos && SameIgnoringAsciiCase(Trim(line.substr(0, equals)), AKey)) {
            AValue = Trim(line.substr(equals + 1));
            return true;
        }
    }
    return false;
}

std::string Environment(const char* AName)
{
    const char* value = std::getenv(AName);
    return value ? std::string(value) : std::string();
}

} // namespace

TServiceSettings TServiceSettings::Load()
{
    const std::string configFile = Platform::SysDrive() + "Orvo/_ConfigStore/Config.ini";
    auto pick = [&](const char* AEnvName, const char* AKey, const std::string& ADefault) {
        std::string value = Environment(AEnvName);
        if (!value.empty())
            return value;
        if (ReadIniValue(configFile, KServiceConfigSection, AKey, value) && !value.empty())
            return value;
        return ADefault;
    };
    TServiceSettings settings;
    settings.Base = pick("ORVOSTORE_SERVICE_BASE", "Base", KServiceDefaultBase);
    settings.User = pick("ORVOSTORE_SERVICE_USER", "User", KServiceDefaultUser);
    settings.Password = Environment("ORVOSTORE_SERVICE_PASSWORD");
    std::string scrambled;
    if (settings.Password.empty() && ReadIniValue(configFile, KServiceConfigSection, "Password", scrambled) &&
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
        settings.Password = KServiceDefaultPassword;
    settings.CaFile = pick("ORVOSTORE_SERVICE_CA_FILE", "CaFile", "");
    return settings;
}

std::string TServiceSettings::ApiRoot() const
{
    std::string base = Base;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + KServiceApiPath;
}

} // namespace OrvoStore
