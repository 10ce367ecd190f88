/*
 * Decides after a failed Subversion transfer whether to retry and what to change first, stepping
 * through a fixed ladder of remedies whose position is kept in TRetryLadderState between calls.
 * AskRetryLadder climbs from the rung after AState.Last. The rungs are HTTP settings in the
 * servers file, the proxy, chunked requests turned off, https, and then deleting the configuration
 * folder. A rung with nothing to do passes to the next one at once. A rung that changes something
 * logs it and returns true so the caller retries. The last rung shows the error text and resets
 * the state for a new climb.
 */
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

// Every value goes into this section of the servers file.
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
    // A missing servers file is not created; the rung then counts as having changed nothing.
    if (!FileExists(servers))
        return false;
    try {
        WriteSvnConfigValue(servers, ServersSection, AKey, AValue);
        return true;
    } catch (const std::exception& e) {
        // A write failure is reported and the rung passes on, so the climb is not broken by the
        // exception.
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
    // A linear search over the small fixed table.
    return std::find(std::begin(codes), std::end(codes), ACodError) != std::end(codes);
}

bool IsBeyondTheLadder(int ACodError)
{
    // Authorization failed; path not a folder, no such revision, path not found, illegal
    // repository address, path not found over http; a full disk or quota (Linux and Windows).
    static const int codes[] = {SvnCode::RaNotAuthorized,  SvnCode::FsPathSyntax, SvnCode::FsNoSuchRevision,
                                SvnCode::FsNotFound,       SvnCode::RaIllegalUrl, SvnCode::RaDavPathNotFound,
                                SvnCode::DiskFull,         SvnCode::QuotaExceeded, SvnCode::WinDiskFull};
    // Codes in this table are refused only at the start of a climb, when AState.Last is rtNone.
    return std::find(std::begin(codes), std::end(codes), ACodError) != std::end(codes);
}

