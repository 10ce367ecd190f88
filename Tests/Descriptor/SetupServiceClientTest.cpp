/*
 * Tests the setup-service client against a local fixture server: query building, envelope parsing,
 * descriptor and tester requests, report uploads, error mapping, redirects, HTTPS checks, settings
 * lookup, time-outs, abort and stored proxy settings. Each test starts a TSetupServiceFixture,
 * drives the TRESTConnect or HTTP functions, then compares the requests the fixture recorded,
 * including path, query, parameters, authorization and user agent. WithDescriptors makes the
 * fixture serve the sample descriptor for kCalcId and list that id as a tester. Failed answers
 * surface as ERESTException. Transport failures surface as EServiceHttpError, whose code is the
 * HTTP status or -1 when no answer arrived. Several tests set environment variables that
 * TServiceSettings::Load reads.
 */
#include "Descriptor/ConfigProxyStore.h"
#include "Transfer/ServiceHttp.h"
#include "Descriptor/SetupServiceClient.h"
#include "DescriptorSamples.h"
#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ProxyServer.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Utils/Scramble.h"

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace OrvoStore;
using OrvoTest::TSetupServiceFixture;
using OrvoTest::TSetupServiceOptions;

namespace {

// Used as the descriptor file name, as the path segment of requests and as the tester id.
const std::string kCalcId = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
// Path prefix every service request must carry under the base address.
const std::string kApi = "/OrvoStoreSetup/REST/v4/";

// A descriptors folder whose GetInfoSetup/<kCalcId> answer is the sample document.
std::string DescriptorsDir()
{
    const std::string dir = OrvoTest::TestDir() + "/descriptors";
    std::filesystem::create_directories(dir);
    // The fixture answers GetInfoSetup/<id> from <id>.json in this folder.
    OrvoTest::WriteFile(dir + "/" + kCalcId + ".json", OrvoTest::CalcSetupJson());
    return dir;
}

TSetupServiceOptions WithDescriptors()
{
    TSetupServiceOptions options;
    options.DescriptorsDir = DescriptorsDir();
    options.Testers = {kCalcId};
    return options;
}

// Runs the call and returns the caught exception of the given type. If nothing is thrown, it
// records a failure and returns a placeholder built from ("", 0), so the caller's checks fail
// instead of crashing. Exceptions of other types leave the test.
template <typename TException, typename TCall>
TException Raised(TCall ACall)
{
    try {
        ACall();
    } catch (const TException& e) {
        return e;
    }
    ADD_FAILURE() << "no exception raised";
    return TException("", 0);
}

} // namespace

// A "?" is added when the URL has none, and an "&" when it does not already end with one. Each set
// option then adds "name=1&", isAbilitaSospesa before isAbilitaTest whatever the bit order. Zero
// leaves the URL unchanged.
TEST(SetupServiceClient, OptionsAreAppendedAsQueryParameters)
{
    EXPECT_EQ(AppendInfoSetupOptions("u", 0), "u");
    EXPECT_EQ(AppendInfoSetupOptions("u", isAbilitaSospesa), "u?isAbilitaSospesa=1&");
    EXPECT_EQ(AppendInfoSetupOptions("u?a=1", isAbilitaTest), "u?a=1&isAbilitaTest=1&");
    EXPECT_EQ(AppendInfoSetupOptions("u?a=1&", isAbilitaTest | isAbilitaSospesa),
              "u?a=1&isAbilitaSospesa=1&isAbilitaTest=1&");
}

TEST(SetupServiceClient, EnvelopeAndReportMarker)
{
    // A null Msg comes back as the text "null", and the Response member stays a JSON value that
    // can be indexed.
    const TRESTEnvelope ok = TRESTSrv::CheckEnvelope(R"({"Response":{"A":1},"Result":true,"Msg":null})");
    EXPECT_TRUE(ok.Result);
    EXPECT_EQ(ok.Msg, "null");
    ASSERT_TRUE(ok.HasResponse);
    EXPECT_EQ(ok.Response["A"], 1);

    // With no Result member, Result is false and Msg is the fixed anomaly text. A string "1"
    // counts as true, and text that is not JSON throws.
    const TRESTEnvelope noResult = TRESTSrv::CheckEnvelope(R"({"Response":{}})");
    EXPECT_FALSE(noResult.Result);
    EXPECT_EQ(noResult.Msg, "Risposta REST anomala");
    EXPECT_EQ(TRESTSrv::CheckEnvelope(R"({"Result":"1","Msg":"x"})").Result, true);
    EXPECT_THROW(TRESTSrv::CheckEnvelope("{\"Response\":"), ERESTException);

    // By these three cases the marker is the Result member set to true, matched regardless of
    // case, with no blank after the colon and another member after it.
    EXPECT_TRUE(TRESTConnect::IsReportAccepted(R"({"Response":{},"RESULT":TRUE,"Msg":null})"));
    EXPECT_FALSE(TRESTConnect::IsReportAccepted(R"({"Response":{},"Msg":null,"Result":true})"));
    EXPECT_FALSE(TRESTConnect::IsReportAccepted(R"({"Response":{},"Result": true,"Msg":null})"));
}

