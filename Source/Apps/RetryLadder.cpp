#include "Apps/RetryLadder.h"

#include "Transfer/SvnErrorCodes.h"
#include "Apps/SvnErrorText.h"
#include "Transfer/SvnConfigFile.h"
#include "Utils/FileTree.h"
#include "Base/TextUtils.h"

#include <algorithm>
#include <filesystem>

namespace OrvoStore {
namespace {

const char* const ServersSection = "global";

bool FileExists(const std::string& AFile)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(AFile, ec);
}

// Writes one value when the file exists; false when it does not or writing failed (reported).
bool WriteServersValue(IRetryLadderHost& AHost, const std::string& AKey, const std::string& AValue)
{
    const std::string servers = AHost.ServersFile();
    if (!FileExists(servers))
        return false;
    try {
        WriteSvnConfigValue(servers, ServersSection, AKey, AValue);
        return true;
    } catch (const std::exception& e) {
        AHost.ReportError(e);
        return false;
    }
}

// Every "http:" (any case) as "https:".
std::string ToHttps(const std::string& AUrl)
{
    std::string out;
    std::size_t i = 0;
    while (i < AUrl.size()) {
        if (i + 5 <= AUrl.size() && TextLowerCase(AUrl.substr(i, 5)) == "http:") {
            out += "https:";
            i += 5;
        } else {
            out += AUrl[i++];
        }
    }
    return out;
}

} // namespace

bool IsProxyRetryCode(int ACodError)
{
    // Windows socket and resolver numbers, then their Linux equivalents (EADDRNOTAVAIL,
    // ENETUNREACH, ECONNREFUSED, EAI_NODATA).
    static const int codes[] = {SvnCode::RaDavConnTimeout,       SvnCode::AuthnFailed,
                                SvnCode::WinAddressNotAvailable, SvnCode::WinNetworkUnreachable,
                                SvnCode::WinConnectionRefused,   SvnCode::WinNoData,
                                SvnCode::AddressNotAvailable,    SvnCode::NetworkUnreachable,
                                SvnCode::ConnectionRefused,      SvnCode::ResolverNoData};
    return std::find(std::begin(codes), std::end(codes), ACodError) != std::end(codes);
}

bool IsBeyondTheLadder(int ACodError)
{
    // Authorization failed; path not a folder, no such revision, path not found, illegal
    // repository address, path not found over http; a full disk or quota (Linux and Windows).
    static const int codes[] = {SvnCode::RaNotAuthorized,  SvnCode::FsPathSyntax, SvnCode::FsNoSuchRevision,
                                SvnCode::FsNotFound,       SvnCode::RaIllegalUrl, SvnCode::RaDavPathNotFound,
                                SvnCode::DiskFull,         SvnCode::QuotaExceeded, SvnCode::WinDiskFull};
    return std::find(std::begin(codes), std::end(codes), ACodError) != std::end(codes);
}

namespace {

void ShowCodeText(IRetryLadderHost& AHost, int ACode)
{
    const std::string text = SvnErrorText(ACode);
    if (!text.empty())
        AHost.ShowError("[" + std::to_string(ACode) + "] " + text);
}

} // namespace

bool AskRetryLadder(TRetryLadderState& AState, int ACodError, bool AIsSvnError, IRetryLadderHost& AHost)
{
    if (!AIsSvnError)
        return false;
    TRetryType& ARetryLast = AState.Last;
    if (ARetryLast == TRetryType::rtNone) {
        if (IsBeyondTheLadder(ACodError)) {
            ShowCodeText(AHost, ACodError);
            return false;
        }
        AState.FirstCode = ACodError;
        AState.UrlBeforeHttps.clear();
    }
    const std::string code = std::to_string(ACodError);
    for (;;) {
        switch (ARetryLast) {
        case TRetryType::rtNone: {
            bool applied = false;
            if (ACodError == SvnCode::SerfBadResponse)
                applied = WriteServersValue(AHost, "http-compression", "no");
            else if (ACodError == SvnCode::RaDavRequestFailed || ACodError == SvnCode::RaDavConnTimeout)
                applied = WriteServersValue(AHost, "http-timeout", "60");
            ARetryLast = TRetryType::rtHttpCodError;
            if (applied) {
                AHost.LogRetry("rtHttpCodError:" + code + " " + AHost.LadderNameVers());
                return true;
            }
            break;
        }
        case TRetryType::rtHttpCodError: {
            const bool applied = AHost.ExistProxy() && IsProxyRetryCode(ACodError) && AHost.AskProxy(ACodError);
            ARetryLast = TRetryType::rtHttpProxyError;
            if (applied) {
                AHost.LogRetry("rtHttpProxyError:" + code + " " + AHost.LadderNameVers());
                return true;
            }
            break;
        }
        case TRetryType::rtHttpProxyError: {
            if (!FileExists(AHost.ServersFile()))
                return false; // the ladder waits here until the file exists
            const bool applied = WriteServersValue(AHost, "http-chunked-requests", "no");
            ARetryLast = TRetryType::rtHttpNoChunkedRequests;
            if (applied) {
                AHost.LogRetry("rtHttpNoChunkedRequests " + AHost.LadderNameVers());
                return true;
            }
            break;
        }
        case TRetryType::rtHttpNoChunkedRequests:
            if (AHost.PlainHttpAnsweredOnItsPort()) {
                ARetryLast = TRetryType::rtHttps;
                break;
            }
            AState.UrlBeforeHttps = AHost.SvnURL();
            AHost.SetSvnURL(ToHttps(AState.UrlBeforeHttps));
            ARetryLast = TRetryType::rtHttps;
            AHost.LogRetry("rtHttps " + AHost.LadderNameVers());
            return true;
        case TRetryType::rtHttps: {
            if (!AState.UrlBeforeHttps.empty() && AState.UrlBeforeHttps != AHost.SvnURL())
                AHost.SetSvnURL(AState.UrlBeforeHttps);
            const std::string dir = AHost.SvnConfigDir();
            std::error_code ec;
            const bool exists = std::filesystem::exists(std::filesystem::symlink_status(dir, ec));
            ARetryLast = TRetryType::rtHttpsDefault;
            if (exists) {
                DeleteFolderTree(dir);
                AHost.LogRetry("rtHttpsDefault " + AHost.LadderNameVers());
                return true;
            }
            break;
        }
        case TRetryType::rtHttpsDefault:
            ShowCodeText(AHost, AState.FirstCode ? AState.FirstCode : ACodError);
            ARetryLast = TRetryType::rtNone;
            AState.FirstCode = 0;
            return false;
        }
    }
}

} // namespace OrvoStore