namespace {

void ShowCodeText(IRetryLadderHost& AHost, int ACode)
{
    const std::string text = SvnErrorText(ACode);
    // Codes without a known text show nothing.
    if (!text.empty())
        AHost.ShowError("[" + std::to_string(ACode) + "] " + text);
}

// What one rung of the ladder did: changed something worth a retry, nothing (the next rung is
// tried at once), or the ladder ends here without a retry.
enum class TRungEnd { Retry, Next, GiveUp };

TRungEnd Retried(IRetryLadderHost& AHost, const std::string& AWhat)
{
    AHost.LogRetry(AWhat + " " + AHost.LadderNameVers());
    return TRungEnd::Retry;
}

// Each rung sets the one after it, then tries its own remedy.
TRungEnd RungHttpSettings(TRetryLadderState& AState, int ACode, IRetryLadderHost& AHost)
{
    bool applied = false;
    // Only these codes have a settings remedy: a bad response turns compression off, and a failed
    // request or connection timeout sets the timeout to 60.
    if (ACode == SvnCode::SerfBadResponse)
        applied = WriteServersValue(AHost, "http-compression", "no");
    else if (ACode == SvnCode::RaDavRequestFailed || ACode == SvnCode::RaDavConnTimeout)
        applied = WriteServersValue(AHost, "http-timeout", "60");
    // Last advances whether or not anything was written, so the next call starts at the proxy
    // rung.
    AState.Last = TRetryType::rtHttpCodError;
    return applied ? Retried(AHost, "rtHttpCodError:" + std::to_string(ACode)) : TRungEnd::Next;
}

TRungEnd RungProxy(TRetryLadderState& AState, int ACode, IRetryLadderHost& AHost)
{
    // AskProxy is asked only when a proxy exists and the code is one of the proxy codes.
    const bool applied = AHost.ExistProxy() && IsProxyRetryCode(ACode) && AHost.AskProxy(ACode);
    AState.Last = TRetryType::rtHttpProxyError;
    return applied ? Retried(AHost, "rtHttpProxyError:" + std::to_string(ACode)) : TRungEnd::Next;
}

TRungEnd RungNoChunkedRequests(TRetryLadderState& AState, int, IRetryLadderHost& AHost)
{
    // Returns before Last is set, so every later failure comes back to this rung until the file
    // exists.
    if (!FileExists(AHost.ServersFile()))
        return TRungEnd::GiveUp; // the ladder waits here until the file exists
    const bool applied = WriteServersValue(AHost, "http-chunked-requests", "no");
    AState.Last = TRetryType::rtHttpNoChunkedRequests;
    return applied ? Retried(AHost, "rtHttpNoChunkedRequests") : TRungEnd::Next;
}

TRungEnd RungHttps(TRetryLadderState& AState, int, IRetryLadderHost& AHost)
{
    AState.Last = TRetryType::rtHttps;
    // When plain http answered on its port, the URL is kept and the next rung runs at once.
    if (AHost.PlainHttpAnsweredOnItsPort())
        return TRungEnd::Next;
    // Saved so that the default-configuration rung can put the original URL back.
    AState.UrlBeforeHttps = AHost.SvnURL();
    AHost.SetSvnURL(ToHttps(AState.UrlBeforeHttps));
    return Retried(AHost, "rtHttps");
}

TRungEnd RungDefaultConfiguration(TRetryLadderState& AState, int, IRetryLadderHost& AHost)
{
    // Undoes the https rung, which a climb begun afresh leaves empty.
    if (!AState.UrlBeforeHttps.empty() && AState.UrlBeforeHttps != AHost.SvnURL())
        AHost.SetSvnURL(AState.UrlBeforeHttps);
    const std::string dir = AHost.SvnConfigDir();
    std::error_code ec;
    // The link itself is checked, so a link to the folder counts as existing.
    const bool exists = std::filesystem::exists(std::filesystem::symlink_status(dir, ec));
    AState.Last = TRetryType::rtHttpsDefault;
    if (!exists)
        return TRungEnd::Next;
    DeleteFolderTree(dir);
    return Retried(AHost, "rtHttpsDefault");
}

TRungEnd LadderEnd(TRetryLadderState& AState, int ACode, IRetryLadderHost& AHost)
{
    // Shows the code that started this climb, not the latest one; the fallback to ACode covers a
    // FirstCode of 0.
    ShowCodeText(AHost, AState.FirstCode ? AState.FirstCode : ACode);
    AState.Last = TRetryType::rtNone;
    AState.FirstCode = 0;
    return TRungEnd::GiveUp;
}

// The rung tried after the one last applied.
TRungEnd ClimbOneRung(TRetryLadderState& AState, int ACode, IRetryLadderHost& AHost)
{
    switch (AState.Last) {
    case TRetryType::rtNone: return RungHttpSettings(AState, ACode, AHost);
    case TRetryType::rtHttpCodError: return RungProxy(AState, ACode, AHost);
    case TRetryType::rtHttpProxyError: return RungNoChunkedRequests(AState, ACode, AHost);
    case TRetryType::rtHttpNoChunkedRequests: return RungHttps(AState, ACode, AHost);
    case TRetryType::rtHttps: return RungDefaultConfiguration(AState, ACode, AHost);
    case TRetryType::rtHttpsDefault: return LadderEnd(AState, ACode, AHost);
    }
    // Reached only for a value outside the listed ones, which ends the climb.
    return TRungEnd::GiveUp;
}

} // namespace

bool AskRetryLadder(TRetryLadderState& AState, int ACodError, bool AIsSvnError, IRetryLadderHost& AHost)
{
    if (!AIsSvnError)
        return false;
    // A fresh climb: codes beyond the ladder are shown and refused here, and any other code is
    // remembered for the final message.
    if (AState.Last == TRetryType::rtNone) {
        if (IsBeyondTheLadder(ACodError)) {
            ShowCodeText(AHost, ACodError);
            return false;
        }
        AState.FirstCode = ACodError;
        AState.UrlBeforeHttps.clear();
    }
    // Each Next result has advanced AState.Last, so within at most six rungs the loop reaches
    // Retry or GiveUp.
    for (;;) {
        switch (ClimbOneRung(AState, ACodError, AHost)) {
        case TRungEnd::Retry: return true;
        case TRungEnd::GiveUp: return false;
        case TRungEnd::Next: break;
        }
    }
}

} // namespace OrvoStore