TEST(SetupServiceClient, DescriptorRequestsUsePathsOptionsAndBasicAuth)
{
    TSetupServiceFixture service(WithDescriptors());

    // Both options are passed, so the first request's query holds both parameters.
    auto list = TRESTConnect::GetInfoSetupList(kCalcId, isAbilitaSospesa | isAbilitaTest);
    ASSERT_EQ(list->Count(), 1u);
    EXPECT_EQ(list->GetMaster().ProgramName, "Calc");
    // The credential arrives in clear; the sample descriptor holds it in scrambled form.
    EXPECT_EQ(list->GetMaster().SvnPwd, "Rd#2026!pass");
    EXPECT_EQ(list->GetMaster().LsDip->size(), 2u);

    TDatiApp master;
    master.IDLicenza = kCalcId;
    master.IsTest = true;
    // GetUpgradeSetup adds isAbilitaTest only when IsTest is set, giving the queries of requests 1
    // and 2.
    EXPECT_EQ(TRESTConnect::GetUpgradeSetup(master)->Count(), 1u);
    master.IsTest = false;
    EXPECT_EQ(TRESTConnect::GetUpgradeSetup(master)->Count(), 1u);
    // The history request puts IdStorico before the option parameters.
    EXPECT_EQ(TRESTConnect::GetInfoStoricoSetupList(kCalcId, 42, isAbilitaTest)->Count(), 1u);
    EXPECT_TRUE(TRESTConnect::IsTester(kCalcId));
    EXPECT_FALSE(TRESTConnect::IsTester("11111111-2222-3333-4444-555555555555"));
    EXPECT_EQ(TRESTConnect::CheckREST(), "OrvoStore setup service OK");

    const auto requests = service.Requests();
    // Seven calls, seven requests: both IsTester calls reach the service; requests[5] is the
    // second of them.
    ASSERT_EQ(requests.size(), 7u);
    const std::string info = kApi + "GetInfoSetup/" + kCalcId;
    EXPECT_EQ(requests[0].Path, info);
    EXPECT_EQ(requests[0].Query, "isAbilitaSospesa=1&isAbilitaTest=1&");
    EXPECT_EQ(requests[1].Query, "isAbilitaTest=1&");
    EXPECT_EQ(requests[2].Query, "");
    EXPECT_EQ(requests[3].Path, info);
    EXPECT_EQ(requests[3].Query, "IdStorico=42&isAbilitaTest=1&");
    EXPECT_EQ(requests[4].Path, kApi + "IsTester/" + kCalcId);
    EXPECT_EQ(requests[6].Path, kApi + "Check/");
    // Every request, whatever its path, carries the same Basic credentials and user agent.
    for (const auto& request : requests) {
        EXPECT_EQ(request.Authorization, service.ExpectedAuthorization()) << request.Path;
        EXPECT_EQ(request.UserAgent, "OrvoStoreClient");
    }
}

TEST(SetupServiceClient, FailedAnswersRaiseTheirMessages)
{
    TSetupServiceFixture service(WithDescriptors());
    // The fixture answers these special ids with a missing licence, text that is not JSON and an
    // envelope without Result; failed-result gives a false Result whose Msg becomes the message.
    EXPECT_STREQ(Raised<ERESTException>([] { TRESTConnect::GetInfoSetupList("unknown-id", 0); }).what(),
                 "Licenza unknown-id non trovata");
    EXPECT_STREQ(Raised<ERESTException>([] { TRESTConnect::GetInfoSetupList("not-json", 0); }).what(),
                 "No Response from REST service");
    EXPECT_STREQ(Raised<ERESTException>([] { TRESTConnect::GetInfoSetupList("no-result", 0); }).what(),
                 "Risposta REST anomala");
    EXPECT_STREQ(Raised<ERESTException>([] { TRESTConnect::IsTester("failed-result"); }).what(), "Servizio sospeso");
    // An HTTP error status keeps its number as the error code.
    const auto status = Raised<EServiceHttpError>([] { TRESTConnect::GetInfoSetupList("status-500", 0); });
    EXPECT_EQ(status.ErrorCode(), 500);

    // A wrong password is refused by the service; the message never carries the password.
    setenv("ORVOSTORE_SERVICE_PASSWORD", "wrong-secret-991", 1);
    const auto refused = Raised<EServiceHttpError>([] { TRESTConnect::IsTester(kCalcId); });
    EXPECT_EQ(refused.ErrorCode(), 401);
    EXPECT_EQ(std::string(refused.what()).find("wrong-secret-991"), std::string::npos);
    EXPECT_FALSE(TRESTConnect::SendLogSetup(TLogSetup(), kCalcId));
}

