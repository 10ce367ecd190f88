/*
 * Turns two pre-run checks into the text a job shows: an empty string means the check passed, any
 * other string is the translated refusal. The version check compares the detected system with the
 * descriptor's minimum, its service pack and 64-bit need; the in-use check looks at the program's
 * file name and two sibling module names.
 */
#include "Apps/AppChecks.h"

#include "Utils/ProcessUtils.h"

#include <filesystem>

namespace OrvoStore {

std::string WinMinVersionProblem(const TAppInfo& AAppInfo, int ADetected, int AServicePack, bool AIs64bitSystem)
{
    if (ADetected == 0)
        return {};
    const TDatiApp& d = AAppInfo.DatiApp;
    const int required = AAppInfo.GetMinWindowsVersion();
    bool ok = ADetected >= required;
    // The service pack matters only when the system is exactly at the minimum: with required 5,
    // detected 6 and pack 0 the check still passes.
    if (ADetected == required && d.SPKMinVersion > 0)
        ok = AServicePack >= d.SPKMinVersion;
    if (ok && d.Is64bit)
        ok = AIs64bitSystem;
    if (ok)
        return {};
    // The shown minimum joins up to three parts, such as the version name, " Service Pack 2" and "
    // - 64 bit"; the dash is added only when both the pack and the 64-bit part appear.
    const std::string t1 = required != 0 ? d.WinMinVersion : std::string();
    const std::string t2 = d.SPKMinVersion > 0 ? " Service Pack " + std::to_string(d.SPKMinVersion) : std::string();
    std::string t3 = d.Is64bit ? std::string(" 64 bit") : std::string();
    if (!t2.empty() && !t3.empty())
        t3 = " -" + t3;
    return Tr("AppChecks", "Impossibile installare l'applicazione, versione del sistema operativo non supportata!") +
           "\r\n\r\n" + FormatText(Tr("AppChecks", "Versione minima richiesta: %s."), {t1 + t2 + t3});
}

std::string ApplicationInUseProblem(const TAppInfo& AAppInfo)
{
    const std::filesystem::path program = std::filesystem::path(AAppInfo.AppExeName()).filename();
    const std::string base = program.string();
    if (base.empty())
        return {};
    if (IsProcessRunning(base))
        return Tr("AppChecks", TextModulesInUse);
    std::filesystem::path other = program;
    if (IsModuleFileNameInUse(other.replace_extension(".ocx").string()))
        return Tr("AppChecks", TextModulesInUse);
    other = program;
    if (IsModuleFileNameInUse(other.replace_extension(".dll").string()))
        return Tr("AppChecks", TextModulesInUse);
    return {};
}

} // namespace OrvoStore
