// A web-data install behind the user's proxy, end to end: the stored proxy settings of
// Config.ini carry the package description and the data files through an authenticating
// forward proxy (Apache), whose access log names each request and the proxy user.
#include "OfflinePackageFixture.h"

#include "Descriptor/ConfigProxyStore.h"

#include "Fixtures/HttpServers.h"
#include "Fixtures/ProxyServer.h"
#include "Fixtures/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace OrvoStore;

namespace {

class WebDataProxyE2E : public OrvoTest::TOfflinePackageFixture {};

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST_F(WebDataProxyE2E, TheWebDataComeThroughTheStoredProxyInTheNameOfItsUser)
{
    const std::string package = CreateBoot();
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/OrvoStore/Data");
    OrvoTest::TNginxServer nginx(www);
    nginx.Start();
    OrvoTest::TProxyServer proxy(OrvoTest::TestDir() + "/proxy");
    proxy.Start();
    {
        // The second machine's user has set the proxy in the options.
        OrvoTest::TScopedEnv root("ORVOSTORE_ROOT", Second.Root);
        TConfigProxy settings;
        settings.ExistProxy = true;
        settings.Host = "127.0.0.1";
        settings.Port = std::to_string(proxy.Port());
        settings.Username = proxy.User();
        settings.Password = proxy.Password();
        ASSERT_TRUE(SaveConfigProxy(settings));
    }
    const int calcBefore = RepositoryRequests("calc");

    const auto run = Run(Second, {PackSetup()}, {"ORVOSTORE_DOWNLOAD_BASE=" + nginx.BaseUrl()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalledExport(Second, Calc);
    EXPECT_EQ(RepositoryRequests("calc"), calcBefore);
    EXPECT_TRUE(Logged(Second, "stlgEndDataDownLoad"));

    const auto log = proxy.AccessLog();
    const auto passed = [&](const std::string& method, const std::string& path) {
        const std::string line = " " + proxy.User() + " \"" + method + " " + nginx.BaseUrl() + path;
        return std::any_of(log.begin(), log.end(), [&](const std::string& entry) {
            return entry.find(line) != std::string::npos && entry.ends_with(" 200");
        });
    };
    EXPECT_TRUE(passed("GET", "/OrvoStore/Info/Calc/3/PRO_Win64_IT/30200.info")) << Joined(log);
    EXPECT_TRUE(passed("HEAD", "/OrvoStore/Data/Calc_PRO_Win64_IT_30200.data")) << Joined(log);
    EXPECT_TRUE(passed("GET", "/OrvoStore/Data/Calc_PRO_Win64_IT_30200.data")) << Joined(log);
    EXPECT_TRUE(passed("GET", "/OrvoStore/Data/Runtime_Win64_IT_30101.data")) << Joined(log);
    // The password went to the proxy only: it is in no log of the second machine.
    EXPECT_EQ(OrvoTest::ReadFile(Second.LogFile()).find(proxy.Password()), std::string::npos);
}
