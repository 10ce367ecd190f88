#pragma once
// The checks an application job makes before a run: the minimum system version of its
// descriptor and whether the application is in use. Each answers the text to show (empty when
// the check passes); the job shows it. Any thread (the job calls them on the main thread).
#include "Base/UiText.h"
#include "Descriptor/AppInfo.h"

#include <string>

namespace OrvoStore {

// The texts are answered translated (context "AppChecks").
inline constexpr const char* TextModulesInUse = TrNoop("AppChecks",
    "Impossibile proseguire con l'operazione richiesta, alcuni moduli dell'applicazione sono in uso!!!\r\n\r\n"
    "Chiudere tutte le applicazioni aperte e riprovare.");

// ADetected: the system's index in TAppInfo::WindowsVersionNames (0 unknown: always passes),
// AServicePack its service-pack number, AIs64bitSystem whether the system is 64-bit.
std::string WinMinVersionProblem(const TAppInfo& AAppInfo, int ADetected, int AServicePack, bool AIs64bitSystem);

// The program file's name, then that name with ".ocx", then with ".dll": the first one found
// running (as a process image) or mapped by another process makes the application in use.
// Answers TextModulesInUse then, else empty.
std::string ApplicationInUseProblem(const TAppInfo& AAppInfo);

} // namespace OrvoStore
