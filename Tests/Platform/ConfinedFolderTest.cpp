#include "Fixtures/TestEnvironment.h"
#include "Platform/ConfinedFolder.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;
using OrvoTest::ReadFile;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;
namespace fs = std::filesystem;

TEST(ConfinedFolderTest, RemovalNeverFollowsALinkOutOfTheFolder)
{
    const std::string root = TestTmp() + "/app/";
    const std::string outside = TestTmp() + "/outside/";
    WriteFile(outside + "f.txt", "outside");
    WriteFile(root + "a/f.txt", "inside");
    WriteFile(root + "b.txt", "b");
    fs::create_directory_symlink(outside, root + "link");
    fs::create_symlink(outside + "f.txt", root + "filelink");
    Platform::TConfinedFolder folder(root, false);

    EXPECT_TRUE(folder.RemoveFile("a/f.txt"));
    EXPECT_FALSE(fs::exists(root + "a/f.txt"));
    EXPECT_TRUE(folder.RemoveFile("a/f.txt"));        // already gone
    EXPECT_TRUE(folder.RemoveFile("missing/f.txt"));  // a missing folder on the way
    EXPECT_FALSE(folder.RemoveFile("link/f.txt"));    // a link on the way: refused
    EXPECT_EQ(ReadFile(outside + "f.txt"), "outside");
    EXPECT_TRUE(folder.RemoveFile("filelink"));       // a link itself goes, not its target
    EXPECT_FALSE(fs::exists(fs::symlink_status(root + "filelink")));
    EXPECT_EQ(ReadFile(outside + "f.txt"), "outside");
    EXPECT_FALSE(folder.RemoveFile("a"));             // a folder is not a file
    EXPECT_FALSE(folder.RemoveFile("../outside/f.txt"));

    EXPECT_FALSE(folder.RemoveEmptyFolder("link"));   // a link is no folder
    EXPECT_TRUE(fs::is_symlink(root + "link"));
    WriteFile(root + "a/keep.txt", "k");
    EXPECT_FALSE(folder.RemoveEmptyFolder("a"));      // not empty
    fs::remove(root + "a/keep.txt");
    EXPECT_TRUE(folder.RemoveEmptyFolder("a"));
    EXPECT_FALSE(fs::exists(root + "a"));
    EXPECT_EQ(ReadFile(root + "b.txt"), "b");
}