// The fixture is started without descriptors; reports need none.
TEST(SetupServiceClient, ReportsSendEveryFieldEncodedInOrder)
{
    TSetupServiceFixture service;
    TLogSetup entry;
    entry.IdProvider = "A1B2C3D4-E5F6-4711-8899-AABBCCDDEEFF";
    entry.IDLocalMachine = "0F0E0D0C-0000-1111-2222-333344445555";
    entry.IDCurrentUser = "12345678-AAAA-BBBB-CCCC-DDDDEEEEFFFF";
    entry.IdRilascio = 11516;
    entry.FileName = "Calc Setup.exe";
    entry.Stato = 1620;
    entry.Info = "stlgInError [LOAD_STATE] - a&b=c?d";
    entry.AppProgramName = "Città";
    entry.AppProgramType = "PRO";
    entry.AppVersioneStr = "9.00d";
    entry.AppVersione = 9.5;
    entry.AppLngExt = "IT";
    entry.Nome = "CalcPRO_IT";
    entry.VersioneSetup = "1.8.8.4";
    entry.TypeSetup = 10;
    entry.SyncOperation = 30;
    // Above the 32-bit signed range, and BytesDwn above 32 bits, so both must be sent as written
    // here without truncation.
    entry.Durata = 4000000000u;
    entry.DurataDwn = 12;
    entry.BytesDwn = 9876543210LL;
    entry.CodError = -2008;
    entry.Eccezioni = "Errore: 100% fallito\r\n+più";
    // Data and PostResult are set but must not appear among the parameters below.
    entry.Data = "not sent";
    entry.PostResult = "not sent";
    EXPECT_TRUE(TRESTConnect::SendLogSetup(entry, kCalcId));

    TLogDownload download;
    download.IPAddress = "192.0.2.7";
    download.IdLicenza = kCalcId;
    download.FileName = "Calc_PRO_Win64_IT_11516.data";
    download.DataOraDownload = "12/12/2026 10:00:00";
    download.ByteSend = 100;
    download.DataOraFineDownload = "12/12/2026 10:01:00";
    download.Referer = "https://www.orvo.example/?a=1&b=2";
    download.UserAgent = "OrvoStoreClient";
    EXPECT_TRUE(TRESTConnect::SendLogDownload(download));
    // An answer whose "Result" is the last member does not hold the marker.
    EXPECT_FALSE(TRESTConnect::SendLogSetup(entry, "result-last"));

    const auto requests = service.Requests();
    // The third request is the rejected report; it is counted but its content is not checked.
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].Path, kApi + "SetLogSetup/" + kCalcId);
    using TPairs = std::vector<std::pair<std::string, std::string>>;
    // The order is fixed and differs from the setting order above: Stato comes after Nome.
    // AppVersione 9.5 is written as "9.5".
    EXPECT_EQ(requests[0].Params,
              (TPairs{{"IdProvider", entry.IdProvider}, {"IdLocalMachine", entry.IDLocalMachine},
                      {"IdCurrentUser", entry.IDCurrentUser}, {"IdRilascio", "11516"},
                      {"FileName", "Calc Setup.exe"}, {"Info", entry.Info}, {"AppProgramName", "Città"},
                      {"AppProgramType", "PRO"}, {"AppVersioneStr", "9.00d"}, {"AppVersione", "9.5"},
                      {"AppLngExt", "IT"}, {"Nome", "CalcPRO_IT"}, {"Stato", "1620"},
                      {"VersioneSetup", "1.8.8.4"}, {"TypeSetup", "10"}, {"SyncOperation", "30"},
                      {"Durata", "4000000000"}, {"DurataDwn", "12"}, {"BytesDwn", "9876543210"},
                      {"CodError", "-2008"}, {"Eccezioni", entry.Eccezioni}}));
    // Percent-encoding of the UTF-8 bytes; blanks are %20, never "+".
    EXPECT_NE(requests[0].Query.find("AppProgramName=Citt%C3%A0&"), std::string::npos);
    EXPECT_NE(requests[0].Query.find("FileName=Calc%20Setup.exe&"), std::string::npos);
    EXPECT_NE(requests[0].Query.find("Eccezioni=Errore%3A%20100%25%20fallito%0D%0A%2Bpi%C3%B9"), std::string::npos);

    EXPECT_EQ(requests[1].Path, kApi + "SetLogDownload/" + kCalcId);
    // IPAddress goes as "IpAddress", and FileSize, not set in this test, goes as -1.
    EXPECT_EQ(requests[1].Params,
              (TPairs{{"IpAddress", "192.0.2.7"}, {"FileName", download.FileName},
                      {"DataOraDownload", download.DataOraDownload}, {"ByteSend", "100"}, {"FileSize", "-1"},
                      {"DataOraFineDownload", download.DataOraFineDownload}, {"Referer", download.Referer},
                      {"UserAgent", "OrvoStoreClient"}}));
    for (const auto& request : requests)
        EXPECT_EQ(request.Authorization, service.ExpectedAuthorization());
}

