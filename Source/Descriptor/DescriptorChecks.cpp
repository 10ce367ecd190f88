#include "Descriptor/DescriptorChecks.h"

#include "Base/Exceptions.h"
#include "Utils/SafeFileName.h"
#include "Base/TextUtils.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <map>
#include <string>

namespace OrvoStore {
namespace {

// The value as it would appear in the document, so that control characters and quotes show.
std::string Shown(const std::string& AValue)
{
    return nlohmann::json(AValue).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

[[noreturn]] void Refuse(const TDatiApp& ADatiApp, const char* AKey, const std::string& AValue,
                         const std::string& AReason)
{
    std::string app = ADatiApp.ProgramName.empty() || !FileNameProblem(ADatiApp.ProgramName).empty()
                          ? std::string()
                          : " of the application \"" + ADatiApp.ProgramName + "\"";
    throw EAcException(std::string("The value of \"") + AKey + "\"" + app + " cannot be used (" + Shown(AValue) +
                       "): " + AReason);
}

// A name that must be present, or one that may be blank (the program then falls back to another
// field) but must be a safe name when given.
enum class TNeed { Required, Optional };

struct TNameField {
    const char* Key;
    std::string TDatiApp::*Field;
    TNeed Need;
};

const TNameField kNameFields[] = {
    {"AppProgramName", &TDatiApp::ProgramName, TNeed::Required},
    {"AppDirName", &TDatiApp::AppDirName, TNeed::Optional},
    {"AppExeName", &TDatiApp::AppExeName, TNeed::Optional},
    {"Nome", &TDatiApp::Nome, TNeed::Optional},
    {"AppProgramType", &TDatiApp::ProgramType, TNeed::Optional},
    {"AppLngExt", &TDatiApp::LngExt, TNeed::Optional},
};

// Eight, four, four, four and twelve hexadecimal digits joined by "-", without braces.
bool IsGuidText(const std::string& AText)
{
    static const int groups[] = {8, 4, 4, 4, 12};
    std::size_t i = 0;
    for (int g = 0; g < 5; ++g) {
        if (g > 0 && (i >= AText.size() || AText[i++] != '-'))
            return false;
        for (int k = 0; k < groups[g]; ++k, ++i)
            if (i >= AText.size() || !std::isxdigit(static_cast<unsigned char>(AText[i])))
                return false;
    }
    return i == AText.size();
}

// The key under which two applications would share an install folder (and registry key, whose
// names compare without regard to letter case).
std::string InstallFolderKey(const TDatiApp& ADatiApp)
{
    return std::string(ADatiApp.IsCommonPath ? "common/" : "/") + TextUpperCase(ADatiApp.OnlyDirName());
}

} // namespace

void CheckDatiAppNames(const TDatiApp& ADatiApp)
{
    for (const TNameField& field : kNameFields) {
        const std::string& value = ADatiApp.*field.Field;
        if (field.Need == TNeed::Optional && Trim(value).empty())
            continue;
        if (const std::string problem = FileNameProblem(value); !problem.empty())
            Refuse(ADatiApp, field.Key, value, problem);
    }
}

void CheckDatiAppValues(const TDatiApp& ADatiApp)
{
    CheckDatiAppNames(ADatiApp);
    if (!IsGuidText(ADatiApp.IDLicenza))
        Refuse(ADatiApp, "Id_Licenza", ADatiApp.IDLicenza, "the setup identifier is not a GUID");
}

void CheckAppSetupListValues(const TAppSetupList& AList)
{
    for (std::size_t i = 0; i < AList.Count(); ++i) {
        const TAppSetup& setup = AList.Get(i);
        std::map<std::string, const TDatiApp*> folders;
        auto check = [&](const TDatiApp& ADatiApp) {
            CheckDatiAppValues(ADatiApp);
            auto [it, added] = folders.emplace(InstallFolderKey(ADatiApp), &ADatiApp);
            if (!added)
                Refuse(ADatiApp, "AppDirName", ADatiApp.OnlyDirName(),
                       "the install folder is already the one of \"" + it->second->ProgramName + "\"");
        };
        check(setup);
        if (setup.LsDip)
            for (const auto& dip : *setup.LsDip)
                check(*dip);
    }
}

} // namespace OrvoStore
