// The first stage of the packed setup on this machine: it unpacks the carried run-time once into
// the private resource folder and reuses it, replaces a run-time that is not whole, refuses a
// temporary area that is not the user's own, starts the program so that what the program starts
// sees nothing of the carried run-time, and run-times no setup uses go when a setup ends.
#include "Descriptor/AcResourceStream.h"
#include "Fixtures/SetupDescriptorJson.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

class CarriedRunTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        Repo = std::make_unique<TSvnRepository>(TestDir() + "/repo");
        // The hook records the environment the setup gives what it starts.
        Repo->Commit({"mkdir", ".InstallInfo", "put", Repo->Content("Calc 3.00\n"), "readme.txt",
                      "put", Repo->Content("env > \"$AppInstallDir$/hook-env.txt\"\n"), ".InstallInfo/AfterInstallFiles"});
        TDescriptorApp master;
        master.SetupId = "7C8D9E0F-1A2B-4C3D-8E4F-5A6B7C8D9E0F";
        master.Release = 50300;
        master.Name = "Calc";
        master.SvnUrl = Repo->FileUrl();
        master.Revision = Repo->Head();
        master.User = "u";
        master.Password = "p";
        OrvoStore::TAcInfoLicenza holder;
        holder.FDataJson = SetupDescriptorJson(master, {}).dump(2);
        Setup = TestDir() + "/setup/Calc_Setup";
        fs::create_directories(TestDir() + "/setup");
        holder.SaveResFileCopy(ORVOSTORE_PORTABLE_TEMPLATE, Setup);
    }

    // Runs the setup on the console with the test's temporary area and system root.
    TToolResult Run(const std::vector<std::string>& switches = {"-SILENTMODE", "-FORCECONNECTION"})
    {
        std::vector<std::string> argv = {"env", "ORVOSTORE_FRONTEND=console",
                                         "ORVOSTORE_SERVICE_BASE=http://127.0.0.1:9/", Setup};
        argv.insert(argv.end(), switches.begin(), switches.end());
        return RunTool(argv);
    }

    // Runs the uninstaller the installation keeps (the whole setup file).
    TToolResult Uninstall()
    {
        return RunTool({"env", "ORVOSTORE_FRONTEND=console", "ORVOSTORE_SERVICE_BASE=http://127.0.0.1:9/",
                        TestRoot() + "/opt/Orvo/Calc/.InstallInfo/Calc Installer.exe", "-UNISTALL", "-SILENTMODE"});
    }

    std::string ResourceFolder() const { return TestTmp() + "/~OrvoStoreSetup/Resource/"; }

    // The one unpacked run-time folder.
    std::string RunTimeFolder() const
    {
        std::string found;
        for (const auto& entry : fs::directory_iterator(ResourceFolder()))
            if (entry.path().filename().string().rfind("RunTime-", 0) == 0)
                found = entry.path().string() + "/";
        return found;
    }

    static ino_t Inode(const std::string& path)
    {
        struct stat st{};
        return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
    }

    std::unique_ptr<TSvnRepository> Repo;
    std::string Setup;
};

