/*
 * Builds service URLs, sends them as GET requests through the shared HTTP layer and turns each
 * body into an envelope and then into descriptor records. Descriptor queries go through
 * CallService, which rejects a failed envelope, and then GuardedList, which can demand a valid
 * maker signature over the exact body text before the list is returned. Reports go through
 * RequestReport with an optional abort handle, are judged by a plain text search of the answer and
 * never raise. The LoadRestFromDataJson pair apply the same envelope parsing to a document already
 * in hand and report failure through a message. Settings and proxy are read again for each
 * request.
 */
#include "Descriptor/SetupServiceClient.h"

#include "Descriptor/ConfigProxyStore.h"
#include "Descriptor/DescriptorChecks.h"
#include "Descriptor/DescriptorJson.h"
#include "Descriptor/FloatText.h"
#include "Transfer/ServiceHttp.h"

#include <algorithm>
#include <ctime>
#include <utility>
#include <vector>

namespace OrvoStore {

using nlohmann::json;

namespace {

// Shared by every request here: connecting may take up to 5 s, and the read may then wait up to 15
// s without data.
constexpr long kConnectTimeoutMs = 5000;
constexpr long kReadTimeoutMs = 15000;

// Only the values are percent-encoded; names are written as given. An empty list gives "", and two
// pairs give "A=<v1>&B=<v2>".
std::string JoinQuery(const std::vector<std::pair<const char*, std::string>>& APairs)
{
    std::string query;
    for (const auto& [name, value] : APairs) {
        if (!query.empty())
            query += '&';
        query += name;
        query += '=';
        query += EncodeQueryValue(value);
    }
    return query;
}

// The stored proxy settings (Config.ini) as the request's proxy.
THTTPProxySettings StoredProxy()
{
    // Any failure reading or converting the stored proxy surfaces as EServiceHttpError with code
    // -1, so callers see the same exception type as for a network failure.
    try {
        return ProxySettingsOf(LoadConfigProxy());
    } catch (const std::exception& e) {
        throw EServiceHttpError(std::string("Proxy settings not usable: ") + e.what(), -1);
    }
}

// Used by the reports. Unlike doHTTPRequest it passes AAbort, so another thread can end the
// request; the settings are loaded again on each call.
std::string RequestReport(const std::string& AUrl, TServiceHttpAbort* AAbort = nullptr)
{
    const TServiceSettings settings = TServiceSettings::Load();
    TServiceHttpRequest request;
    request.Url = AUrl;
    request.Username = settings.User;
    request.Password = settings.Password;
    request.UserAgent = kServiceUserAgent;
    request.ConnectTimeoutMs = kConnectTimeoutMs;
    request.ReadTimeoutMs = kReadTimeoutMs;
    request.CaFile = settings.CaFile;
    request.Abort = AAbort;
    request.Proxy = StoredProxy();
    return ServiceHttpGet(request);
}

std::unique_ptr<TAppSetupList> ListFromEnvelope(const TRESTEnvelope& AEnvelope)
{
    // A success envelope without a Response object gives an empty list rather than an error.
    if (!AEnvelope.HasResponse)
        return std::make_unique<TAppSetupList>();
    auto list = ReadAppSetupListJson(AEnvelope.Response);
    // The service's answer passes the checks of the descriptor the setup carries before any
    // of it is used.
    CheckAppSetupListValues(*list);
    return list;
}

const char* const kParseErrorPrefix = "Error parsing JSON File\n\n";

} // namespace

std::string AppendInfoSetupOptions(const std::string& AUrl, TInfoSetupOptions AOptions)
{
    static const std::pair<TInfoSetupOptions, const char*> kNames[] = {
        {isAbilitaSospesa, "isAbilitaSospesa"}, {isAbilitaTest, "isAbilitaTest"}};
    // An empty set leaves the URL untouched. Otherwise "?" starts a query when there is none, or
    // "&" joins an existing one: ".../GetInfoSetup/X?IdStorico=7" with isAbilitaTest becomes
    // ".../GetInfoSetup/X?IdStorico=7&isAbilitaTest=1&", keeping the trailing "&".
    if (AOptions == 0)
        return AUrl;
    std::string url = AUrl;
    if (url.find('?') == std::string::npos)
        url += '?';
    else if (url.back() != '&')
        url += '&';
    // kNames is in bit order, so when both bits are set isAbilitaSospesa comes before
    // isAbilitaTest.
    for (const auto& [bit, name] : kNames)
        if (AOptions & bit)
            url += std::string(name) + "=1&";
    return url;
}

std::string TRESTSrv::doHTTPRequest(const std::string& AUrl, const std::string& aUsername,
                                    const std::string& aPassword, const std::string& aUserAgent,
                                    long aConnectTimeout, long aReadTimeout)
{
    TServiceHttpRequest request;
    request.Url = AUrl;
    request.Username = aUsername;
    request.Password = aPassword;
    request.UserAgent = aUserAgent;
    request.ConnectTimeoutMs = aConnectTimeout;
    request.ReadTimeoutMs = aReadTimeout;
    // The credentials come from the arguments, but the CA file and proxy are always those of the
    // current settings.
    request.CaFile = Settings().CaFile;
    request.Proxy = StoredProxy();
    return ServiceHttpGet(request);
}

TRESTEnvelope TRESTSrv::CheckEnvelope(const std::string& ABody)
{
    json document;
    std::string error;
    // Text that does not parse raises ERESTException with the parser's error. Valid JSON that is
    // not an object gives an envelope with Result false.
    if (!ParseJsonDocument(ABody, document, error))
        throw ERESTException(error);
    TRESTEnvelope envelope;
    if (document.is_object()) {
        if (auto it = document.find("Msg"); it != document.end())
            envelope.Msg = JsonAsText(*it);
        if (auto it = document.find("Result"); it != document.end())
            envelope.Result = JsonAsBoolean(*it);
        // A Response that is present but is not an object is treated as absent.
        if (auto it = document.find("Response"); it != document.end() && it->is_object()) {
            envelope.HasResponse = true;
            envelope.Response = *it;
        }
    }
    // Makes sure every failed envelope has a message, which CallService then raises as the
    // exception text.
    if (!envelope.Result && envelope.Msg.empty())
        envelope.Msg = "Risposta REST anomala";
    return envelope;
}

TRESTEnvelope TRESTSrv::CallService(const std::string& AUrl, std::string* ABody)
{
    const TServiceSettings settings = Settings();
    const std::string body =
        doHTTPRequest(AUrl, settings.User, settings.Password, kServiceUserAgent, kConnectTimeoutMs, kReadTimeoutMs);
    // The body is handed out before the envelope check, so it reaches the caller even when the
    // check then throws.
    if (ABody)
        *ABody = body;
    TRESTEnvelope envelope = CheckEnvelope(body);
    if (!envelope.Result)
        throw ERESTException(envelope.Msg);
    return envelope;
}

namespace {

// The list an answer names, once the guard (when it holds keys) has accepted the answer.
std::unique_ptr<TAppSetupList> GuardedList(const TRESTEnvelope& AEnvelope, const std::string& ABody,
                                           const TAnswerGuard& AGuard)
{
    auto list = ListFromEnvelope(AEnvelope);
    // With no keys, or an empty key set, the signature check is skipped entirely.
    if (!AGuard.Keys || AGuard.Keys->Empty())
        return list;
    // The offered release is the master's. An empty list counts as 0, which is lower than any
    // installed release above 0, so such an answer passes only if it carries a signed downgrade.
    const std::int64_t offered = list && !list->Empty() ? list->GetMaster().Id_RilascioOrvoStore : 0;
    const TAnswerCheck check =
        CheckServiceAnswer(*AGuard.Keys, ABody, AGuard.InstalledRelease, offered, std::time(nullptr));
    if (check != TAnswerCheck::acValid)
        throw ERESTException(ServiceAnswerRefusal(check));
    return list;
}

} // namespace

std::unique_ptr<TAppSetupList> TRESTConnect::GetInfoSetupList(const std::string& AIDLicenza,
                                                              TInfoSetupOptions AInfoSetupOptions,
                                                              const TAnswerGuard& AGuard)
{
    const std::string url = Settings().ApiRoot() + "GetInfoSetup/" + EncodeQueryValue(AIDLicenza);
    std::string body;
    // The options are appended after the licence path segment, so they start the query string.
    const TRESTEnvelope envelope = CallService(AppendInfoSetupOptions(url, AInfoSetupOptions), &body);
    return GuardedList(envelope, body, AGuard);
}

std::unique_ptr<TAppSetupList> TRESTConnect::GetInfoStoricoSetupList(const std::string& AIDLicenza,
                                                                     std::int64_t AIdStorico,
                                                                     TInfoSetupOptions AInfoSetupOptions,
                                                                     const TAnswerGuard& AGuard)
{
    // The query already holds IdStorico, so the options are joined to it with "&".
    const std::string url = Settings().ApiRoot() + "GetInfoSetup/" + EncodeQueryValue(AIDLicenza) +
                            "?IdStorico=" + std::to_string(AIdStorico);
    std::string body;
    const TRESTEnvelope envelope = CallService(AppendInfoSetupOptions(url, AInfoSetupOptions), &body);
    return GuardedList(envelope, body, AGuard);
}

std::unique_ptr<TAppSetupList> TRESTConnect::GetUpgradeSetup(const TDatiApp& AMasterApp, const TAnswerGuard& AGuard)
{
    // Only the test option is ever requested, and only for a test installation; otherwise the set
    // is empty.
    return GetInfoSetupList(AMasterApp.IDLicenza, AMasterApp.IsTest ? isAbilitaTest : TInfoSetupOptions(0), AGuard);
}

bool TRESTConnect::IsTester(const std::string& AIDLicenza)
{
    const TRESTEnvelope envelope = CallService(Settings().ApiRoot() + "IsTester/" + EncodeQueryValue(AIDLicenza));
    // A success envelope without a Response, or without an IsTester member, means not a tester.
    if (!envelope.HasResponse)
        return false;
    auto it = envelope.Response.find("IsTester");
    return it != envelope.Response.end() && JsonAsBoolean(*it);
}

std::string TRESTConnect::CheckREST()
{
    const TServiceSettings settings = Settings();
    // Network and status errors propagate here, unlike in the reports below.
    return doHTTPRequest(settings.ApiRoot() + "Check/", settings.User, settings.Password, kServiceUserAgent,
                         kConnectTimeoutMs, kReadTimeoutMs);
}

std::string TRESTConnect::LogSetupQuery(const TLogSetup& AData)
{
    // Integers go through std::to_string and the floating-point AppVersione through
    // FormatFloatShortest; the order of this list is the order of the query.
    return JoinQuery({
        {"IdProvider", AData.IdProvider},
        {"IdLocalMachine", AData.IDLocalMachine},
        {"IdCurrentUser", AData.IDCurrentUser},
        {"IdRilascio", std::to_string(AData.IdRilascio)},
        {"FileName", AData.FileName},
        {"Info", AData.Info},
        {"AppProgramName", AData.AppProgramName},
        {"AppProgramType", AData.AppProgramType},
        {"AppVersioneStr", AData.AppVersioneStr},
        {"AppVersione", FormatFloatShortest(AData.AppVersione)},
        {"AppLngExt", AData.AppLngExt},
        {"Nome", AData.Nome},
        {"Stato", std::to_string(AData.Stato)},
        {"VersioneSetup", AData.VersioneSetup},
        {"TypeSetup", std::to_string(AData.TypeSetup)},
        {"SyncOperation", std::to_string(AData.SyncOperation)},
        {"Durata", std::to_string(AData.Durata)},
        {"DurataDwn", std::to_string(AData.DurataDwn)},
        {"BytesDwn", std::to_string(AData.BytesDwn)},
        {"CodError", std::to_string(AData.CodError)},
        {"Eccezioni", AData.Eccezioni},
    });
}

std::string TRESTConnect::LogDownloadQuery(const TLogDownload& AData)
{
    return JoinQuery({
        {"IpAddress", AData.IPAddress},
        {"FileName", AData.FileName},
        {"DataOraDownload", AData.DataOraDownload},
        {"ByteSend", std::to_string(AData.ByteSend)},
        {"FileSize", std::to_string(AData.FileSize)},
        {"DataOraFineDownload", AData.DataOraFineDownload},
        {"Referer", AData.Referer},
        {"UserAgent", AData.UserAgent},
    });
}

bool TRESTConnect::IsReportAccepted(const std::string& ABody)
{
    std::string lower = ABody;
    // Only ASCII letters are lowered, so case is ignored in both the member name and the value.
    // For example, {"Msg":null,"Result":true,"Response":{}} lowered contains ,"result":true, and
    // is accepted. The commas on both sides are part of the marker.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c); });
    return lower.find(",\"result\":true,") != std::string::npos;
}

bool TRESTConnect::SendLogSetup(const TLogSetup& AData, const std::string& AIDLicenza, TServiceHttpAbort* AAbort)
{
    try {
        // Any exception (settings, proxy, network or abort) becomes false, and there is no retry
        // here.
        return IsReportAccepted(RequestReport(Settings().ApiRoot() + "SetLogSetup/" + EncodeQueryValue(AIDLicenza) +
                                                  "?" + LogSetupQuery(AData),
                                              AAbort));
    } catch (...) {
        return false;
    }
}

bool TRESTConnect::SendLogDownload(const TLogDownload& AData)
{
    // Works like SendLogSetup but has no abort handle, so it runs until its time-outs.
    try {
        return IsReportAccepted(RequestReport(Settings().ApiRoot() + "SetLogDownload/" +
                                              EncodeQueryValue(AData.IdLicenza) + "?" + LogDownloadQuery(AData)));
    } catch (...) {
        return false;
    }
}

bool TRESTConnect::LoadRestFromDataJson(const std::string& ADataJson, std::unique_ptr<TAppSetupList>& AAppSetupList,
                                        std::string& AErrorMessage)
{
    AErrorMessage.clear();
    try {
        // Follows the same envelope rules as the network path, but a failed result or a missing
        // Response becomes a message instead of an exception.
        const TRESTEnvelope envelope = CheckEnvelope(ADataJson);
        if (!envelope.Result)
            throw ERESTException(envelope.Msg);
        if (!envelope.HasResponse)
            throw ERESTException("The document holds no \"Response\" object");
        AAppSetupList = ReadAppSetupListJson(envelope.Response);
        return true;
    } catch (const std::exception& e) {
        // An envelope failure "X" gives "Error parsing JSON File\n\nX". AAppSetupList is assigned
        // only after a successful read, so on failure it keeps its former content.
        AErrorMessage = std::string(kParseErrorPrefix) + e.what();
    } catch (...) {
        AErrorMessage = std::string(kParseErrorPrefix) + "unknown error";
    }
    return false;
}

bool TRESTConnect::LoadRestFromDataJson(const std::string& ADataJson, TDatiApp& ADatiApp,
                                        std::unique_ptr<TDatiAppList>& ALsDip, std::string& AErrorMessage)
{
    AErrorMessage.clear();
    try {
        const TRESTEnvelope envelope = CheckEnvelope(ADataJson);
        if (!envelope.Result)
            throw ERESTException(envelope.Msg);
        if (!envelope.HasResponse)
            throw ERESTException("The document holds no \"Response\" object");
        // Both parts are read before either output is assigned, so a read that throws leaves
        // ADatiApp and ALsDip unchanged.
        TDatiApp master = ReadMasterJson(envelope.Response);
        ALsDip = ReadDipListJson(envelope.Response);
        ADatiApp = master;
        return true;
    } catch (const std::exception& e) {
        AErrorMessage = std::string(kParseErrorPrefix) + e.what();
    } catch (...) {
        AErrorMessage = std::string(kParseErrorPrefix) + "unknown error";
    }
    return false;
}

} // namespace OrvoStore
