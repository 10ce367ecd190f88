// The data file of a web package against a line that drops its connections: each attempt
// continues the file with a range request from where the last one stopped, in the same run.
#include "E2E/OfflinePackageFixture.h"

#include "Fixtures/HttpServers.h"

#include <gtest/gtest.h>

namespace {

// A master of five files of 256 KiB: its data file holds every file twice (working file and
// pristine copy), far more than the 200 KiB a connection carries.
class WebDataFaults : public OrvoTest::TOfflinePackageFixture {
protected:
    std::size_t CalcFileSize() const override { return 256 * 1024; }
};

} // namespace

TEST_F(WebDataFaults, ADataFileCutEvery200KiBIsContinuedInTheSameRun)
{
    const std::string package = CreateBoot();
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/cut/204800/OrvoStore/Data");
    OrvoTest::TFaultHttpServer server(www);
    server.Start();

    const auto run = Run(Second, {PackSetup()}, {"ORVOSTORE_DOWNLOAD_BASE=" + server.BaseUrl()});
    ASSERT_EQ(run.ExitCode, 0) << run.Output;
    ExpectInstalledExport(Second, Runtime);
    ExpectInstalledExport(Second, Calc);
    // Every request after the first continued the file: each asked from further on.
    std::vector<long long> starts;
    for (const auto& request : server.Requests())
        if (request.Method == "GET" && request.Path.find("Calc_PRO_Win64_IT_30200.data") != std::string::npos)
            starts.push_back(request.Range.rfind("bytes=", 0) == 0 ? std::stoll(request.Range.substr(6)) : 0);
    ASSERT_GT(starts.size(), 3u);
    EXPECT_EQ(starts.front(), 0);
    for (std::size_t i = 1; i < starts.size(); ++i)
        EXPECT_GT(starts[i], starts[i - 1]) << "request " << i;
}
