// Resumable downloads against real servers on 127.0.0.1: nginx for the well-behaved cases and the
// fault-injecting server for wrong answers, cut connections, slow transfers and a proxy.
#include "Transfer/AcHTTPClient.h"
#include "Base/Exceptions.h"
#include "Transfer/Sha256.h"

#include "Fixtures/HttpServers.h"
#include "Fixtures/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <optional>
#include <random>
#include <thread>

namespace fs = std::filesystem;
using namespace OrvoStore;
using namespace OrvoTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

constexpr std::size_t cFileSize = 1'500'017; // odd, so that no buffer size divides it


struct TProgressCall {
    std::int64_t Start, End, ContentLength, ReadCount;
};

class AcHTTPClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FWww = TestDir() + "/www";
        FSource = RandomBytes(cFileSize, 7);
        WriteFile(FWww + "/data.bin", FSource);
        fs::create_directories(TestDir() + "/out");
        FDest = TestDir() + "/out/data.bin";
    }

    std::string Parts() const { return FDest + ".parts"; }
    std::string Wrapped(const std::string& AUrl, const std::string& AMessage) const
    {
        return "SrcUrl: " + AUrl + " - DestFileName: " + FDest + "; " + AMessage;
    }

    // Runs a download that must fail and answers its exception.
    static EAcHTTPException Failure(TAcHTTPClient& AClient, const std::string& AUrl, const std::string& ADest)
    {
        try {
            const bool result = AClient.Download(AUrl, ADest);
            ADD_FAILURE() << "Download answered " << result << " instead of failing";
        } catch (const EAcHTTPException& E) {
            return E;
        }
        return EAcHTTPException("no failure", 0);
    }

    std::string FWww;
    std::string FSource;
    std::string FDest;
};

TEST_F(AcHTTPClientTest, FullDownloadFromNginxMatchesTheSourceAndReportsProgress)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    TAcHTTPClient client;
    std::vector<TProgressCall> calls;
    client.SetOnProgress([&](TAcHTTPClient& Sender, std::int64_t AStart, std::int64_t AEnd, std::int64_t ALength,
                             std::int64_t ARead, std::int64_t, std::int64_t, bool&) {
        EXPECT_EQ(&Sender, &client);
        calls.push_back({AStart, AEnd, ALength, ARead});
    });

    ASSERT_TRUE(client.Download(nginx.BaseUrl() + "/data.bin", FDest));

    EXPECT_EQ(ReadFile(FDest), FSource);
    EXPECT_FALSE(fs::exists(Parts()));
    ASSERT_FALSE(calls.empty());
    for (const auto& c : calls) {
        EXPECT_EQ(c.Start, 0);
        EXPECT_EQ(c.End, static_cast<std::int64_t>(cFileSize));
    }
    EXPECT_EQ(calls.back().ContentLength, static_cast<std::int64_t>(cFileSize));
    EXPECT_EQ(calls.back().ReadCount, static_cast<std::int64_t>(cFileSize));
    const auto requests = nginx.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Method, "HEAD");
    EXPECT_EQ(requests[1].Method, "GET");
    EXPECT_EQ(requests[1].Range, "");
    EXPECT_EQ(requests[1].Status, 200);
}

TEST_F(AcHTTPClientTest, PartialFileIsContinuedWithARangeRequest)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    constexpr std::size_t have = 600'000;
    WriteFile(Parts(), FSource.substr(0, have));
    TAcHTTPClient client;
    std::optional<TProgressCall> last;
    client.SetOnProgress([&](TAcHTTPClient&, std::int64_t AStart, std::int64_t AEnd, std::int64_t ALength,
                             std::int64_t ARead, std::int64_t, std::int64_t, bool&) {
        last = TProgressCall{AStart, AEnd, ALength, ARead};
    });

    ASSERT_TRUE(client.Download(nginx.BaseUrl() + "/data.bin", FDest));

    EXPECT_EQ(ReadFile(FDest), FSource);
    EXPECT_FALSE(fs::exists(Parts()));
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->Start, static_cast<std::int64_t>(have));
    EXPECT_EQ(last->ContentLength, static_cast<std::int64_t>(cFileSize - have));
    EXPECT_EQ(last->ReadCount, static_cast<std::int64_t>(cFileSize - have));
    const auto requests = nginx.Requests(2);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Method, "GET");
    EXPECT_EQ(requests[1].Range, "bytes=600000-" + std::to_string(cFileSize - 1));
    EXPECT_EQ(requests[1].Status, 206);
}

