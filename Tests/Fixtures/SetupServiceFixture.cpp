/*
 * Runs setup_service.py under python3 as a local setup service and points the client's
 * ORVOSTORE_SERVICE_* environment at it while the fixture lives. The constructor picks a free
 * port, makes a per-port folder for the request record, log and optional certificate, starts the
 * server and waits up to 10 s for it to listen before setting the variables through SetEnv. SetEnv
 * remembers each earlier value so the destructor, after stopping the server, can put them back.
 * Requests reads what the script has appended to the record file, one JSON object per line.
 */
#include "Fixtures/SetupServiceFixture.h"

#include "Fixtures/TestEnvironment.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace OrvoTest {
namespace {

std::string Base64(const std::string& AText)
{
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Each full group of three bytes becomes four characters; the 1 or 2 bytes left over are
    // padded with '='. For "ab": v = 0x616200 gives indices 24, 22, 8, so "YWI=". An empty input
    // gives an empty string.
    for (; i + 2 < AText.size(); i += 3) {
        const unsigned v = (unsigned char)AText[i] << 16 | (unsigned char)AText[i + 1] << 8 | (unsigned char)AText[i + 2];
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    if (i + 1 == AText.size()) {
        const unsigned v = (unsigned char)AText[i] << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == AText.size()) {
        const unsigned v = (unsigned char)AText[i] << 16 | (unsigned char)AText[i + 1] << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// A self-signed certificate for 127.0.0.1, made with the openssl tool.
void MakeCertificate(const std::string& ACert, const std::string& AKey)
{
    TServerProcess openssl;
    openssl.Start({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                   "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", AKey, "-out", ACert});
    int status = 0;
    // Start never waits, so the fixture waits here for openssl to finish; Stop then finds the
    // child already reaped and only signals the group.
    waitpid(openssl.Pid(), &status, 0);
    openssl.Stop();
    // The exit status is not read; success is judged by both files existing.
    if (!std::filesystem::exists(ACert) || !std::filesystem::exists(AKey))
        throw std::runtime_error("openssl could not make the test certificate");
}

} // namespace

TSetupServiceFixture::TSetupServiceFixture(TSetupServiceOptions AOptions) : FOptions(std::move(AOptions))
{
    FPort = FreeTcpPort();
    // The folder name carries the port, so fixtures alive together write to separate folders.
    const std::string dir = TestDir() + "/setup-service-" + std::to_string(FPort);
    std::filesystem::create_directories(dir);
    FRecordFile = dir + "/requests.jsonl";
    std::vector<std::string> argv = {"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/setup_service.py",
                                     "--port", std::to_string(FPort), "--record", FRecordFile,
                                     "--user", FOptions.User, "--password", FOptions.Password};
    if (!FOptions.DescriptorsDir.empty())
        argv.insert(argv.end(), {"--descriptors", FOptions.DescriptorsDir});
    for (const auto& id : FOptions.Testers)
        argv.insert(argv.end(), {"--tester", id});
    if (FOptions.Https) {
        FCertFile = dir + "/cert.pem";
        const std::string key = dir + "/key.pem";
        MakeCertificate(FCertFile, key);
        argv.insert(argv.end(), {"--cert", FCertFile, "--key", key});
    }
    FServer.Start(argv, dir + "/server.log");
    if (!WaitForTcpPort(FPort, 10000))
        throw std::runtime_error("the setup service fixture did not start; see " + dir + "/server.log");

    SetEnv("ORVOSTORE_SERVICE_BASE", BaseUrl());
    SetEnv("ORVOSTORE_SERVICE_USER", FOptions.User);
    SetEnv("ORVOSTORE_SERVICE_PASSWORD", FOptions.Password);
    // An empty value unsets the variable, so for http, or for https without trust, the client gets
    // no CA file.
    SetEnv("ORVOSTORE_SERVICE_CA_FILE", FOptions.Https && FOptions.TrustCertificate ? FCertFile : "");
}

TSetupServiceFixture::~TSetupServiceFixture()
{
    FServer.Stop();
    // Restoring newest first means a name saved twice ends at the value it had before the first
    // save.
    for (auto it = FSavedEnv.rbegin(); it != FSavedEnv.rend(); ++it) {
        if (it->second.first)
            setenv(it->first.c_str(), it->second.second.c_str(), 1);
        else
            unsetenv(it->first.c_str());
    }
}

void TSetupServiceFixture::SetEnv(const char* AName, const std::string& AValue)
{
    const char* old = std::getenv(AName);
    // The flag records whether the variable existed, so one that was unset is unset again rather
    // than set to an empty string.
    FSavedEnv.push_back({AName, {old != nullptr, old ? old : ""}});
    if (AValue.empty())
        unsetenv(AName);
    else
        setenv(AName, AValue.c_str(), 1);
}

std::string TSetupServiceFixture::BaseUrl() const
{
    return std::string(FOptions.Https ? "https" : "http") + "://127.0.0.1:" + std::to_string(FPort);
}

std::string TSetupServiceFixture::ExpectedAuthorization() const
{
    return "Basic " + Base64(FOptions.User + ":" + FOptions.Password);
}

std::vector<TServiceRequestRecord> TSetupServiceFixture::Requests() const
{
    std::vector<TServiceRequestRecord> records;
    std::ifstream in(FRecordFile);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        // A line that is not JSON, or that lacks one of the keys, throws; blank lines are skipped.
        // The whole file is reread on each call.
        const auto entry = nlohmann::json::parse(line);
        TServiceRequestRecord record;
        record.Path = entry.at("path").get<std::string>();
        record.Query = entry.at("query").get<std::string>();
        for (const auto& pair : entry.at("params"))
            record.Params.emplace_back(pair.at(0).get<std::string>(), pair.at(1).get<std::string>());
        record.Authorization = entry.at("authorization").get<std::string>();
        record.UserAgent = entry.at("user_agent").get<std::string>();
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace OrvoTest
