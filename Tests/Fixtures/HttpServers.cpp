/*
 * Test servers run as separate processes: nginx with an optional self-signed certificate, a Python
 * fault server and a Python tampering relay. Each writes its files in a folder of its own under
 * TestDir and is started through StartOnFreePort, which retries on a fresh port until the server
 * accepts connections. Each server records the requests it served in a log file, which Requests or
 * TamperedPaths parse into THttpRequestRecord values. The relay's rules live in FRules and are
 * rewritten to rules.json on every change, including once before the relay starts.
 */
#include "Fixtures/HttpServers.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;


namespace OrvoTest {
namespace {

// Together these bound a start that never comes up: three ports, each waited on for up to ten
// seconds.
constexpr int cStartAttempts = 3;
constexpr int cPortWaitMs = 10000;

std::string ReadIfExists(const std::string& APath)
{
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream ss;
    // When the file cannot be opened, nothing is inserted and the result is an empty string.
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Lines(const std::string& AText)
{
    std::vector<std::string> lines;
    std::istringstream in(AText);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

// Runs a command to its end, its output kept in ALogFile; throws when it fails.
void RunToEnd(const std::vector<std::string>& AArgv, const std::string& ALogFile)
{
    const TToolResult run = RunTool(AArgv);
    // The output is written to the log even when the command fails, so the log can be read after
    // the exception.
    std::ofstream(ALogFile, std::ios::binary | std::ios::trunc) << run.Output;
    if (run.ExitCode != 0)
        throw std::runtime_error(AArgv[0] + " failed: " + run.Output);
}

// Starts a server on a fresh port until it accepts connections (another process may take a
// port between the check and the bind, so a few ports are tried).
template <typename StartFn>
int StartOnFreePort(TServerProcess& AProcess, StartFn AStart, const std::string& AErrorLog)
{
    for (int attempt = 0; attempt < cStartAttempts; ++attempt) {
        const int port = FreeTcpPort();
        // AStart must launch the process on the given port; AProcess.Stop clears a launch that did
        // not listen before the next port is tried.
        AStart(port);
        if (WaitForTcpPort(port, cPortWaitMs))
            return port;
        AProcess.Stop();
    }
    // The message includes the contents of the error log, or nothing when no log was written.
    throw std::runtime_error("test server did not start: " + ReadIfExists(AErrorLog));
}

} // namespace

TSelfSignedCertificate MakeSelfSignedCertificate(const std::string& AFolder)
{
    fs::create_directories(AFolder);
    TSelfSignedCertificate cert{AFolder + "/cert.pem", AFolder + "/key.pem"};
    RunToEnd({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", cert.KeyFile, "-out",
              cert.CertFile, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"},
             AFolder + "/openssl.log");
    return cert;
}

TNginxServer::TNginxServer(std::string ADocRoot, TSelfSignedCertificate ATls)
    : FDocRoot(std::move(ADocRoot)), FTls(std::move(ATls))
{
}

void TNginxServer::Start()
{
    // Stop comes first, so calling Start again restarts the server instead of leaving a second
    // process running.
    Stop();
    // The object's address gives each server its own folder, so two servers in one test never
    // share logs or configuration.
    FDir = TestDir() + "/nginx-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    fs::create_directories(FDir + "/temp");
    const std::string errorLog = FDir + "/error.log";
    FPort = StartOnFreePort(
        FProcess,
        [&](int APort) {
            // Removed on each attempt, so Requests only sees lines from the process that actually
            // started.
            fs::remove(FDir + "/access.log");
            const std::string conf = FDir + "/nginx.conf";
            std::ofstream out(conf, std::ios::trunc);
            // One process (no master, no user switch): it runs as the test's own user.
            out << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                << "pid " << FDir << "/nginx.pid;\n"
                << "error_log " << errorLog << " info;\n"
                << "events { worker_connections 64; }\n"
                << "http {\n"
                << "  log_format ranges '$request_method $uri $status \"$http_range\"';\n"
                << "  access_log " << FDir << "/access.log ranges;\n"
                << "  client_body_temp_path " << FDir << "/temp/body;\n"
                << "  proxy_temp_path " << FDir << "/temp/proxy;\n"
                << "  fastcgi_temp_path " << FDir << "/temp/fastcgi;\n"
                << "  uwsgi_temp_path " << FDir << "/temp/uwsgi;\n"
                << "  scgi_temp_path " << FDir << "/temp/scgi;\n"
                << "  default_type application/octet-stream;\n"
                << "  server {\n"
                << "    listen 127.0.0.1:" << APort << (FTls.CertFile.empty() ? "" : " ssl") << ";\n";
            // An empty CertFile means plain HTTP: no ssl flag on listen and no certificate lines,
            // matching the scheme BaseUrl picks.
            if (!FTls.CertFile.empty())
                out << "    ssl_certificate " << FTls.CertFile << ";\n"
                    << "    ssl_certificate_key " << FTls.KeyFile << ";\n";
            // /moved/<file> answers with a redirect to /<file>.
            out << "    root " << FDocRoot << ";\n"
                << "    absolute_redirect off;\n"
                << "    location /moved/ { rewrite ^/moved/(.*)$ /$1 redirect; }\n"
                << "  }\n}\n";
            out.close();
            // The -p prefix and -e error log point nginx at FDir, so it writes nothing outside the
            // test folder.
            FProcess.Start({"/usr/sbin/nginx", "-p", FDir, "-c", conf, "-e", errorLog}, FDir + "/stdout.log");
        },
        errorLog);
}

void TNginxServer::Stop() { FProcess.Stop(); }

std::string TNginxServer::BaseUrl() const
{
    return std::string(FTls.CertFile.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(FPort);
}

std::vector<THttpRequestRecord> TNginxServer::Requests(std::size_t AMinCount) const
{
    // Matches the ranges log_format written in Start: method, uri, status and the quoted Range
    // header.
    static const std::regex line(R"re(^(\S+) (\S+) (\d+) "(.*)"$)re");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        std::vector<THttpRequestRecord> records;
        for (const std::string& text : Lines(ReadIfExists(FDir + "/access.log"))) {
            std::smatch m;
            if (!std::regex_match(text, m, line))
                throw std::runtime_error("unexpected access log line: " + text);
            // nginx logs "-" for a request without a Range header, and that becomes an empty
            // string; proxied is always false here.
            records.push_back({m[1], m[2], m[4] == "-" ? std::string() : std::string(m[4]), std::stoi(m[3]), false});
        }
        // Log lines can appear only after the response, so reading repeats every 20 ms for up to
        // two seconds until AMinCount records exist; after that, whatever was read is returned
        // even if it is fewer.
        if (records.size() >= AMinCount || std::chrono::steady_clock::now() > deadline)
            return records;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TFaultHttpServer::TFaultHttpServer(std::string ADocRoot, std::string AProxyAuth)
    : FDocRoot(std::move(ADocRoot)), FProxyAuth(std::move(AProxyAuth))
{
}

void TFaultHttpServer::Start()
{
    Stop();
    FDir = TestDir() + "/faultserver-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    fs::create_directories(FDir);
    const std::string output = FDir + "/output.log";
    FPort = StartOnFreePort(
        FProcess,
        [&](int APort) {
            fs::remove(FDir + "/requests.log");
            std::vector<std::string> argv{"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/fault_http_server.py",
                                          "--port", std::to_string(APort), "--root", FDocRoot,
                                          "--log", FDir + "/requests.log"};
            // The proxy-auth option is passed only when a credential was given.
            if (!FProxyAuth.empty()) {
                argv.push_back("--proxy-auth");
                argv.push_back(FProxyAuth);
            }
            FProcess.Start(argv, output);
        },
        output);
}

void TFaultHttpServer::Stop() { FProcess.Stop(); }

std::string TFaultHttpServer::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

std::vector<THttpRequestRecord> TFaultHttpServer::Requests() const
{
    std::vector<THttpRequestRecord> records;
    // Each non-empty line is one JSON object; a line without any of the five keys makes at()
    // throw. The log is read once, without waiting for late lines.
    for (const std::string& text : Lines(ReadIfExists(FDir + "/requests.log"))) {
        const auto j = nlohmann::json::parse(text);
        records.push_back({j.at("method").get<std::string>(), j.at("path").get<std::string>(),
                           j.at("range").get<std::string>(), j.at("status").get<int>(), j.at("proxied").get<bool>()});
    }
    return records;
}

TTamperingRelay::TTamperingRelay(std::string AUpstreamBase) : FUpstream(std::move(AUpstreamBase)) {}

void TTamperingRelay::Start()
{
    Stop();
    FDir = TestDir() + "/relay-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    fs::create_directories(FDir);
    // Written before the relay starts, so a rules file exists from its first request.
    WriteRules();
    const std::string output = FDir + "/output.log";
    FPort = StartOnFreePort(
        FProcess,
        [&](int APort) {
            FProcess.Start({"python3", std::string(ORVOSTORE_TEST_FIXTURES_DIR) + "/tampering_relay.py", "--port",
                            std::to_string(APort), "--upstream", FUpstream, "--rules", FDir + "/rules.json", "--log",
                            FDir + "/requests.log"},
                           output);
        },
        output);
}

void TTamperingRelay::Stop() { FProcess.Stop(); }

std::string TTamperingRelay::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(FPort); }

void TTamperingRelay::FlipLastByte(const std::string& APath) { AddRule(APath, R"({"flip-last-byte": true})"); }

void TTamperingRelay::Replace(const std::string& APath, const std::string& AOld, const std::string& ANew)
{
    // The old and new text are sent as a two-element JSON array under "replace".
    AddRule(APath, nlohmann::json{{"replace", {AOld, ANew}}}.dump());
}

void TTamperingRelay::ServeInstead(const std::string& APath, const std::string& AFile)
{
    AddRule(APath, nlohmann::json{{"body-from", AFile}}.dump());
}

void TTamperingRelay::AnswerStatus(const std::string& APath, int AStatus)
{
    AddRule(APath, nlohmann::json{{"status", AStatus}}.dump());
}

void TTamperingRelay::Clear()
{
    FRules.clear();
    WriteRules();
}

void TTamperingRelay::AddRule(const std::string& APath, const std::string& ARuleJson)
{
    // FRules keeps every call in order, but WriteRules keys them by path, so a later rule for the
    // same path replaces the earlier one in the file.
    FRules.emplace_back(APath, ARuleJson);
    WriteRules();
}

// Written beside and renamed into place: the relay reads the file on every request and must
// never see half of it.
void TTamperingRelay::WriteRules() const
{
    nlohmann::json rules = nlohmann::json::object();
    for (const auto& [path, rule] : FRules)
        rules[path] = nlohmann::json::parse(rule);
    // Both names are in FDir, so the rename replaces rules.json in one step.
    WriteFile(FDir + "/rules.json.new", rules.dump());
    fs::rename(FDir + "/rules.json.new", FDir + "/rules.json");
}

std::vector<std::string> TTamperingRelay::TamperedPaths() const
{
    std::vector<std::string> paths;
    for (const std::string& text : Lines(ReadIfExists(FDir + "/requests.log"))) {
        const auto j = nlohmann::json::parse(text);
        // Only requests whose "tampered" field is non-empty are listed, one entry per request, so
        // the same path can repeat.
        if (!j.at("tampered").get<std::string>().empty())
            paths.push_back(j.at("path").get<std::string>());
    }
    return paths;
}

} // namespace OrvoTest