TEST_F(CarriedRunTime, UnpacksOnceThenReusesAndWhatItStartsSeesNothingOfIt)
{
    const TToolResult first = Run();
    ASSERT_EQ(first.ExitCode, 0) << first.Output;
    const std::string runTime = RunTimeFolder();
    ASSERT_FALSE(runTime.empty());
    struct stat st{};
    ASSERT_EQ(::lstat(runTime.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(fs::is_regular_file(runTime + "program/orvostore-setup"));
    EXPECT_TRUE(fs::is_regular_file(runTime + "lib/libQt6Core.so.6"));
    EXPECT_TRUE(fs::is_regular_file(runTime + "plugins/platforms/libqxcb.so"));
    EXPECT_FALSE(fs::exists(runTime + "lib/libGL.so.1"));

    const std::string env = ReadFile(TestRoot() + "/opt/Orvo/Calc/hook-env.txt");
    EXPECT_NE(env.find("AppInstallDir="), std::string::npos) << env;
    for (const char* leak : {"ORVOSTORE_SETUP_FILE", "ORVOSTORE_SETUP_FD", "ORVOSTORE_RUN_TIME", "LD_LIBRARY_PATH",
                             "QT_PLUGIN_PATH"})
        EXPECT_EQ(env.find(leak), std::string::npos) << leak << " reached the hook:\n" << env;
    EXPECT_EQ(env.find(runTime), std::string::npos) << env;

    // The uninstaller the installation keeps is the whole setup file: it starts through its
    // first stage and reuses the same run-time.
    const ino_t before = Inode(runTime);
    const TToolResult uninstall = Uninstall();
    EXPECT_EQ(uninstall.ExitCode, 0) << uninstall.Output;
    EXPECT_FALSE(fs::exists(TestRoot() + "/opt/Orvo/Calc/readme.txt"));
    EXPECT_EQ(Inode(runTime), before);
}

TEST_F(CarriedRunTime, ARunTimeThatIsNotWholeIsReplacedNeverUsed)
{
    ASSERT_EQ(Run().ExitCode, 0);
    const std::string runTime = RunTimeFolder();
    const auto size = fs::file_size(runTime + "lib/libQt6Core.so.6");

    // A file cut short, a file gone, a record gone: each is found and the run-time made anew.
    const std::vector<std::function<void()>> damages = {
        [&] { ::chmod((runTime + "lib/libQt6Core.so.6").c_str(), 0600); ::truncate((runTime + "lib/libQt6Core.so.6").c_str(), 4096); },
        [&] { fs::remove(runTime + "lib/libzip.so.4"); },
        [&] { fs::remove(runTime + ".unpacked"); },
    };
    for (std::size_t i = 0; i < damages.size(); ++i) {
        SCOPED_TRACE("damage " + std::to_string(i));
        damages[i]();
        const TToolResult again = Uninstall();
        EXPECT_EQ(again.ExitCode, 0) << again.Output;
        EXPECT_EQ(fs::file_size(runTime + "lib/libQt6Core.so.6"), size);
        EXPECT_TRUE(fs::is_regular_file(runTime + "lib/libzip.so.4"));
        EXPECT_TRUE(fs::is_regular_file(runTime + ".unpacked"));
        ASSERT_EQ(Run().ExitCode, 0);
    }
    // Nothing half-made is left beside it.
    for (const auto& entry : fs::directory_iterator(ResourceFolder()))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST_F(CarriedRunTime, ATemporaryAreaThatIsALinkIsRefusedAndNothingIsWrittenThere)
{
    const std::string elsewhere = TestDir() + "/elsewhere";
    fs::create_directories(elsewhere);
    fs::create_directory_symlink(elsewhere, TestTmp() + "/~OrvoStoreSetup");
    const TToolResult run = Run();
    EXPECT_EQ(run.ExitCode, 1) << run.Output;
    EXPECT_NE(run.Output.find("~OrvoStoreSetup: it is a symbolic link"), std::string::npos) << run.Output;
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST_F(CarriedRunTime, RunTimesThatNoSetupUsesGoWhenASetupEnds)
{
    fs::create_directories(ResourceFolder());
    ::chmod((TestTmp() + "/~OrvoStoreSetup").c_str(), 0700);
    ::chmod(ResourceFolder().c_str(), 0700);
    const std::string unused = ResourceFolder() + "RunTime-00000000000000000000000000000001/";
    const std::string inUse = ResourceFolder() + "RunTime-00000000000000000000000000000002/";
    for (const std::string& folder : {unused, inUse}) {
        fs::create_directories(folder + "lib");
        WriteFile(folder + ".unpacked", "orvostore-run-time 1\nd lib\n");
    }
    // A first stage that was killed half-way (no process has that number) left its work.
    const std::string killed = ResourceFolder() + ".RunTime-00000000000000000000000000000003.999999999.part/";
    fs::create_directories(killed + "lib");
    // Another setup that runs from `inUse` holds its record locked.
    const int lock = ::open((inUse + ".unpacked").c_str(), O_RDONLY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(::flock(lock, LOCK_SH), 0);
    const TToolResult run = Run();
    ::close(lock);
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    EXPECT_FALSE(fs::exists(unused));
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(inUse + "lib"));
    EXPECT_FALSE(RunTimeFolder().empty());
}

} // namespace
