#pragma once
// An authenticating HTTP forward proxy for the proxy tests: Apache httpd with mod_proxy and
// mod_proxy_http (ProxyRequests On) asking every client for basic proxy credentials, on a free
// port of 127.0.0.1. Its access log records the client, the proxy user and the request line.
// Used from the test's main thread; the server stops when the object is destroyed.
#include "Fixtures/ServerProcess.h"

#include <string>
#include <vector>

namespace OrvoTest {

class TProxyServer {
public:
    // folder: a new, empty folder for config and logs.
    TProxyServer(std::string folder, std::string user = "proxyuser", std::string password = "proxy-pw");
    ~TProxyServer();

    void Start();
    void Stop();
    int Port() const { return FPort; }
    const std::string& User() const { return FUser; }
    const std::string& Password() const { return FPassword; }

    // The access log's lines: "<client> <user> \"<request line>\" <status>".
    std::vector<std::string> AccessLog() const;
    std::string ErrorLog() const;

private:
    std::string FFolder, FUser, FPassword;
    int FPort = 0;
    TServerProcess FProcess;
};

} // namespace OrvoTest
