// How failures are read: the system's own error numbers in the user texts and the retry ladder,
// which failures climb the ladder and which are shown at once as themselves, a full disk and
// refused credentials told apart from a network problem, a server that answered plain http
// not probed with https on its port.
#include "Apps/AppFailure.h"
#include "Apps/RetryLadder.h"
#include "Apps/SvnErrorText.h"
#include "Transfer/PlainHttpServers.h"
#include "Transfer/SvnError.h"
#include "Base/Exceptions.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

const std::string TextRefused =
    "Impossibile stabilire la connessione con il server. Verificare la propria connessione ad internet.";
const std::string TextUnknownHost = "Impossibile stabilire la connessione con il server. Host sconosciuto.";
const std::string TextCut = "Connessione interrotta dal server.";
const std::string TextDisk = "Si è verificato un errore durante l'installazione. Spazio su disco insufficiente.";

// A ladder host that records what the ladder did; the servers file exists.
class TRecordingHost : public IRetryLadderHost {
public:
    TRecordingHost()
    {
        fs::create_directories(ConfigDir());
        OrvoTest::WriteFile(ServersFile(), "[global]\n");
    }
    std::string ConfigDir() const { return OrvoTest::TestTmp() + "/svnconfig/"; }
    std::string ServersFile() const override { return ConfigDir() + "servers"; }
    std::string SvnConfigDir() const override { return ConfigDir(); }
    bool ExistProxy() const override { return Proxy; }
    bool AskProxy(int) override { return true; }
    std::string SvnURL() const override { return Url; }
    bool PlainHttpAnsweredOnItsPort() const override { return PlainAnswered; }
    void SetSvnURL(const std::string& AUrl) override { Urls.push_back(Url = AUrl); }
    void ShowError(const std::string& AText) override { Shown.push_back(AText); }
    void LogRetry(const std::string&) override {}
    void ReportError(const std::exception&) override {}
    std::string LadderNameVers() const override { return "Calc"; }

    bool Proxy = false;
    bool PlainAnswered = false;
    std::string Url = "http://127.0.0.1:8080/svn/calc";
    std::vector<std::string> Urls;
    std::vector<std::string> Shown;
};

} // namespace

TEST(FailureCodes, LinuxSystemCodesHaveTheTextsOfTheirWindowsTwins)
{
    const struct {
        int Code;
        std::string Text;
    } cases[] = {
        {111, TextRefused},     {101, TextRefused},      {113, TextRefused},     {99, TextRefused},
        {670002, TextUnknownHost}, {670003, TextUnknownHost}, {104, TextCut},    {32, TextCut},
        {28, TextDisk},
        {670005, "Impossibile stabilire la connessione con il server. Host conosciuto, ma i dati ad esso associati "
                 "sono errati."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SvnErrorText(c.Code), c.Text) << c.Code;
    // The proxy row of the ladder knows the Linux numbers of its Windows codes.
    for (int code : {111, 101, 99, 670005})
        EXPECT_TRUE(IsProxyRetryCode(code)) << code;
    EXPECT_FALSE(IsProxyRetryCode(113));
    // A broken pipe is a lost connection, as a reset one.
    EXPECT_TRUE(IsConnectionError(32));
}

TEST(FailureCodes, RefusedCredentialsAreShownAtOnceAndNeverClimbTheLadder)
{
    TRecordingHost host;
    TRetryLadderState state;
    // The library's chain for a wrong password: "unable to connect" around "authentication failed".
    const ESvnError failure("Unable to connect\nAuthentication failed", {170013, 215004});
    TFailureRecord record;
    AnalyseFailure(record, TOpCancel::opcError, &failure, "syncCreateSvnDir", false);
    EXPECT_EQ(record.CodError, CodErrorRepositoryAuth);
    EXPECT_FALSE(AskRetryLadder(state, record.CodError, true, host));
    EXPECT_EQ(state.Last, TRetryType::rtNone);
    EXPECT_TRUE(host.Urls.empty()) << "no rung may switch to https";
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0], "[170001] " + SvnErrorText(170001));
    EXPECT_NE(host.Shown[0].find("password"), std::string::npos);

    // With a proxy on, refused credentials may be the proxy's: the proxy row is offered.
    TFailureRecord viaProxy;
    AnalyseFailure(viaProxy, TOpCancel::opcError, &failure, "syncCreateSvnDir", true);
    EXPECT_EQ(viaProxy.CodError, 170013);
    const ESvnError proxyFailure("Authentication failed", {215004});
    TFailureRecord proxyRecord;
    AnalyseFailure(proxyRecord, TOpCancel::opcError, &proxyFailure, "syncCreateSvnDir", true);
    TRecordingHost proxyHost;
    proxyHost.Proxy = true;
    TRetryLadderState proxyState;
    EXPECT_TRUE(AskRetryLadder(proxyState, proxyRecord.CodError, true, proxyHost));
    EXPECT_EQ(proxyState.Last, TRetryType::rtHttpProxyError);

    // A missing repository or revision is no connection problem either, also when the library
    // wraps it in "unable to connect"; a server's refusal of some other kind still climbs.
    const ESvnError missingPath("Unable to connect\npath not found", {170013, 160013});
    TFailureRecord missingRecord;
    AnalyseFailure(missingRecord, TOpCancel::opcError, &missingPath, "syncCreateSvnDir");
    EXPECT_EQ(missingRecord.CodError, 160013);
    TRecordingHost missingHost;
    TRetryLadderState missing;
    EXPECT_FALSE(AskRetryLadder(missing, missingRecord.CodError, true, missingHost));
    EXPECT_EQ(missing.Last, TRetryType::rtNone);
    TRecordingHost otherHost;
    TRetryLadderState other;
    EXPECT_TRUE(AskRetryLadder(other, 170013, true, otherHost));
}

