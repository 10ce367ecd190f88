#pragma once
// The setup-service stand-in (setup_service.py) on 127.0.0.1 and a free port. While a fixture
// lives, ORVOSTORE_SERVICE_BASE / _USER / _PASSWORD (and _CA_FILE for https) point the client at
// it; the destructor stops the server and restores the previous values. Used from the test's
// main thread.
#include "Fixtures/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace OrvoTest {

struct TSetupServiceOptions {
    std::string DescriptorsDir;           // GetInfoSetup/<id> answers <dir>/<id>.json
    std::vector<std::string> Testers;     // ids for which IsTester answers true
    std::string User = "OrvoStoreSetupV4";
    std::string Password = "fixture-key-7c1e";
    bool Https = false;                   // self-signed certificate made for the test
    bool TrustCertificate = true;         // give the client the certificate as CA file
};

struct TServiceRequestRecord {
    std::string Path;
    std::string Query;
    std::vector<std::pair<std::string, std::string>> Params;
    std::string Authorization;
    std::string UserAgent;
};

class TSetupServiceFixture {
public:
    explicit TSetupServiceFixture(TSetupServiceOptions AOptions = {});
    ~TSetupServiceFixture();
    TSetupServiceFixture(const TSetupServiceFixture&) = delete;
    TSetupServiceFixture& operator=(const TSetupServiceFixture&) = delete;

    int Port() const { return FPort; }
    // "http://127.0.0.1:<port>" (https when asked).
    std::string BaseUrl() const;
    // "Basic " + base64(user:password) as the server expects it.
    std::string ExpectedAuthorization() const;
    // Every request received so far, oldest first.
    std::vector<TServiceRequestRecord> Requests() const;
    // Ends the server (to test a service that is down); the settings stay in place.
    void Stop() { FServer.Stop(); }

private:
    void SetEnv(const char* AName, const std::string& AValue);

    TSetupServiceOptions FOptions;
    int FPort = 0;
    std::string FRecordFile;
    std::string FCertFile;
    TServerProcess FServer;
    std::vector<std::pair<std::string, std::pair<bool, std::string>>> FSavedEnv;
};

} // namespace OrvoTest
