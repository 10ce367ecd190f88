#pragma once
// Client of the setup service: GET requests under <base>/OrvoStoreSetup/REST/v4/ with basic
// authentication, answers in the envelope {"Response": {...}, "Result": bool, "Msg": text|null},
// and the parsing of a service document (from the network or from the executable's own
// resource) into descriptor records. Every operation is class-level and keeps no state; each
// request uses its own connection, so any thread may call them. Calls block for up to the
// time-outs (5 s to connect, 15 s without data).
#include "Descriptor/AppSetupList.h"
#include "Descriptor/LogRecords.h"
#include "Descriptor/ServiceSettings.h"
#include "Descriptor/SignedServiceAnswer.h"
#include "Base/Exceptions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace OrvoStore {

// Options of a descriptor request, a set; the bit order is the order of the query.
using TInfoSetupOptions = std::uint8_t;
inline constexpr TInfoSetupOptions isAbilitaSospesa = 1u << 0;
inline constexpr TInfoSetupOptions isAbilitaTest = 1u << 1;

// An envelope that reports failure; the message is the envelope's.
class ERESTException : public EAcException {
public:
    using EAcException::EAcException;
};

struct TRESTEnvelope {
    bool Result = false;
    std::string Msg;
    bool HasResponse = false;
    nlohmann::json Response;   // an object when HasResponse
};

// Appends the options as query parameters ("name=1&" each, in bit order); an empty set leaves
// the URL as it is.
std::string AppendInfoSetupOptions(const std::string& AUrl, TInfoSetupOptions AOptions);

class TRESTSrv {
public:
    // The body of the answer; EServiceHttpError for an error status or a network failure.
    // Basic authentication only when both names are given; the agent only when given.
    static std::string doHTTPRequest(const std::string& AUrl, const std::string& aUsername,
                                     const std::string& aPassword, const std::string& aUserAgent,
                                     long aConnectTimeout, long aReadTimeout);
    // Parses an answer: ERESTException("No Response from REST service") when the body is not
    // JSON; a failed result without message gets "Risposta REST anomala".
    static TRESTEnvelope CheckEnvelope(const std::string& ABody);
    // A request with the service's credentials, agent and time-outs, then the envelope check; a
    // failed envelope raises ERESTException with its message. Returns the envelope.
    static TRESTEnvelope CallService(const std::string& AUrl, std::string* ABody = nullptr);

protected:
    // The settings of the moment (environment, Config.ini, defaults).
    static TServiceSettings Settings() { return TServiceSettings::Load(); }
};

class TServiceHttpAbort;

class TRESTConnect : public TRESTSrv {
public:
    // The descriptor operations. With a guard that holds keys, the answer must be signed by one
    // of them, valid now and offer no release older than the installed one unless the maker
    // signed a downgrade (SignedServiceAnswer.h); otherwise ERESTException names what failed.
    static std::unique_ptr<TAppSetupList> GetInfoSetupList(const std::string& AIDLicenza,
                                                           TInfoSetupOptions AInfoSetupOptions,
                                                           const TAnswerGuard& AGuard = {});
    static std::unique_ptr<TAppSetupList> GetInfoStoricoSetupList(const std::string& AIDLicenza,
                                                                  std::int64_t AIdStorico,
                                                                  TInfoSetupOptions AInfoSetupOptions,
                                                                  const TAnswerGuard& AGuard = {});
    static std::unique_ptr<TAppSetupList> GetUpgradeSetup(const TDatiApp& AMasterApp, const TAnswerGuard& AGuard = {});
    static bool IsTester(const std::string& AIDLicenza);
    // The raw body of "Check/", without envelope check.
    static std::string CheckREST();
    // Reports; never raise: every failure gives false. AAbort, when given, lets another thread
    // end the report in progress (ServiceHttp.h).
    static bool SendLogSetup(const TLogSetup& AData, const std::string& AIDLicenza,
                             TServiceHttpAbort* AAbort = nullptr);
    static bool SendLogDownload(const TLogDownload& AData);

    // Parse a service document. Never raise: on failure false and AErrorMessage is
    // "Error parsing JSON File" + two line breaks + the cause.
    static bool LoadRestFromDataJson(const std::string& ADataJson, std::unique_ptr<TAppSetupList>& AAppSetupList,
                                     std::string& AErrorMessage);
    static bool LoadRestFromDataJson(const std::string& ADataJson, TDatiApp& ADatiApp,
                                     std::unique_ptr<TDatiAppList>& ALsDip, std::string& AErrorMessage);

    // The query texts of the two reports (values percent-encoded), exposed for checks.
    static std::string LogSetupQuery(const TLogSetup& AData);
    static std::string LogDownloadQuery(const TLogDownload& AData);
    // True when a report answer holds the success marker ,"result":true, (ignoring case).
    static bool IsReportAccepted(const std::string& ABody);
};

} // namespace OrvoStore