TEST(FailureCodes, TheLadderShowsTheFirstCauseAndGoesBackToPlainHttpAfterItsHttpsRung)
{
    TRecordingHost host;
    TRetryLadderState state;
    const std::string plain = host.Url;
    // A refused connection starts the climb; the https rung then fails with a TLS error.
    const int failures[] = {111, 111, 111, 120171, 120171};
    std::vector<TRetryType> rungs;
    for (int code : failures) {
        if (!AskRetryLadder(state, code, true, host))
            break;
        rungs.push_back(state.Last);
    }
    ASSERT_GE(host.Urls.size(), 2u);
    EXPECT_EQ(host.Urls[0], "https://127.0.0.1:8080/svn/calc"); // the https rung, and only it
    EXPECT_EQ(host.Url, plain) << "the steps after the https rung use the descriptor's address";
    EXPECT_EQ(state.Last, TRetryType::rtNone);
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0], "[111] " + TextRefused);
}

// A server that answered plain http on the port https would use is not asked over TLS there:
// the climb goes from the rung without chunked requests straight to the default configuration,
// and the error shown is the first one.
TEST(FailureCodes, TheHttpsRungIsSkippedWhereTheServerAnsweredPlainHttpOnItsPort)
{
    TRecordingHost host;
    host.PlainAnswered = true;
    TRetryLadderState state;
    std::vector<TRetryType> rungs;
    for (int i = 0; i < 6 && AskRetryLadder(state, 175002, true, host); ++i)
        rungs.push_back(state.Last);
    EXPECT_EQ(rungs, (std::vector<TRetryType>{TRetryType::rtHttpCodError, TRetryType::rtHttpNoChunkedRequests,
                                              TRetryType::rtHttpsDefault}));
    EXPECT_TRUE(host.Urls.empty()) << host.Urls.front();
    ASSERT_EQ(host.Shown.size(), 1u);
    EXPECT_EQ(host.Shown[0], "[175002] " + SvnErrorText(175002));
}

