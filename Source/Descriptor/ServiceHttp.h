#pragma once
// A blocking HTTP(S) GET on libcurl for the setup service: pre-emptive basic authentication,
// user agent, connect and read time-outs, redirects (http/https only, credentials never sent to
// another host), no cookies, the user's proxy when one is given (never the environment's), TLS
// certificates always verified. Every call uses its
// own connection, so any thread may call it.
#include "Base/Exceptions.h"
#include "Transfer/CurlHTTPClient.h"

#include <string>

namespace OrvoStore {

// A failed service request. ErrorCode is the HTTP status for an error answer, or -1 for a
// network or TLS failure. The message never holds credentials.
class EServiceHttpError : public EAcException {
public:
    using EAcException::EAcException;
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
    THTTPProxySettings Proxy; // no host: a direct connection
};

// The body of a 2xx answer (after redirects); EServiceHttpError otherwise.
std::string ServiceHttpGet(const TServiceHttpRequest& ARequest);

// Percent-encoding of a query value: every UTF-8 byte outside A-Z a-z 0-9 - . _ ~ becomes %XX.
std::string EncodeQueryValue(const std::string& AValue);

} // namespace OrvoStore
