// The maker's two other ways of making offline packages, run through the packed setup program:
// the master copy ("-CREATEBOOT -CREATEMASTER": the data files beside the setup program, the
// release mark "Setup_<release>.acc" and the shared master cache of data files named in
// Config.ini) and the offline setup that the main window starts ("-CREATEBOOT
// -CREASETUPOFFLINE", setup type 40, or 41 when the release is published as web data).
#include "OfflinePackageFixture.h"

#include "Transfer/Sha256.h"

#include "Fixtures/HttpServers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class OfflineSwitchesE2E : public OrvoTest::TOfflinePackageFixture {};

const std::vector<std::string> kDataFiles = OrvoTest::PackageDataFiles();

} // namespace

TEST_F(OfflineSwitchesE2E, TheMasterRunWritesTheReleaseMarkAndTheNextMasterComesFromTheMasterCache)
{
    const std::string masterCache = OrvoTest::TestDir() + "/master-cache/";
    OrvoTest::WriteFile(First.Root + "/opt/Orvo/_ConfigStore/Config.ini",
                        "[CD_MASTER]\r\nDirCacheDataFiles=" + masterCache + "\r\n");

    const std::string folder = MakerFolder("release-a");
    const auto built = Run(First, {folder + "setup", "-CREATEBOOT", "-CREATEMASTER"});
    ASSERT_EQ(built.ExitCode, 0) << built.Output;
    // The master copy is made in the setup's own folder and carries no second setup program.
    EXPECT_EQ(OrvoTest::ReadFile(folder + "Setup_30200.acc"), "Calc PRO v.3.00 - IT - x64 - (3.0.1.30200)\r\n");
    EXPECT_FALSE(fs::exists(folder + "Setup.exe"));
    EXPECT_FALSE(fs::exists(First.Root + "/opt/Orvo/SETUP"));
    for (const std::string& name : kDataFiles) {
        ASSERT_TRUE(fs::exists(masterCache + name)) << name;
        EXPECT_EQ(Sha256OfFile(folder + "DataFiles/" + name), Sha256OfFile(masterCache + name)) << name;
    }
    EXPECT_TRUE(Logged(First, "tpsetupCreaMaster"));
    EXPECT_TRUE(Logged(First, "stlgSyncSaveDataFile"));
    EXPECT_FALSE(fs::exists(First.InstallDir("Calc")));

    // The next master copy of the release takes the data files from the master cache: the
    // repositories are out of reach.
    Server->Stop();
    const std::string again = MakerFolder("release-b");
    const auto copied = Run(First, {again + "setup", "-CREATEBOOT", "-CREATEMASTER"});
    ASSERT_EQ(copied.ExitCode, 0) << copied.Output;
    EXPECT_EQ(OrvoTest::ReadFile(again + "Setup_30200.acc"), "Calc PRO v.3.00 - IT - x64 - (3.0.1.30200)\r\n");
    for (const std::string& name : kDataFiles)
        EXPECT_EQ(Sha256OfFile(again + "DataFiles/" + name), Sha256OfFile(masterCache + name)) << name;
}

TEST_F(OfflineSwitchesE2E, TheOfflineSetupRunBuildsThePackageFromTheRepositoriesOrFromTheWebData)
{
    // As the main window's command starts it.
    const std::string setup = PackSetup();
    const auto built = Run(First, {setup, "-CREATEBOOT", "-CREASETUPOFFLINE"});
    ASSERT_EQ(built.ExitCode, 0) << built.Output;
    const std::string package = First.Root + "/opt/Orvo/SETUP/Calc/";
    EXPECT_TRUE(fs::exists(package + "Setup.exe"));
    for (const std::string& name : kDataFiles)
        EXPECT_TRUE(fs::exists(package + "DataFiles/" + name)) << name;
    EXPECT_TRUE(Logged(First, "tpsetupCreaOffLine"));
    EXPECT_FALSE(Logged(First, "tpsetupCreaOffLineWebCD"));

    // With the release published as web data the second machine's offline setup downloads the
    // data files instead of checking the repositories out.
    const std::string www = OrvoTest::TestDir() + "/www";
    PublishWebData(package, www, "/OrvoStore/Data");
    OrvoTest::TNginxServer nginx(www);
    nginx.Start();
    const int calcBefore = RepositoryRequests("calc"), runtimeBefore = RepositoryRequests("runtime");
    const auto fromWeb =
        Run(Second, {setup, "-CREATEBOOT", "-CREASETUPOFFLINE"}, {"ORVOSTORE_DOWNLOAD_BASE=" + nginx.BaseUrl()});
    ASSERT_EQ(fromWeb.ExitCode, 0) << fromWeb.Output;
    const std::string secondPackage = Second.Root + "/opt/Orvo/SETUP/Calc/";
    EXPECT_TRUE(fs::exists(secondPackage + "Setup.exe"));
    for (const std::string& name : kDataFiles)
        EXPECT_EQ(Sha256OfFile(secondPackage + "DataFiles/" + name), Sha256OfFile(package + "DataFiles/" + name))
            << name;
    EXPECT_EQ(RepositoryRequests("calc"), calcBefore);
    EXPECT_EQ(RepositoryRequests("runtime"), runtimeBefore);
    EXPECT_TRUE(Logged(Second, "tpsetupCreaOffLineWebCD"));
    EXPECT_TRUE(Logged(Second, "stlgEndDataDownLoad"));
    EXPECT_FALSE(fs::exists(Second.InstallDir("Calc")));
}
