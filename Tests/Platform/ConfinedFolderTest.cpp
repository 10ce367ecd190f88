#include "Fixtures/TestEnvironment.h"
#include "Platform/ConfinedFolder.h"
#include "Base/Exceptions.h"

#include <algorithm>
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

// A second name replaces what stands at the name in one step (a file, or a link, which is never
// written through), leaves no temporary name behind (also when the name is one of the file's
// already), and never leaves the folder.
TEST(ConfinedFolderTest, LinkFileGivesASecondNameAndNeverWritesThroughALink)
{
    const std::string root = TestTmp() + "/app/";
    const std::string outside = TestTmp() + "/outside/";
    WriteFile(outside + "f.txt", "outside");
    WriteFile(TestTmp() + "/source.bin", "new bytes");
    WriteFile(root + "old.txt", "old");
    fs::create_symlink(outside + "f.txt", root + "filelink");
    fs::create_directory_symlink(outside, root + "dirlink");
    Platform::TConfinedFolder folder(root, false);

    for (const std::string rel : {"old.txt", "filelink", "deep/new.bin"}) {
        ASSERT_TRUE(folder.LinkFile(rel, TestTmp() + "/source.bin")) << rel;
        EXPECT_FALSE(fs::is_symlink(root + rel)) << rel;
        EXPECT_TRUE(fs::equivalent(root + rel, TestTmp() + "/source.bin")) << rel;
        EXPECT_EQ(ReadFile(root + rel), "new bytes") << rel;
    }
    EXPECT_EQ(ReadFile(outside + "f.txt"), "outside");
    ASSERT_TRUE(folder.LinkFile("old.txt", root + "deep/new.bin")); // already that file
    EXPECT_THROW(folder.LinkFile("dirlink/f.txt", TestTmp() + "/source.bin"), EOSError);
    EXPECT_EQ(ReadFile(outside + "f.txt"), "outside");
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).generic_string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"deep", "deep/new.bin", "dirlink", "filelink", "old.txt"}));
}
