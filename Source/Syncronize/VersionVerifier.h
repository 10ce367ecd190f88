#pragma once
// What the install flow recorded in the registry about an installed application (all reads under
// HKLM "SOFTWARE\Orvo\" + the application's registry subkey; a missing key or value reads as the
// empty text): its version key, install folder and product version, and whether it is up to date.
// Stateless; any thread.
#include <cstdint>
#include <string>

namespace OrvoStore {

class TVersionVerifier {
public:
    // "VersioneRegistry" of the application key.
    std::string GetVersion(const std::string& AAppName) const;
    // "AppPath" of the version key (the application key itself when there is no version).
    std::string GetInstallDir(const std::string& AAppName) const;
    // "ProductVers" of the version key.
    std::string GetProductVers(const std::string& AAppName) const;
    // GetInstallDir is not empty.
    bool IsInstalled(const std::string& AAppName) const;
    // Both release numbers are not 0 and the installed one is at least the wanted one.
    bool IsUpdated(const std::string& AAppName, const std::string& AProductVers) const;

    // The release number of a product-version text ending in "(" + build + "." + release + ")":
    // the part after the last ".", without its last character, as a signed 32-bit decimal;
    // 0 for an empty text or a part that is not such a number. "12.00 - (3.1234)" gives 1234.
    static std::int32_t ReleaseNumber(const std::string& AProductVers);

private:
    std::string VersionKey(const std::string& AAppName) const;
};

} // namespace OrvoStore
