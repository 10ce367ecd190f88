/*
 * Writes and removes the registry values of an installed application through the Orvo registry
 * helpers. Each application has one key, and below it a version key made of the key name, a
 * backslash and the version. Writing leaves out the install base when the application sits in a
 * common path. Deleting first checks that the stored product version matches.
 */
#include "Syncronize/AppRegistry.h"

#include "Platform/Registry.h"
#include "Session/OrvoRegistry.h"
#include "Base/TextUtils.h"

namespace OrvoStore {
namespace {

// For example, a key name "Calc" and version "30200" give "Calc\30200".
std::string VersionKey(const TAppInfo& AAppInfo) { return AAppInfo.RegkeyName() + "\\" + AAppInfo.AC_Versione(); }

} // namespace

void WriteAppRegistry(const TAppInfo& AAppInfo)
{
    const std::string root = ExcludeTrailingPathDelimiter(AAppInfo.InstallRoot());
    const bool common = AAppInfo.DatiApp.IsCommonPath;
    // The install base is written both at the top level and in the version key, and only for
    // installs outside a common path.
    if (!common)
        WriteOrvoString("", "DirProgOrvo", root);
    WriteOrvoString(AAppInfo.RegkeyName(), "VersioneRegistry", AAppInfo.AC_Versione());
    const std::string key = VersionKey(AAppInfo);
    WriteOrvoString(key, "AppPath", ExcludeTrailingPathDelimiter(AAppInfo.InstallDir()));
    if (!common)
        WriteOrvoString(key, "DirProgOrvo", root);
    WriteOrvoString(key, "Language", AAppInfo.DatiApp.LngExt);
    WriteOrvoString(key, "ProductVers", AAppInfo.RegProductVers());
}

bool DeleteAppRegistry(const TAppInfo& AAppInfo)
{
    const std::string key = VersionKey(AAppInfo);
    // A mismatch leaves both keys in place and answers false.
    if (ReadOrvoString(key, "ProductVers") != AAppInfo.RegProductVers())
        return false;
    // DeleteOrvoKey refuses an empty or "Common" key, so a blank directory name never
    // removes the maker's whole key.
    const bool version = DeleteOrvoKey(key);
    // Both deletions run before their results are combined, so the application key is tried even
    // when the version key could not be deleted.
    const bool app = DeleteOrvoKey(AAppInfo.RegkeyName());
    return version && app;
}

void WriteHtmlHelpZone()
{
    Platform::RegWriteInteger(Platform::TRegRoot::HKLM, HtmlHelpZoneKey, HtmlHelpZoneValue, 1);
}

} // namespace OrvoStore