TEST(FailureCodes, AServersPlainAnswerIsToldFromOneThatAsksForHttps)
{
    const struct {
        std::vector<int> Chain;
        const char* Message;
        bool Plain;
    } failures[] = {
        {{170013, 175002}, "Unable to connect: Unexpected HTTP status 503 'Service Unavailable' on '/svn/calc'", true},
        {{175002}, "Unexpected server error 500 'Internal Server Error' on '/svn/calc'", true},
        {{170013, 215004}, "Unable to connect: Authentication failed", true},
        {{170013, 160013}, "Unable to connect: '/svn/calc' path not found", true},
        // What a port meant for https answers a plain request: https may help there.
        {{170013, 175002}, "Unable to connect: Unexpected HTTP status 400 'Bad Request' on '/svn/calc'", false},
        {{175002}, "Unexpected HTTP status 426 'Upgrade Required' on '/svn/calc'", false},
        {{175002}, "Unexpected HTTP status 301 'Moved Permanently' on '/svn/calc'", false},
        {{170013, 175013}, "Unable to connect: Access to '/svn/calc' forbidden", false},
        // No answer at all, or one the text does not show.
        {{170013, 111}, "Unable to connect: Connection refused", false},
        {{170013, 120171}, "Error running context: An error occurred during SSL communication", false},
        {{175002}, "Stato HTTP inatteso", false},
        {{200015, 175002}, "Operazione annullata: Unexpected HTTP status 503", false},
    };
    for (const auto& f : failures)
        EXPECT_EQ(ShowsPlainHttpAnswer(ESvnError(f.Message, f.Chain)), f.Plain) << f.Message;

    ForgetPlainHttpAnswers();
    NotePlainHttpAnswer("http://orvo@127.0.0.1:8080/svn/calc");
    NotePlainHttpAnswer("http://example.com/svn/calc");
    NotePlainHttpAnswer("http://[::1]:8081/svn/calc");
    NotePlainHttpAnswer("https://127.0.0.1:8443/svn/calc"); // not a plain answer
    const struct {
        const char* Url;
        bool Answered;
    } urls[] = {
        {"http://127.0.0.1:8080/svn/runtime", true},
        {"HTTP://127.0.0.1:8080/svn/calc", true},
        {"http://[::1]:8081/svn", true},
        {"http://example.com:80/svn", true},
        {"http://127.0.0.1:8081/svn/calc", false},
        {"https://127.0.0.1:8080/svn/calc", false},
        {"http://127.0.0.1:8443/svn/calc", false},
        // Without a port https goes to another one than the plain answer came from.
        {"http://example.com/svn/calc", false},
        {"http://[::1]/svn", false},
    };
    for (const auto& u : urls)
        EXPECT_EQ(PlainHttpAnsweredOnItsPort(u.Url), u.Answered) << u.Url;
    ForgetPlainHttpAnswers();
    EXPECT_FALSE(PlainHttpAnsweredOnItsPort("http://127.0.0.1:8080/svn/runtime"));
}

TEST(FailureCodes, AFullDiskIsNotANetworkProblemAndKeepsTheCache)
{
    const struct {
        const char* Name;
        std::exception_ptr Error;
    } cases[] = {
        {"inside the working copy", std::make_exception_ptr(ESvnError("No space left on device", {155010, 28}))},
        {"copying into the install folder", std::make_exception_ptr(EAcException("No space left on device", 28))},
        {"quota", std::make_exception_ptr(EAcException("Disk quota exceeded", 122))},
    };
    for (const auto& c : cases) {
        TFailureRecord record;
        TFailureOutcome outcome;
        try {
            std::rethrow_exception(c.Error);
        } catch (const std::exception& e) {
            outcome = AnalyseFailure(record, TOpCancel::opcError, &e, "syncDownload");
        }
        EXPECT_TRUE(IsDiskFullCode(record.CodError)) << c.Name;
        EXPECT_TRUE(outcome.KeepCache) << c.Name;
        EXPECT_EQ(outcome.OpCancel, TOpCancel::opcStop) << c.Name;
        EXPECT_EQ(record.InfoError.rfind(TextDisk, 0), 0u) << c.Name << ": " << record.InfoError;
        // Never climbs the ladder.
        TRecordingHost host;
        TRetryLadderState state;
        EXPECT_FALSE(AskRetryLadder(state, record.CodError, record.IsSvnError, host)) << c.Name;
    }
    // An ordinary failure still discards the cache.
    TFailureRecord other;
    const EAcException broken("broken", 20);
    EXPECT_FALSE(AnalyseFailure(other, TOpCancel::opcError, &broken, "syncDownload").KeepCache);
}