TEST(SetupServiceClient, ServiceDownFailsQuicklyAndReportsAreSwallowed)
{
    TSetupServiceFixture service(WithDescriptors());
    // The port now refuses connections, so every call below fails at connect time.
    service.Stop();
    const auto start = std::chrono::steady_clock::now();
    const auto down = Raised<EServiceHttpError>([] { TRESTConnect::GetInfoSetupList(kCalcId, 0); });
    // No answer at all gives code -1; the report calls turn the failure into false.
    EXPECT_EQ(down.ErrorCode(), -1);
    EXPECT_FALSE(TRESTConnect::SendLogSetup(TLogSetup(), kCalcId));
    EXPECT_FALSE(TRESTConnect::SendLogDownload(TLogDownload()));
    // Refused connections do not wait for the connect time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(SetupServiceClient, RedirectsAreFollowedWithTheCredentials)
{
    TSetupServiceFixture service(WithDescriptors());
    // The base points under /moved/; the fixture redirects to the real path. This variable stays
    // set when the test ends.
    setenv("ORVOSTORE_SERVICE_BASE", (service.BaseUrl() + "/moved/").c_str(), 1);
    // The service is always reached directly: proxies named by the environment are ignored.
    const int deadPort = OrvoTest::FreeTcpPort();
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        setenv(name, ("http://127.0.0.1:" + std::to_string(deadPort)).c_str(), 1);
    // The call is made between setting and clearing the proxy variables so they cannot reach other
    // tests.
    const bool tester = TRESTConnect::IsTester(kCalcId);
    for (const char* name : {"http_proxy", "HTTPS_PROXY", "ALL_PROXY"})
        unsetenv(name);
    EXPECT_TRUE(tester);
    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Two requests: the redirected one and its target, which still carries the credentials.
    EXPECT_EQ(requests[0].Path, "/moved" + kApi + "IsTester/" + kCalcId);
    EXPECT_EQ(requests[1].Path, kApi + "IsTester/" + kCalcId);
    EXPECT_EQ(requests[1].Authorization, service.ExpectedAuthorization());
}

TEST(SetupServiceClient, HttpsVerifiesTheServerCertificate)
{
    TSetupServiceOptions options = WithDescriptors();
    options.Https = true;
    {
        // With the fixture's certificate trusted, one request is served.
        TSetupServiceFixture trusted(options);
        EXPECT_TRUE(TRESTConnect::IsTester(kCalcId));
        EXPECT_EQ(trusted.Requests().size(), 1u);
    }
    // Without trust the handshake fails, so the call ends with -1 before any HTTP request reaches
    // the server.
    options.TrustCertificate = false;
    TSetupServiceFixture untrusted(options);
    const auto refused = Raised<EServiceHttpError>([] { TRESTConnect::IsTester(kCalcId); });
    EXPECT_EQ(refused.ErrorCode(), -1);
    EXPECT_TRUE(untrusted.Requests().empty());
}

TEST(ServiceSettings, EnvironmentThenConfigIniThenDefaults)
{
    for (const char* name : {"ORVOSTORE_SERVICE_BASE", "ORVOSTORE_SERVICE_USER", "ORVOSTORE_SERVICE_PASSWORD",
                             "ORVOSTORE_SERVICE_CA_FILE"})
        unsetenv(name);
    // With none of the four variables set and no Config.ini yet, the built-in values apply.
    TServiceSettings defaults = TServiceSettings::Load();
    EXPECT_EQ(defaults.Base, kServiceDefaultBase);
    EXPECT_EQ(defaults.User, "OrvoStoreSetupV4");
    EXPECT_EQ(defaults.Password.size(), 24u);
    EXPECT_EQ(defaults.ApiRoot(), std::string(kServiceDefaultBase) + "/OrvoStoreSetup/REST/v4/");

    const std::string config = OrvoTest::TestRoot() + "/opt/Orvo/_ConfigStore/Config.ini";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    // Section and keys are found among unrelated ones. The blanks around the Base value are
    // dropped. The password is stored scrambled with ScrambleText and loaded in clear.
    OrvoTest::WriteFile(config, "[CD_MASTER]\r\nDirCacheDataFiles=/x\r\n[Setup_Service]\r\nBase = https://svc.test:8443/ \r\n"
                                "User=maker\r\nPassword=" + ScrambleText("ini-secret") + "\r\n");
    TServiceSettings fromIni = TServiceSettings::Load();
    EXPECT_EQ(fromIni.Base, "https://svc.test:8443/");
    EXPECT_EQ(fromIni.ApiRoot(), "https://svc.test:8443/OrvoStoreSetup/REST/v4/");
    EXPECT_EQ(fromIni.User, "maker");
    EXPECT_EQ(fromIni.Password, "ini-secret");

    setenv("ORVOSTORE_SERVICE_BASE", "http://127.0.0.1:1", 1);
    setenv("ORVOSTORE_SERVICE_PASSWORD", "from-env", 1);
    // The environment overrides base and password while User still comes from Config.ini, so each
    // key is resolved on its own.
    TServiceSettings fromEnv = TServiceSettings::Load();
    EXPECT_EQ(fromEnv.Base, "http://127.0.0.1:1");
    EXPECT_EQ(fromEnv.User, "maker");
    EXPECT_EQ(fromEnv.Password, "from-env");
    unsetenv("ORVOSTORE_SERVICE_BASE");
    unsetenv("ORVOSTORE_SERVICE_PASSWORD");
}

TEST(ServiceSettings, ABrokenScrambledPasswordFallsBackToTheDefault)
{
    unsetenv("ORVOSTORE_SERVICE_PASSWORD");
    const std::string builtIn = TServiceSettings::Load().Password;
    const std::string config = OrvoTest::TestRoot() + "/opt/Orvo/_ConfigStore/Config.ini";
    std::filesystem::create_directories(std::filesystem::path(config).parent_path());
    // An uppercase section name is found too. A password that cannot be unscrambled falls back to
    // the built-in one rather than to an empty or garbled one.
    OrvoTest::WriteFile(config, "[SETUP_SERVICE]\nPassword=not-hex\n");
    EXPECT_EQ(TServiceSettings::Load().Password, builtIn);
    EXPECT_FALSE(builtIn.empty());
}

TEST(SetupServiceClient, AStalledAnswerEndsAtTheReadTimeout)
{
    TSetupServiceFixture service;
    const auto start = std::chrono::steady_clock::now();
    // The fixture's "slow" path holds back its answer, so the call must end through the time-outs
    // passed here, with -1.
    const auto stalled = Raised<EServiceHttpError>([&] {
        TRESTSrv::doHTTPRequest(service.BaseUrl() + kApi + "IsTester/slow", "OrvoStoreSetupV4", "fixture-key-7c1e",
                                "OrvoStoreClient", 5000, 1000);
    });
    EXPECT_EQ(stalled.ErrorCode(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SetupServiceClient, AnAbortEndsARequestInProgressAtOnceAndRefusesTheNext)
{
    TSetupServiceFixture service;
    TServiceHttpRequest request;
    // The request object is reused below with another URL.
    request.Url = service.BaseUrl() + kApi + "IsTester/slow"; // the body comes after 30 seconds
    request.Username = "OrvoStoreSetupV4";
    request.Password = "fixture-key-7c1e";
    request.ReadTimeoutMs = 60000;
    TServiceHttpAbort abort;
    request.Abort = &abort;
    std::atomic<int> code{0};
    const auto start = std::chrono::steady_clock::now();
    std::thread sender([&] {
        try {
            ServiceHttpGet(request);
            code = 1;
        } catch (const EServiceHttpError& e) {
            code = e.ErrorCode();
        }
    });
    // Waits so the request is already under way when the abort comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(500)); // headers received, body awaited
    abort.Abort();
    sender.join();
    // The abort ends the request with -1, well before the 60 s read time-out or the 30 s answer.
    EXPECT_EQ(code.load(), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The same abort ends a later request before it connects.
    const std::size_t served = service.Requests().size();
    request.Url = service.BaseUrl() + kApi + "IsTester/" + kCalcId;
    // The abort stays in effect: the next request with the same abort fails before reaching the
    // server, so the served count is unchanged.
    EXPECT_THROW(ServiceHttpGet(request), EServiceHttpError);
    EXPECT_EQ(service.Requests().size(), served);
}

TEST(SetupServiceClient, TheStoredProxySettingsCarryEveryRequest)
{
    TSetupServiceFixture service(WithDescriptors());
    OrvoTest::TProxyServer proxy(OrvoTest::TestDir() + "/proxy");
    proxy.Start();
    // The four cases are: proxy on; proxy on with a wrong password; proxy stored but off; and a
    // port that is not a number.
    struct Case {
        const char* Name;
        bool ExistProxy;
        std::string Port, Password;
        bool Answered;    // the service answered
        bool ThroughProxy; // the proxy saw the requests
    } cases[] = {
        {"switched on", true, std::to_string(proxy.Port()), proxy.Password(), true, true},
        {"wrong proxy password", true, std::to_string(proxy.Port()), "wrong-pw", false, true},
        {"switched off", false, std::to_string(proxy.Port()), proxy.Password(), true, false},
        {"port not a number", true, "31x", proxy.Password(), false, false},
    };
    // Each answered case adds two served requests, IsTester and SendLogDownload.
    std::size_t serviceRequests = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TConfigProxy settings;
        settings.ExistProxy = c.ExistProxy;
        settings.Host = "127.0.0.1";
        settings.Port = c.Port;
        settings.Username = proxy.User();
        settings.Password = c.Password;
        // The settings are stored before each call; the client must pick them up for the requests
        // of that case.
        ASSERT_TRUE(SaveConfigProxy(settings));
        const std::size_t logBefore = proxy.AccessLog().size();
        bool answered = false;
        try {
            answered = TRESTConnect::IsTester(kCalcId);
        } catch (const EServiceHttpError& e) {
            // A failing request's message must not contain the proxy password given.
            EXPECT_EQ(std::string(e.what()).find(c.Password), std::string::npos) << "no secret in the message";
        }
        EXPECT_EQ(answered, c.Answered);
        // A report goes the same way.
        TRESTConnect::SendLogDownload(TLogDownload());
        serviceRequests += c.Answered ? 2 : 0;
        EXPECT_EQ(service.Requests().size(), serviceRequests);

        // The proxy's log: "<client> <user> "<request line>" <status>" per request it received
        // (written after the answer: the requests that went through it are waited for).
        std::vector<std::string> seen;
        // Finds a new log line from the proxy user for a GET of the absolute service URL plus path
        // that ended with status 200.
        const auto passed = [&](const std::string& path) {
            return std::any_of(seen.begin(), seen.end(), [&](const std::string& line) {
                return line.find(" " + proxy.User() + " \"GET " + service.BaseUrl() + kApi + path) != std::string::npos &&
                       line.size() > 4 && line.compare(line.size() - 4, 4, " 200") == 0;
            });
        };
        // Keeps only lines added since this case began; std::min keeps the start inside the log.
        // The case is ready when the report has passed, or for refused cases when two lines are
        // in.
        const auto read = [&] {
            const auto log = proxy.AccessLog();
            seen.assign(log.begin() + static_cast<std::ptrdiff_t>(std::min(logBefore, log.size())), log.end());
            return c.Answered ? passed("SetLogDownload/") : seen.size() >= 2;
        };
        // Waits only when the proxy should see traffic; otherwise one read checks that nothing
        // went through it.
        if (c.ThroughProxy)
            OrvoTest::WaitUntil(read, 10.0);
        else
            read();
        EXPECT_EQ(!seen.empty(), c.ThroughProxy) << proxy.ErrorLog();
        // With the wrong password the proxy logs the requests but never with 200; with the bad
        // port it sees nothing at all.
        EXPECT_EQ(passed("IsTester/" + kCalcId), c.Answered && c.ThroughProxy);
        EXPECT_EQ(passed("SetLogDownload/"), c.Answered && c.ThroughProxy);
    }
}
