#pragma once
// HTTP test servers on 127.0.0.1, each on its own free port, with its files, logs and
// configuration inside the current test's folder; stopped when the object goes away.
// Used from the test's main thread.
#include "Fixtures/ServerProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace OrvoTest {

// One request as a server logged it.
struct THttpRequestRecord {
    std::string Method;  // fault server: "TLS" for a connection that opened with a TLS handshake
    std::string Path;
    std::string Range;   // the request's Range header, empty when it had none
    int Status = 0;
    bool Proxied = false; // fault server only: the request came through its proxy mode
};

// A self-signed certificate for 127.0.0.1, made with the openssl command.
struct TSelfSignedCertificate {
    std::string CertFile;
    std::string KeyFile;
};
TSelfSignedCertificate MakeSelfSignedCertificate(const std::string& AFolder);

// nginx serving ADocRoot (HEAD, GET, byte ranges), with https when a certificate is given;
// /moved/<file> redirects to /<file>.
class TNginxServer {
public:
    explicit TNginxServer(std::string ADocRoot, TSelfSignedCertificate ATls = {});
    ~TNginxServer() { Stop(); }
    void Start(); // throws std::runtime_error with nginx's error log when it does not come up
    void Stop();
    int Port() const { return FPort; }
    std::string BaseUrl() const;
    // The access log, waiting up to 2 s for at least AMinCount entries (nginx logs a request
    // just after its last byte went out).
    std::vector<THttpRequestRecord> Requests(std::size_t AMinCount = 0) const;

private:
    std::string FDocRoot;
    TSelfSignedCertificate FTls;
    std::string FDir;
    int FPort = 0;
    TServerProcess FProcess;
};

// The fault-injecting server of fault_http_server.py (see its header for the path modes).
// With AProxyAuth ("user:password") it acts as a proxy that demands those credentials.
class TFaultHttpServer {
public:
    explicit TFaultHttpServer(std::string ADocRoot, std::string AProxyAuth = {});
    ~TFaultHttpServer() { Stop(); }
    void Start();
    void Stop();
    int Port() const { return FPort; }
    std::string BaseUrl() const;
    std::vector<THttpRequestRecord> Requests() const;

private:
    std::string FDocRoot;
    std::string FProxyAuth;
    std::string FDir;
    int FPort = 0;
    TServerProcess FProcess;
};

} // namespace OrvoTest
