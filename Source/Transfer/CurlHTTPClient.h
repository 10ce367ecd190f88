#pragma once
// A plain HTTP(S) client on libcurl: HEAD, GET and byte-range GET streamed into a caller's sink,
// with a receive-data notification that can abort the transfer, proxy settings, time-outs and
// verified TLS. One client serves one request at a time and is used by one thread at a time; the
// notification runs on that thread, inside the request.
#include "Transfer/CurlHandle.h"
#include "Transfer/StallWatch.h"
#include "Utils/ConfigProxy.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace OrvoStore {

// A request that did not complete: no connection, a transfer cut short, a time-out, a refused
// certificate, a local write failure. Deliberately not an EAcHTTPException: callers tell
// transport failures from protocol answers by the type.
class EHTTPClientError : public std::runtime_error {
public:
    EHTTPClientError(const std::string& AMessage, int ACurlCode, bool ATimedOut)
        : std::runtime_error(AMessage), FCurlCode(ACurlCode), FTimedOut(ATimedOut) {}
    int CurlCode() const noexcept { return FCurlCode; }
    bool TimedOut() const noexcept { return FTimedOut; }

private:
    int FCurlCode;
    bool FTimedOut;
};

struct THTTPProxySettings {
    std::string Host;            // empty: no proxy (proxy variables of the environment are ignored too)
    int Port = 0;
    std::string Scheme = "http";
    std::string Username;        // empty: no proxy authentication
    std::string Password;        // never logged or put into a message
};

// The settings of the user's proxy record: none unless ExistProxy; EConvertError when the port
// is not a number from 1 to 65535.
THTTPProxySettings ProxySettingsOf(const TConfigProxy& AConfigProxy);
// Sets a handle's proxy options: the given proxy (credentials passed apart from the address),
// or none at all, whatever proxy the environment names. Any thread, for its own handle.
void ApplyProxyOptions(CURL* AHandle, const THTTPProxySettings& AProxy);

struct THTTPHeadResponse {
    int StatusCode = 0;
    std::string StatusText;          // reason phrase of the status line ("Not Found")
    std::int64_t ContentLength = -1; // -1 when the server announced none
    bool Aborted = false;            // the receive-data notification asked to stop
    std::vector<std::pair<std::string, std::string>> Headers; // of the final response

    // The first header of that name (any letter case), trimmed; empty when absent.
    std::string Header(const std::string& AName) const;
};

struct THTTPTransferResult {
    int StatusCode = 0;    // 0 when the transfer was aborted before the status line arrived
    bool Aborted = false;  // stopped by the receive-data notification: an early end, not an error
};

// AContentLength: length of the body of the running transfer (for a range: of the range), 0 while
// unknown; AReadCount: bytes of it received so far. Setting AAbort stops the transfer.
using THTTPReceiveEvent = std::function<void(std::int64_t AContentLength, std::int64_t AReadCount, bool& AAbort)>;
// Receives the body in pieces; answers false when it could not store them (the transfer fails).
using THTTPBodySink = std::function<bool(const char* AData, std::size_t ASize)>;

class TCurlHTTPClient {
public:
    TCurlHTTPClient();

    // Settings, read at the start of every request.
    THTTPProxySettings ProxyParams;
    int ConnectTimeoutMs = 30000;
    // A transfer that receives nothing for this long (time the process ran) fails as timed out.
    int ReadTimeoutMs = static_cast<int>(std::chrono::milliseconds(TransferStallLimit()).count());
    int MaxRedirects = 5;
    std::string CAFile;          // extra trusted certificates (PEM), besides the system store
    std::string UserAgent;       // empty: "OrvoStore/<version>"
    THTTPReceiveEvent OnReceiveData;

    // Takes the user's proxy settings: no proxy unless ExistProxy; Port must be a number from 1
    // to 65535 (blanks around it are ignored), else EConvertError.
    void SetProxy(const TConfigProxy& AConfigProxy);

    // Throws EHTTPClientError when no answer was received.
    THTTPHeadResponse Head(const std::string& AUrl);
    // The body goes to ASink only when the status is 200; any other answer stops the transfer
    // and only its status is returned.
    THTTPTransferResult Get(const std::string& AUrl, const THTTPBodySink& ASink);
    // Asks for the bytes AFirst..ALast (inclusive; ALast < 0: to the end). The body goes to ASink
    // only when the status is 206.
    THTTPTransferResult GetRange(const std::string& AUrl, std::int64_t AFirst, std::int64_t ALast,
                                 const THTTPBodySink& ASink);

private:
    struct TRequest;
    void Perform(TRequest& ARequest);
    void ApplyCommonOptions(TRequest& ARequest);

    TCurlEasy FCurl;
};

} // namespace OrvoStore
