#pragma once
// A blocking HTTP(S) GET on libcurl for the setup service: pre-emptive basic authentication,
// user agent, connect and read time-outs, redirects (http/https only, credentials never sent to
// another host), no cookies, the user's proxy when one is given (never the environment's), TLS
// certificates always verified. Every call uses its
// own connection, so any thread may call it.
#include "Base/Exceptions.h"
#include "Transfer/CurlHTTPClient.h"

#include <mutex>
#include <string>
#include <vector>

namespace OrvoStore {

// A failed service request. ErrorCode is the HTTP status for an error answer, or -1 for a
// network or TLS failure. The message never holds credentials.
class EServiceHttpError : public EAcException {
public:
    using EAcException::EAcException;
};

// Ends the requests that use it from another thread: their connections are shut down at once, so
// a request blocked on a silent service fails (EServiceHttpError, -1) without waiting for its
// time-outs; a request started after Abort fails before it connects.
//
// Threading: Abort and Aborted from any thread; Open and Close are the connection callbacks of
// the thread that runs the request.
class TServiceHttpAbort {
public:
    void Abort();
    bool Aborted() const;

    // A new connection's socket (-1 once aborted) and its end.
    int Open(int ADomain, int AType, int AProtocol);
    void Close(int AFd);

private:
    mutable std::mutex FMutex;
    bool FAborted = false;
    std::vector<int> FOpen;
};

struct TServiceHttpRequest {
    std::string Url;
    std::string Username;   // basic authentication only when both are given
    std::string Password;
    std::string UserAgent;  // sent only when given
    long ConnectTimeoutMs = 5000;
    long ReadTimeoutMs = 15000;   // no byte received for this long ends the request
    long MaxRedirects = 5;
    std::string CaFile;     // extra trust anchors; the system store is always used
    TServiceHttpAbort* Abort = nullptr; // when given: lets another thread end the request
    THTTPProxySettings Proxy; // no host: a direct connection
};

// The body of a 2xx answer (after redirects); EServiceHttpError otherwise.
std::string ServiceHttpGet(const TServiceHttpRequest& ARequest);

// Percent-encoding of a query value: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string EncodeQueryValue(const std::string& AValue);

} // namespace OrvoStore
