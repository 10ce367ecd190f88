// An offline package written into a folder that is not only the package's: the setup removes
// what an earlier package of its own recorded there and nothing else.
#include "E2E/OfflinePackageFixture.h"

#include "Transfer/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class PackageFolderFaults : public OrvoTest::TOfflinePackageFixture {};

const std::vector<std::string> kDataFiles = OrvoTest::PackageDataFiles();

} // namespace

TEST_F(PackageFolderFaults, AMasterCopyInAFolderOfTheUsersKeepsTheirFilesAndReplacesOnlyItsOwn)
{
    // The program's name is part of the folder's name, and the folder holds more than a package.
    const std::string masterCache = OrvoTest::TestDir() + "/master-cache/";
    OrvoTest::WriteFile(First.Root + "/opt/Orvo/_ConfigStore/Config.ini",
                        "[CD_MASTER]\r\nDirCacheDataFiles=" + masterCache + "\r\n");
    const std::string folder = MakerFolder("MyCalculations");
    OrvoTest::WriteFile(folder + "notes.txt", "the user's own\n");
    OrvoTest::WriteFile(OrvoTest::TestDir() + "/maker/victim.txt", "beside the folder\n");
    // A record that names places outside its folder: those lines are not followed.
    OrvoTest::WriteFile(folder + "OfflinePackage.info", "OfflinePackage.info\n../victim.txt\n" +
                                                            OrvoTest::TestDir() + "/maker/victim.txt\n");

    for (int run = 0; run < 2; ++run) {
        const auto built = Run(First, {folder + "setup", "-CREATEBOOT", "-CREATEMASTER"});
        ASSERT_EQ(built.ExitCode, 0) << built.Output;
        EXPECT_EQ(OrvoTest::ReadFile(folder + "notes.txt"), "the user's own\n") << run;
        EXPECT_TRUE(fs::exists(folder + "setup")) << run;
        EXPECT_EQ(OrvoTest::ReadFile(OrvoTest::TestDir() + "/maker/victim.txt"), "beside the folder\n");
        EXPECT_NE(built.Output.find("contiene anche file che non fanno parte del pacchetto offline"),
                  std::string::npos) << built.Output;
        EXPECT_NE(OrvoTest::ReadFile(First.LogFile()).find("notes.txt"), std::string::npos) << run;
        EXPECT_EQ(OrvoTest::ReadFile(folder + "Setup_30200.acc"), "Calc PRO v.3.00 - IT - x64 - (3.0.1.30200)\r\n");
        for (const std::string& name : kDataFiles)
            EXPECT_EQ(Sha256OfFile(folder + "DataFiles/" + name), Sha256OfFile(masterCache + name)) << name;
        // The package's own record names what it made there.
        const std::string record = OrvoTest::ReadFile(folder + "OfflinePackage.info");
        EXPECT_NE(record.find("DataFiles/" + kDataFiles[0] + "\n"), std::string::npos) << record;
        EXPECT_NE(record.find("Setup_30200.acc\n"), std::string::npos) << record;
        EXPECT_EQ(record.find("victim"), std::string::npos) << record;
    }

    // A folder that holds nothing but an earlier package is cleared of it and nobody is told.
    fs::remove(folder + "notes.txt");
    OrvoTest::WriteFile(folder + "DataFiles/Old_Release.data", "from the earlier package\n");
    OrvoTest::WriteFile(folder + "OfflinePackage.info",
                        OrvoTest::ReadFile(folder + "OfflinePackage.info") + "DataFiles/Old_Release.data\n");
    const auto again = Run(First, {folder + "setup", "-CREATEBOOT", "-CREATEMASTER"});
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_FALSE(fs::exists(folder + "DataFiles/Old_Release.data"));
    EXPECT_EQ(again.Output.find("contiene anche file"), std::string::npos) << again.Output;
}
