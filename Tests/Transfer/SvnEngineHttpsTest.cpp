// Server certificates are verified: a self-signed certificate is refused unless its CA is
// configured, through the engine or through the configuration folder's servers file.
#include "Transfer/SvnConfigFile.h"
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
