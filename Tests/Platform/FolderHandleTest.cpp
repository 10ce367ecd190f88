#include "Platform/FolderHandle.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using namespace OrvoTest;

TEST(FolderHandle, ListsAndRemovesWithoutFollowingLinks)
{
    const std::string tree = TestTmp() + "/tree";
    WriteFile(tree + "/b.txt", "b");
    WriteFile(tree + "/sub/inner.txt", "i");
    WriteFile(TestTmp() + "/outside/kept.txt", "kept");
    fs::create_symlink(TestTmp() + "/outside", tree + "/a-link");

    auto handle = TFolderHandle::Open(tree, false);
    ASSERT_TRUE(handle);
    std::vector<TFolderHandle::TEntry> entries;
    ASSERT_TRUE(handle->List(entries));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].Name, "a-link");
    EXPECT_FALSE(entries[0].IsFolder); // a link to a folder is not a folder
    EXPECT_EQ(entries[1].Name, "b.txt");
    EXPECT_FALSE(entries[1].IsFolder);
    EXPECT_EQ(entries[2].Name, "sub");
    EXPECT_TRUE(entries[2].IsFolder);

    EXPECT_FALSE(handle->OpenSub("a-link"));
    EXPECT_FALSE(handle->OpenSub("b.txt"));
    EXPECT_TRUE(handle->RemoveFile("a-link"));
    EXPECT_TRUE(fs::exists(TestTmp() + "/outside/kept.txt"));
    EXPECT_FALSE(handle->RemoveFolder("sub")); // not empty

    // A folder swapped for a link after it was listed is not entered.
    fs::rename(tree + "/sub", TestTmp() + "/moved-sub");
    fs::create_symlink(TestTmp() + "/outside", tree + "/sub");
    EXPECT_FALSE(handle->OpenSub("sub"));

    // Opening by path: a link is refused unless it may be followed.
    EXPECT_FALSE(TFolderHandle::Open(tree + "/sub", false));
    EXPECT_TRUE(TFolderHandle::Open(tree + "/sub", true));
    EXPECT_FALSE(TFolderHandle::Open(tree + "/missing", true));
    EXPECT_FALSE(TFolderHandle::Open(tree + "/b.txt", true));

    EXPECT_FALSE(RemoveEmptyFolder(tree + "/sub")); // a link, not a folder
    EXPECT_TRUE(fs::is_symlink(tree + "/sub"));
    fs::create_directories(TestTmp() + "/empty");
    EXPECT_TRUE(RemoveEmptyFolder(TestTmp() + "/empty"));
}
