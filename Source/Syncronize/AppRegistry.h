#pragma once
// The registry values an installed application leaves under HKLM "SOFTWARE\Orvo\": the install
// base, the version key name, and in the version key its folder, language and product version.
// Any thread (each write is one store transaction).
#include "Descriptor/AppInfo.h"

namespace OrvoStore {

// The HTML-help zone key and value set for applications installed in a shared folder.
inline constexpr const char* HtmlHelpZoneKey = "SOFTWARE\\Microsoft\\HTMLHelp\\1.x\\ItssRestrictions";
inline constexpr const char* HtmlHelpZoneValue = "MaxAllowedZone";

// Writes the values; failures are not reported (the install goes on without them).
void WriteAppRegistry(const TAppInfo& AAppInfo);
// Deletes the version key and then the application key when the stored "ProductVers" equals
// AAppInfo's: another release that registered itself meanwhile is left alone. True when deleted.
bool DeleteAppRegistry(const TAppInfo& AAppInfo);
// "MaxAllowedZone" = 1.
void WriteHtmlHelpZone();

} // namespace OrvoStore
