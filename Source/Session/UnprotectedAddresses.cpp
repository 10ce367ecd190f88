/*
 * Lists the run's plain-http addresses: the download base, the master's repository and each
 * dependency's. Each appears once, in credential-masked form, and LogUnprotectedAddresses writes
 * one error line per address.
 */
#include "Session/UnprotectedAddresses.h"

#include "Base/TextUtils.h"
#include "Descriptor/DownloadSettings.h"
#include "Session/SetupLog.h"
#include "Utils/SecretMask.h"

#include <algorithm>

namespace OrvoStore {

namespace {

bool IsPlainHttp(const std::string& AUrl)
{
    return TextLowerCase(Trim(AUrl)).rfind("http://", 0) == 0;
}

} // namespace

std::vector<std::string> UnprotectedAddresses(const TJobContext& AContext)
{
    std::vector<std::string> urls = {TDownloadSettings::Load().Base, AContext.MasterApp.SvnURL};
    for (const TDatiApp& dependency : AContext.MasterDips)
        urls.push_back(dependency.SvnURL);
    std::vector<std::string> plain;
    for (const std::string& url : urls) {
        const std::string shown = MaskUrlCredentials(Trim(url));
        // Duplicates are judged on the masked text, so two addresses that differ only in their
        // user information appear once.
        if (IsPlainHttp(url) && std::find(plain.begin(), plain.end(), shown) == plain.end())
            plain.push_back(shown);
    }
    return plain;
}

void LogUnprotectedAddresses(const TJobContext& AContext)
{
    for (const std::string& url : UnprotectedAddresses(AContext))
        WriteLogError(AContext.MasterApp.AppName(), "Connessione non protetta (http): " + url, 0);
}

} // namespace OrvoStore
