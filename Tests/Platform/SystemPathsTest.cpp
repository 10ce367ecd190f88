/*
 * Checks that the system locations are built on the redirected system root, each ending in exactly
 * one slash. It also checks that the private setup folder is created or tightened to mode 0700 and
 * refused when it is a link, a file or someone else's, and that the executable path names this
 * test program.
 */
#include "Platform/SystemPaths.h"

#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoStore::Platform;
namespace fs = std::filesystem;

TEST(SystemPaths, LocationsHangOffTheRootAndEndWithOneSlash)
{
    const std::string root = OrvoTest::TestRoot() + "/";
    EXPECT_EQ(SystemRoot(), root);
    EXPECT_TRUE(IsSystemRootRedirected());
    EXPECT_EQ(SysDrive(), root + "opt/");
    EXPECT_EQ(ProgramsMenuFolder(), root + "usr/local/share/applications/");
    EXPECT_EQ(DesktopFolder(), root + "Desktop/");
    EXPECT_EQ(MachineStateFolder(), root + "var/lib/orvostore/");
    EXPECT_EQ(UserStateFolder(), root + "var/lib/orvostore/");
    EXPECT_EQ(TempFolder(), OrvoTest::TestTmp() + "/");

    // A root given with extra trailing slashes still yields a single one.
    setenv("ORVOSTORE_ROOT", (OrvoTest::TestRoot() + "//").c_str(), 1);
    EXPECT_EQ(SystemRoot(), root);
    // Without ORVOSTORE_ROOT the root falls back to "/" and is no longer reported as redirected.
    unsetenv("ORVOSTORE_ROOT");
    EXPECT_EQ(SystemRoot(), "/");
    EXPECT_FALSE(IsSystemRootRedirected());
    EXPECT_EQ(SysDrive(), "/opt/");
}

TEST(SystemPaths, PrivateFolderIsCreatedClosedAndChecked)
{
    const std::string folder = OrvoTest::TestTmp() + "/~OrvoStoreSetup";
    EnsurePrivateFolder(folder);
    struct stat st{};
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder that already exists with loose permissions is closed again to 0700; a trailing
    // slash on the path is accepted.
    chmod(folder.c_str(), 0777);
    EnsurePrivateFolder(folder + "/");
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    const std::string link = OrvoTest::TestTmp() + "/link";
    fs::create_directory_symlink(folder, link);
    EXPECT_THROW(EnsurePrivateFolder(link), EOSError);

    const std::string file = OrvoTest::TestTmp() + "/plain";
    OrvoTest::WriteFile(file, "x");
    EXPECT_THROW(EnsurePrivateFolder(file), EOSError);

    // Handing the folder to another owner needs root, so this case runs only as root.
    if (geteuid() == 0) {
        const std::string foreign = OrvoTest::TestTmp() + "/foreign";
        fs::create_directory(foreign);
        ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);
        EXPECT_THROW(EnsurePrivateFolder(foreign), EOSError);
    }
}

TEST(SystemPaths, ExecutablePathIsThisProgram)
{
    EXPECT_NE(ExecutablePath().find("test_platform"), std::string::npos);
}