TEST_F(AcHTTPClientTest, CompletePartialFileIsRenamedWithoutAnyGet)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(Parts(), FSource);
    TAcHTTPClient client;

    ASSERT_TRUE(client.Download(nginx.BaseUrl() + "/data.bin", FDest));

    EXPECT_EQ(ReadFile(FDest), FSource);
    EXPECT_FALSE(fs::exists(Parts()));
    const auto requests = nginx.Requests(1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Method, "HEAD");
}

TEST_F(AcHTTPClientTest, ExistingTargetIsUntouchedAndNothingIsRequested)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(FDest, "already here");
    WriteFile(Parts(), "old partial");
    TAcHTTPClient client;

    EXPECT_TRUE(client.Download(nginx.BaseUrl() + "/data.bin", FDest));

    EXPECT_EQ(ReadFile(FDest), "already here");
    EXPECT_EQ(ReadFile(Parts()), "old partial");
    EXPECT_TRUE(nginx.Requests().empty());
}

TEST_F(AcHTTPClientTest, EmptyArgumentsFailBeforeAnyRequestAndTouchNoFile)
{
    TFaultHttpServer server(FWww);
    server.Start();
    WriteFile(Parts(), "keep me");
    TAcHTTPClient client;
    const std::string url = server.BaseUrl() + "/data.bin";
    struct TCase {
        std::string Url, Dest;
        int Code;
        std::string Message;
    };
    const TCase cases[] = {
        {"", FDest, -2009, "SrcUrl:  - DestFileName: " + FDest + "; SrcUrl VUOTO"},
        {" \t ", FDest, -2009, "SrcUrl:  \t  - DestFileName: " + FDest + "; SrcUrl VUOTO"},
        {url, "", -2010, "SrcUrl: " + url + " - DestFileName: ; DestFileName VUOTO"},
        {url, "  ", -2010, "SrcUrl: " + url + " - DestFileName:   ; DestFileName VUOTO"},
    };
    for (const auto& c : cases) {
        const auto E = Failure(client, c.Url, c.Dest);
        EXPECT_EQ(E.ErrorCode(), c.Code);
        EXPECT_EQ(std::string(E.what()), c.Message);
    }
    EXPECT_EQ(ReadFile(Parts()), "keep me");
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AcHTTPClientTest, HeadNotFoundKeepsThePartialFile)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(Parts(), FSource.substr(0, 1000));
    TAcHTTPClient client;
    const std::string url = nginx.BaseUrl() + "/missing.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2003);
    EXPECT_EQ(std::string(E.what()), Wrapped(url, "Head con status code 404: Not Found"));
    EXPECT_EQ(ReadFile(Parts()), FSource.substr(0, 1000));
    EXPECT_FALSE(fs::exists(FDest));
}

TEST_F(AcHTTPClientTest, EmptyFileOnTheServerIsAnInvalidLengthAndKeepsThePartialFile)
{
    WriteFile(FWww + "/empty.bin", "");
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(Parts(), "abc");
    TAcHTTPClient client;
    const std::string url = nginx.BaseUrl() + "/empty.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2004);
    EXPECT_EQ(std::string(E.what()), Wrapped(url, "ContentLength \"0\" non è un valore valido"));
    EXPECT_EQ(ReadFile(Parts()), "abc");
}

TEST_F(AcHTTPClientTest, PartialFileLargerThanTheServerFileIsDeleted)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(Parts(), FSource + "tail");
    TAcHTTPClient client;
    const std::string url = nginx.BaseUrl() + "/data.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2007);
    EXPECT_EQ(std::string(E.what()), Wrapped(url, "Size " + std::to_string(cFileSize + 4) +
                                                      " maggiore di ContentLength " + std::to_string(cFileSize)));
    EXPECT_FALSE(fs::exists(Parts()));
    EXPECT_FALSE(fs::exists(FDest));
    EXPECT_EQ(nginx.Requests(1).size(), 1u); // the HEAD only
}

