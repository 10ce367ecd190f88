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

// The tampering relay of tampering_relay.py in front of another server (AUpstreamBase, an
// http:// base on 127.0.0.1): passes GET and HEAD on and changes the answers its rules name.
// Rules are set between runs without a restart; each setter adds to them, Clear() drops all.
class TTamperingRelay {
public:
    explicit TTamperingRelay(std::string AUpstreamBase);
    ~TTamperingRelay() { Stop(); }
    void Start();
    void Stop();
    std::string BaseUrl() const;

    void FlipLastByte(const std::string& APath);
    // Replaces the first AOld of the body with ANew (the relay fails the request without AOld).
    void Replace(const std::string& APath, const std::string& AOld, const std::string& ANew);
    // Sends the bytes of AFile in place of the server's body.
    void ServeInstead(const std::string& APath, const std::string& AFile);
    // Answers AStatus (e.g. 404: the file is gone) without asking the server.
    void AnswerStatus(const std::string& APath, int AStatus);
    void Clear();
    // The paths of the answers it changed since it started, in order.
    std::vector<std::string> TamperedPaths() const;

private:
    void AddRule(const std::string& APath, const std::string& ARuleJson);
    void WriteRules() const;
    std::string FUpstream;
    std::string FDir;
    int FPort = 0;
    std::vector<std::pair<std::string, std::string>> FRules;
    TServerProcess FProcess;
};

} // namespace OrvoTest
