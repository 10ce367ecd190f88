// Server certificates are verified: a self-signed certificate is refused unless its CA is
// configured, through the engine or through the configuration folder's servers file.
#include "Transfer/SvnConfigFile.h"
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

TEST(SvnEngineHttpsTest, ASelfSignedCertificateIsRefusedUnlessItsCaIsConfigured)
{
    TSvnServerOptions options;
    options.Https = true;
    TSvnHttpServer server(TestTmp() + "/apache", options);
    auto& repo = server.Repository("calc");
    repo.Commit({"put", repo.Content("x\n"), "x.txt"});
    server.Start();
    const std::string wc = TestTmp() + "/Cache/calc/";

    auto untrusted = MakeEngine(server.Url("calc"), wc, options.User, options.Password);
    TEngineRecorder rec;
    rec.Attach(*untrusted);
    EXPECT_FALSE(untrusted->Checkout(1));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcError);
    EXPECT_NE(rec.Errors[0].Message.find("ertificate"), std::string::npos) << rec.Errors[0].Message;
    std::string info;
    int code = 0;
    EXPECT_FALSE(untrusted->CheckConnection(info, code));
    EXPECT_NE(code, 0);
    EXPECT_FALSE(std::filesystem::exists(wc + "x.txt"));
    untrusted.reset();

    // The CA handed to the engine.
    auto trusted = MakeEngine(server.Url("calc"), wc, options.User, options.Password, {}, server.CertificateFile());
    TEngineRecorder rec2;
    rec2.Attach(*trusted);
    ASSERT_TRUE(trusted->Checkout(1)) << rec2.Errors[0].Message;
    EXPECT_EQ(ReadFile(wc + "x.txt"), "x\n");
    const std::string servers = trusted->ConfigDir() + "servers";
    trusted.reset();

    // The CA named in the servers file of the configuration folder.
    WriteSvnConfigValue(servers, "global", "ssl-authority-files", server.CertificateFile());
    auto configured = MakeEngine(server.Url("calc"), wc, options.User, options.Password);
    EXPECT_TRUE(configured->CheckConnection(info, code)) << info;
    // Nothing about the accepted certificate was remembered.
    const std::string auth = configured->ConfigDir() + "auth";
    if (std::filesystem::exists(auth)) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(auth))
            EXPECT_TRUE(e.is_directory()) << e.path();
    }
}

// A listener on 127.0.0.1 that ends every connection it accepts at once, before any answer, as
// a TCP relay does whose server is gone: it sends the end of the stream, drops what the client
// sends and closes when the client does (a reset instead would make the library give up).
// Stops with the object.
class TClosingListener {
public:
    TClosingListener()
    {
        FSocket = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (FSocket < 0 || bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(FSocket, 64) != 0)
            return;
        socklen_t length = sizeof address;
        getsockname(FSocket, reinterpret_cast<sockaddr*>(&address), &length);
        FPort = ntohs(address.sin_port);
        FThread = std::thread([this] { Serve(); });
    }
    ~TClosingListener()
    {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        if (FSocket >= 0)
            close(FSocket);
    }
    int Port() const { return FPort; }
    std::atomic<int> Accepted{0};

private:
    void Serve()
    {
        std::vector<pollfd> fds = {{FSocket, POLLIN, 0}};
        while (!FStop) {
            if (poll(fds.data(), fds.size(), 100) <= 0)
                continue;
            for (std::size_t i = fds.size(); i-- > 1;) {
                if (!fds[i].revents)
                    continue;
                char drop[4096];
                if (read(fds[i].fd, drop, sizeof drop) <= 0) {
                    close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<std::ptrdiff_t>(i));
                }
            }
            if (fds[0].revents & POLLIN) {
                const int client = accept4(FSocket, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) {
                    ++Accepted;
                    shutdown(client, SHUT_WR);
                    fds.push_back({client, POLLIN, 0});
                }
            }
        }
        for (std::size_t i = 1; i < fds.size(); ++i)
            close(fds[i].fd);
    }

    int FSocket = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST(SvnEngineHttpsTest, AnAddressThatClosesEveryConnectionAtOnceEndsAsALostConnection)
{
    // Over https the library reconnects after every close without a byte of answer, and would
    // do so for as long as the process lives.
    TClosingListener listener;
    ASSERT_GT(listener.Port(), 0);
    const std::string wc = TestTmp() + "/Cache/calc/";
    auto engine = MakeEngine("https://127.0.0.1:" + std::to_string(listener.Port()) + "/svn/calc", wc, "orvo", "pw");
    TEngineRecorder rec;
    rec.Attach(*engine);
    EXPECT_FALSE(engine->Checkout(1));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcConnectionTimedOut) << rec.Errors[0].Message;
    EXPECT_EQ(rec.Errors[0].Code, CodErrorTransferStalled) << rec.Errors[0].Message;
    EXPECT_GT(listener.Accepted.load(), 0);
}

} // namespace