TEST_F(AcHTTPClientTest, FailedRenameDeletesThePartialFile)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    fs::create_directories(FDest); // a folder where the file should go: the final rename fails
    TAcHTTPClient client;
    const std::string url = nginx.BaseUrl() + "/data.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2001);
    EXPECT_THAT(std::string(E.what()),
                HasSubstr("; RenameFile da " + Parts() + " a " + FDest + ": " +
                          std::make_error_code(std::errc::file_exists).message()));
    EXPECT_FALSE(fs::exists(Parts()));
    EXPECT_TRUE(fs::is_directory(FDest));
}

TEST_F(AcHTTPClientTest, ServerWithoutRangeSupportMakesEveryRetryStartFromZero)
{
    TFaultHttpServer server(FWww);
    server.Start();
    const std::string url = server.BaseUrl() + "/noranges/data.bin";
    // Stale bytes shorter and longer than the file: both are replaced by the whole file.
    for (const std::size_t stale : {std::size_t{700'000}, cFileSize + 5000}) {
        SCOPED_TRACE(stale);
        fs::remove(FDest);
        WriteFile(Parts(), RandomBytes(stale, 99));
        TAcHTTPClient client;
        ASSERT_TRUE(client.Download(url, FDest));
        EXPECT_EQ(ReadFile(FDest), FSource);
        EXPECT_FALSE(fs::exists(Parts()));
        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().Method, "GET");
        EXPECT_EQ(requests.back().Range, ""); // no range was asked
    }
}

TEST_F(AcHTTPClientTest, RangeRequestAnsweredWith200DeletesThePartialFile)
{
    TFaultHttpServer server(FWww);
    server.Start();
    WriteFile(Parts(), FSource.substr(0, 500'000));
    TAcHTTPClient client;
    const std::string url = server.BaseUrl() + "/ignore-range/data.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2005);
    EXPECT_EQ(std::string(E.what()), Wrapped(url, "Range request con status code \"200\""));
    EXPECT_FALSE(fs::exists(Parts()));
    EXPECT_FALSE(fs::exists(FDest));
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].Range, "bytes=500000-" + std::to_string(cFileSize - 1));
}

TEST_F(AcHTTPClientTest, GetAnsweredWithAnErrorStatusDeletesThePartialFile)
{
    TFaultHttpServer server(FWww);
    server.Start();
    WriteFile(Parts(), ""); // an empty partial file: the whole file is asked for
    TAcHTTPClient client;
    const std::string url = server.BaseUrl() + "/get-status/500/data.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2006);
    EXPECT_EQ(std::string(E.what()), Wrapped(url, "Get request con status code \"500\""));
    EXPECT_FALSE(fs::exists(Parts()));
    EXPECT_FALSE(fs::exists(FDest));
}

TEST_F(AcHTTPClientTest, CutConnectionKeepsThePartialFileAndTheNextCallCompletesIt)
{
    TFaultHttpServer server(FWww);
    server.Start();
    // Cut once during a whole-file transfer and once during a range transfer.
    struct TCase {
        std::size_t Have, Cut;
    } cases[] = {{0, 400'000}, {100'000, 300'000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Have);
        fs::remove(FDest);
        WriteFile(Parts(), FSource.substr(0, c.Have));
        const std::string url = server.BaseUrl() + "/cut-once/" + std::to_string(c.Cut) + "/data.bin";
        TAcHTTPClient client;

        const auto E = Failure(client, url, FDest);
        EXPECT_EQ(E.ErrorCode(), -2000);
        EXPECT_THAT(std::string(E.what()), HasSubstr("SrcUrl: " + url + " - DestFileName: " + FDest + "; "));
        ASSERT_TRUE(fs::exists(Parts()));
        EXPECT_EQ(ReadFile(Parts()), FSource.substr(0, c.Have + c.Cut));

        ASSERT_TRUE(client.Download(url, FDest));
        EXPECT_EQ(ReadFile(FDest), FSource);
        EXPECT_FALSE(fs::exists(Parts()));
        const auto requests = server.Requests();
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().Range, "bytes=" + std::to_string(c.Have + c.Cut) + "-" + std::to_string(cFileSize - 1));
        EXPECT_EQ(requests.back().Status, 206);
    }
}

TEST_F(AcHTTPClientTest, TheDigestOnTheFlyIsThatOfTheCompletedFileHoweverItWasCompleted)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    TFaultHttpServer server(FWww);
    server.Start();
    const std::string whole = Sha256Hex(FSource);
    // Kept bytes (nullopt: no partial file), the address, and whether a digest is expected.
    struct TCase {
        const char* Name;
        std::optional<std::string> Kept;
        std::string Url;
        bool Digest;
    } cases[] = {
        {"whole file", std::nullopt, nginx.BaseUrl() + "/data.bin", true},
        {"kept part continued", FSource.substr(0, 600'000), nginx.BaseUrl() + "/data.bin", true},
        {"kept part complete", FSource, nginx.BaseUrl() + "/data.bin", true},
        {"stale bytes, no ranges", RandomBytes(700'000, 99), server.BaseUrl() + "/noranges/data.bin", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(FDest);
        fs::remove(Parts());
        if (c.Kept)
            WriteFile(Parts(), *c.Kept);
        TAcHTTPClient client;
        client.SetDigestOnTheFly(true);
        ASSERT_TRUE(client.Download(c.Url, FDest));
        EXPECT_EQ(ReadFile(FDest), FSource);
        EXPECT_EQ(client.DownloadDigest(), whole);
    }

    // A cut transfer has no digest; the call that completes it has the whole file's.
    fs::remove(FDest);
    const std::string cut = server.BaseUrl() + "/cut-once/400000/data.bin";
    TAcHTTPClient client;
    client.SetDigestOnTheFly(true);
    Failure(client, cut, FDest);
    EXPECT_EQ(client.DownloadDigest(), "");
    ASSERT_TRUE(client.Download(cut, FDest));
    EXPECT_EQ(client.DownloadDigest(), whole);
    // The target already there: nothing was downloaded, so nothing is known of its bytes.
    ASSERT_TRUE(client.Download(cut, FDest));
    EXPECT_EQ(client.DownloadDigest(), "");
    // Not asked for: none.
    fs::remove(FDest);
    TAcHTTPClient plain;
    ASSERT_TRUE(plain.Download(nginx.BaseUrl() + "/data.bin", FDest));
    EXPECT_EQ(plain.DownloadDigest(), "");
}

TEST_F(AcHTTPClientTest, AbortFromTheProgressEventKeepsThePartialFileForTheNextCall)
{
    TFaultHttpServer server(FWww);
    server.Start();
    TAcHTTPClient client;
    client.SetOnProgress([](TAcHTTPClient&, std::int64_t, std::int64_t, std::int64_t, std::int64_t ARead,
                            std::int64_t, std::int64_t, bool& Abort) {
        if (ARead >= 100'000)
            Abort = true;
    });

    EXPECT_FALSE(client.Download(server.BaseUrl() + "/slow/10/16384/data.bin", FDest));

    EXPECT_FALSE(fs::exists(FDest));
    const std::string partial = ReadFile(Parts());
    EXPECT_GE(partial.size(), 100'000u);
    EXPECT_LT(partial.size(), cFileSize);
    EXPECT_EQ(partial, FSource.substr(0, partial.size()));

    client.SetOnProgress(nullptr);
    ASSERT_TRUE(client.Download(server.BaseUrl() + "/data.bin", FDest));
    EXPECT_EQ(ReadFile(FDest), FSource);
    EXPECT_EQ(server.Requests().back().Range, "bytes=" + std::to_string(partial.size()) + "-" + std::to_string(cFileSize - 1));
}

TEST_F(AcHTTPClientTest, CancelDownloadFromAnotherThreadEndsTheTransferEarly)
{
    TFaultHttpServer server(FWww);
    server.Start();
    TAcHTTPClient client;
    client.SetCancelDownload(true); // a new download starts afresh: this stale request is forgotten
    std::atomic<bool> receiving{false};
    client.SetOnProgress([&](TAcHTTPClient&, std::int64_t, std::int64_t, std::int64_t, std::int64_t ARead,
                             std::int64_t, std::int64_t, bool&) {
        if (ARead > 0)
            receiving = true;
    });
    std::thread canceller([&] {
        while (!receiving)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        client.SetCancelDownload(true);
    });

    const bool result = client.Download(server.BaseUrl() + "/slow/20/8192/data.bin", FDest);
    canceller.join();

    EXPECT_FALSE(result);
    EXPECT_FALSE(fs::exists(FDest));
    const std::string partial = ReadFile(Parts());
    EXPECT_GT(partial.size(), 0u);
    EXPECT_LT(partial.size(), cFileSize);
    EXPECT_EQ(partial, FSource.substr(0, partial.size()));
}

TEST_F(AcHTTPClientTest, CancelDuringTheHeadRequestEndsEarlyWithoutError)
{
    TFaultHttpServer server(FWww);
    server.Start();
    WriteFile(Parts(), "partial");
    TAcHTTPClient client;
    // The server holds its answer for a minute; the cancel request must end the wait. It is
    // repeated because a download clears a request made before it started.
    std::atomic<bool> done{false};
    std::thread canceller([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            client.SetCancelDownload(true);
        }
    });

    const bool result = client.Download(server.BaseUrl() + "/hang/60000/data.bin", FDest);
    done = true;
    canceller.join();

    EXPECT_FALSE(result);
    EXPECT_EQ(ReadFile(Parts()), "partial");
    EXPECT_FALSE(fs::exists(FDest));
}

TEST_F(AcHTTPClientTest, RedirectsAreFollowedForHeadAndGet)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    WriteFile(Parts(), FSource.substr(0, 250'000));
    TAcHTTPClient client;

    ASSERT_TRUE(client.Download(nginx.BaseUrl() + "/moved/data.bin", FDest));

    EXPECT_EQ(ReadFile(FDest), FSource);
    const auto requests = nginx.Requests(4);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].Status, 302);
    EXPECT_EQ(requests[2].Status, 302);
    EXPECT_EQ(requests[3].Path, "/data.bin");
    EXPECT_EQ(requests[3].Status, 206);
}

TEST_F(AcHTTPClientTest, FaultyProgressHandlerDoesNotBreakTheDownload)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    TAcHTTPClient client;
    client.SetOnProgress([](TAcHTTPClient&, std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t,
                            std::int64_t, bool&) { throw std::runtime_error("handler fault"); });

    ASSERT_TRUE(client.Download(nginx.BaseUrl() + "/data.bin", FDest));
    EXPECT_EQ(ReadFile(FDest), FSource);
}

TEST_F(AcHTTPClientTest, StalledServerTimesOutAndKeepsThePartialFile)
{
    TFaultHttpServer server(FWww);
    server.Start();
    // A server that never answers the HEAD, and one that stops after the first 4096 bytes.
    struct TCase {
        std::string Path;
        std::size_t KeptBytes;
    } cases[] = {{"/hang/60000/data.bin", 10}, {"/slow/60000/4096/data.bin", 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.KeptBytes == 10)
            WriteFile(Parts(), FSource.substr(0, 10));
        else
            fs::remove(Parts());
        TAcHTTPClient client;
        client.HTTPClient().ReadTimeoutMs = 1000;

        const auto E = Failure(client, server.BaseUrl() + c.Path, FDest);

        EXPECT_EQ(E.ErrorCode(), -2000);
        EXPECT_THAT(std::string(E.what()), HasSubstr("Timeout"));
        EXPECT_EQ(ReadFile(Parts()), FSource.substr(0, c.KeptBytes));
    }
}

TEST_F(AcHTTPClientTest, RefusedConnectionKeepsThePartialFile)
{
    WriteFile(Parts(), "partial");
    TAcHTTPClient client;
    const std::string url = "http://127.0.0.1:" + std::to_string(FreeTcpPort()) + "/data.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2000);
    EXPECT_THAT(std::string(E.what()), HasSubstr(Wrapped(url, "")));
    EXPECT_EQ(ReadFile(Parts()), "partial");
}

TEST_F(AcHTTPClientTest, DownloadGoesThroughTheProxyWithItsCredentials)
{
    const std::string password = "s3cr=t p@ss:word";
    TFaultHttpServer proxy(FWww, "proxyuser:" + password);
    proxy.Start();
    TConfigProxy config = TConfigProxy::Create();
    config.ExistProxy = true;
    config.Host = "127.0.0.1";
    config.Port = std::to_string(proxy.Port());
    config.Username = "proxyuser";
    config.Password = password;
    // The origin name does not resolve: only the proxy can answer for it.
    const std::string url = "http://files.invalid/data.bin";

    TAcHTTPClient client;
    client.HTTPClient().SetProxy(config);
    ASSERT_TRUE(client.Download(url, FDest));
    EXPECT_EQ(ReadFile(FDest), FSource);
    const auto requests = proxy.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_TRUE(requests.back().Proxied);
    EXPECT_EQ(requests.back().Status, 200);

    // A wrong password is refused by the proxy, and neither password appears in the message.
    fs::remove(FDest);
    config.Password = "wrong-Secret-42";
    TAcHTTPClient refused;
    refused.HTTPClient().SetProxy(config);
    const auto E = Failure(refused, url, FDest);
    EXPECT_EQ(E.ErrorCode(), -2003);
    EXPECT_THAT(std::string(E.what()), HasSubstr("Head con status code 407: Proxy Authentication Required"));
    EXPECT_THAT(std::string(E.what()), Not(HasSubstr("wrong-Secret-42")));
    EXPECT_THAT(std::string(E.what()), Not(HasSubstr(password)));
}

TEST_F(AcHTTPClientTest, ProxyPortMustBeANumber)
{
    TConfigProxy config = TConfigProxy::Create();
    config.ExistProxy = true;
    config.Host = "127.0.0.1";
    TAcHTTPClient client;
    for (const std::string port : {"", "80a", "-1", "0", "65536", "80 80", "+80"}) {
        config.Port = port;
        EXPECT_THROW(client.HTTPClient().SetProxy(config), EConvertError) << '"' << port << '"';
    }
    config.Port = " 8080 ";
    EXPECT_NO_THROW(client.HTTPClient().SetProxy(config));
    EXPECT_EQ(client.HTTPClient().ProxyParams.Port, 8080);
    config.ExistProxy = false; // settings kept but switched off: no proxy
    client.HTTPClient().SetProxy(config);
    EXPECT_TRUE(client.HTTPClient().ProxyParams.Host.empty());
}

TEST_F(AcHTTPClientTest, PasswordInTheAddressIsMaskedInMessages)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    TAcHTTPClient client;
    const std::string url = "http://reader:Hidden-Pw-9@127.0.0.1:" + std::to_string(nginx.Port()) + "/missing.bin";

    const auto E = Failure(client, url, FDest);

    EXPECT_EQ(E.ErrorCode(), -2003);
    EXPECT_THAT(std::string(E.what()), HasSubstr("SrcUrl: http://reader:***@127.0.0.1:"));
    EXPECT_THAT(std::string(E.what()), Not(HasSubstr("Hidden-Pw-9")));
}

TEST_F(AcHTTPClientTest, HttpsNeedsATrustedCertificate)
{
    const auto cert = MakeSelfSignedCertificate(TestDir() + "/tls");
    TNginxServer nginx(FWww, cert);
    nginx.Start();
    const std::string url = nginx.BaseUrl() + "/data.bin";

    TAcHTTPClient untrusting;
    const auto E = Failure(untrusting, url, FDest);
    EXPECT_EQ(E.ErrorCode(), -2000);
    EXPECT_THAT(std::string(E.what()), HasSubstr("certificate"));
    EXPECT_FALSE(fs::exists(FDest));
    EXPECT_TRUE(nginx.Requests().empty()); // refused during the handshake

    TAcHTTPClient trusting;
    trusting.HTTPClient().CAFile = cert.CertFile;
    ASSERT_TRUE(trusting.Download(url, FDest));
    EXPECT_EQ(ReadFile(FDest), FSource);
}

TEST_F(AcHTTPClientTest, HeadAnswersStatusLengthAndHeaders)
{
    TNginxServer nginx(FWww);
    nginx.Start();
    TCurlHTTPClient http;

    const auto found = http.Head(nginx.BaseUrl() + "/data.bin");
    EXPECT_EQ(found.StatusCode, 200);
    EXPECT_EQ(found.StatusText, "OK");
    EXPECT_EQ(found.ContentLength, static_cast<std::int64_t>(cFileSize));
    EXPECT_EQ(found.Header("accept-ranges"), "bytes");
    EXPECT_FALSE(found.Aborted);

    const auto missing = http.Head(nginx.BaseUrl() + "/nothing-here");
    EXPECT_EQ(missing.StatusCode, 404);
    EXPECT_EQ(missing.StatusText, "Not Found");
    EXPECT_EQ(missing.Header("X-Not-There"), "");
}

} // namespace
