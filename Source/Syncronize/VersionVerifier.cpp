/*
 * Reads an application's install record from HKLM in two steps: the application key names a
 * version, and that version's subkey holds the install folder and product version. Every lookup
 * reads the registry again and nothing is cached, so two calls can see different values if the
 * registry changes between them.
 */
#include "Syncronize/VersionVerifier.h"

#include "Platform/Registry.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace OrvoStore {
namespace {

const char* const kOrvoKey = "SOFTWARE\\Orvo\\";

std::string ReadHklm(const std::string& AKey, const std::string& AName)
{
    std::string value; // empty: a missing value is never given a default
    Platform::RegReadString(Platform::TRegRoot::HKLM, AKey, AName, 0, value);
    return value;
}

} // namespace

std::string TVersionVerifier::GetVersion(const std::string& AAppName) const
{
    return ReadHklm(kOrvoKey + AAppName, "VersioneRegistry");
}

std::string TVersionVerifier::VersionKey(const std::string& AAppName) const
{
    // GetVersion is read on each call, so GetInstallDir and GetProductVers each read the registry
    // twice.
    return kOrvoKey + AAppName + "\\" + GetVersion(AAppName);
}

std::string TVersionVerifier::GetInstallDir(const std::string& AAppName) const
{
    return ReadHklm(VersionKey(AAppName), "AppPath");
}

std::string TVersionVerifier::GetProductVers(const std::string& AAppName) const
{
    return ReadHklm(VersionKey(AAppName), "ProductVers");
}

bool TVersionVerifier::IsInstalled(const std::string& AAppName) const { return !GetInstallDir(AAppName).empty(); }

bool TVersionVerifier::IsUpdated(const std::string& AAppName, const std::string& AProductVers) const
{
    const std::int32_t installed = ReleaseNumber(GetProductVers(AAppName));
    const std::int32_t wanted = ReleaseNumber(AProductVers);
    // A 0 from either side makes the answer false, whether it came from an unreadable text or a
    // real release 0. For example, installed "(3.1200)" against wanted "(3.1234)" gives 1200 >=
    // 1234, which is false.
    return installed != 0 && wanted != 0 && installed >= wanted;
}

std::int32_t TVersionVerifier::ReleaseNumber(const std::string& AProductVers)
{
    if (AProductVers.empty())
        return 0;
    const std::size_t dot = AProductVers.rfind('.');
    std::string last = dot == std::string::npos ? AProductVers : AProductVers.substr(dot + 1);
    if (last.empty())
        return 0;
    // Drops the closing character, the ")" of the expected form, without checking it, so "7.88"
    // gives "8" and returns 8.
    last.pop_back();
    // An optional sign and decimal digits only, within 32 bits.
    std::size_t i = 0;
    if (i < last.size() && (last[i] == '+' || last[i] == '-'))
        ++i;
    // A lone sign is not a number: "+)" leaves "+", which returns 0 here.
    if (i == last.size())
        return 0;
    for (std::size_t k = i; k < last.size(); ++k)
        if (last[k] < '0' || last[k] > '9')
            return 0;
    errno = 0;
    const long long value = std::strtoll(last.c_str(), nullptr, 10);
    // The digit check above keeps strtoll from stopping early, so only the range needs checking.
    // For example, "9999999999" fits a long long but exceeds INT32_MAX, so it gives 0.
    if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return 0;
    return static_cast<std::int32_t>(value);
}

} // namespace OrvoStore
