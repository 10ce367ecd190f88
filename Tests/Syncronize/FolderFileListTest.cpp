/*
 * Checks ListFolderEntries, which fills a TFileList with one entry for each item under a folder,
 * keyed by its path relative to that folder. MakeTree builds the tree the first two tests share:
 * plain files, a folder that can be excluded on request, and links that point inside the tree, up
 * to its parent and outside it. With that tree the tests check the sizes, the order of entries,
 * and that links are listed as plain entries and never followed. One test also saves the list with
 * SaveFileListToFile and loads it back with LoadFileListFromFile, and the last compares the
 * listing order with `svn list -R` over the same content.
 */
#include "Syncronize/FilesInfo.h"
#include "Syncronize/FolderFileList.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"
#include "Base/Exceptions.h"

#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;
using OrvoTest::TestTmp;
using OrvoTest::WriteFile;
namespace fs = std::filesystem;

namespace {

// app/
//   a.txt (3 bytes), b/ c.bin (10 bytes), b/inner -> ../a.txt, b/up -> .. (a folder link),
//   out -> <outside> (a folder with a large file), .svn/pristine (skipped when asked)
std::string MakeTree()
{
    const std::string app = TestTmp() + "/app";
    const std::string outside = TestTmp() + "/outside";
    WriteFile(app + "/a.txt", "abc");
    WriteFile(app + "/b/c.bin", std::string(10, 'x'));
    WriteFile(app + "/.svn/pristine", std::string(100, 'p'));
    WriteFile(outside + "/big.bin", std::string(4096, 'o'));
    fs::create_symlink("../a.txt", app + "/b/inner");
    // A link to the parent folder; following it would lead back into app again and again.
    fs::create_symlink("..", app + "/b/up");
    // An absolute link to a folder outside app. If it were followed, big.bin (4096 bytes) would
    // show up in the listing and in the total.
    fs::create_symlink(outside, app + "/out");
    return app;
}

} // namespace

TEST(FolderFileListTest, ListsSizesAndLinksAsLinksWithoutFollowingThem)
{
    const std::string app = MakeTree();
    TFileList list;
    ListFolderEntries(app, list);

    struct TExpected {
        const char* Key;
        std::int64_t Size;
        bool IsDir;
    };
    const std::string outsideTarget = TestTmp() + "/outside";
    // Entries come in listing order: the root first with key "", then each folder followed by its
    // contents, with ".svn" sorting before "a.txt". Every link, even one to a folder, is a
    // non-folder entry whose size is the length of its target text.
    const TExpected expected[] = {
        {"", 0, true},
        {".svn", 0, true},
        {".svn/pristine", 100, false},
        {"a.txt", 3, false},
        {"b", 0, true},
        {"b/c.bin", 10, false},
        {"b/inner", 8, false}, // the length of "../a.txt"
        {"b/up", 2, false},
        {"out", static_cast<std::int64_t>(outsideTarget.size()), false},
    };
    ASSERT_EQ(list.Count(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < list.Count(); ++i) {
        SCOPED_TRACE(expected[i].Key);
        EXPECT_EQ(list[i].Key, expected[i].Key);
        // Key, Path and FileInfo all hold the same relative path.
        EXPECT_EQ(list[i].Info.Path, expected[i].Key);
        EXPECT_EQ(list[i].Info.FileInfo, expected[i].Key);
        EXPECT_EQ(list[i].Info.ByteMove, expected[i].Size);
        EXPECT_EQ(list[i].Info.IsDir, expected[i].IsDir);
        // A fresh listing leaves Action at -1 on every entry.
        EXPECT_EQ(list[i].Info.Action, -1);
    }
    // TotalBytes sums ByteMove over all entries: 100 + 3 + 10 + 8 + 2, plus the length of the
    // outside path. Folders add 0, and big.bin is absent.
    EXPECT_EQ(list.TotalBytes(), 100 + 3 + 10 + 8 + 2 + static_cast<std::int64_t>(outsideTarget.size()));
}

TEST(FolderFileListTest, SkipsExcludedTopFoldersAndSurvivesAFilesInfoRoundTrip)
{
    const std::string app = MakeTree();
    TFileList list;
    // The exclusion ".SVN" removes ".svn" together with its contents, so the match ignores case.
    ListFolderEntries(app, list, {".SVN"});
    EXPECT_EQ(list.IndexOf(".svn"), -1);
    EXPECT_EQ(list.IndexOf(".svn/pristine"), -1);
    // The total drops by exactly the 100 bytes of .svn/pristine.
    EXPECT_EQ(list.TotalBytes(), 3 + 10 + 8 + 2 + static_cast<std::int64_t>((TestTmp() + "/outside").size()));

    const std::string file = TestTmp() + "/Files.info";
    // After the reload only the key, the size and the folder flag are compared.
    SaveFileListToFile(file, list);
    TFileList read;
    LoadFileListFromFile(file, read);
    ASSERT_EQ(read.Count(), list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        EXPECT_EQ(read[i].Key, list[i].Key);
        EXPECT_EQ(read[i].Info.ByteMove, list[i].Info.ByteMove);
        EXPECT_EQ(read[i].Info.IsDir, list[i].Info.IsDir);
    }
}

TEST(FolderFileListTest, AMissingFolderRaisesAndAddsNothing)
{
    TFileList list;
    // The exception is raised before anything is added to the list.
    EXPECT_THROW(ListFolderEntries(TestTmp() + "/none", list), EOSError);
    EXPECT_TRUE(list.IsEmpty());
}

// The listing of an exported repository has the keys and order of the repository's own
// recursive listing, so lists made either way can be compared and stored alike.
TEST(FolderFileListTest, MatchesTheOrderOfARepositoryListing)
{
    // These names differ by '.', '-', '/', letter case, a space and a non-ASCII letter, so
    // comparing with the repository listing pins down how such keys are ordered.
    const std::string source = TestTmp() + "/source";
    WriteFile(source + "/b.txt", "1");
    WriteFile(source + "/b/c.txt", "22");
    WriteFile(source + "/b-c/d", "333");
    WriteFile(source + "/B", "4444");
    WriteFile(source + "/a b/Città.txt", "x");
    fs::create_symlink("b/c.txt", source + "/link");
    const std::string repository = TestTmp() + "/repo";
    const std::string url = "file://" + repository;
    ASSERT_EQ(OrvoTest::RunTool({"svnadmin", "create", repository}).ExitCode, 0);
    const OrvoTest::TToolResult import = OrvoTest::RunTool({"svn", "import", "-q", "-m", "r1", source, url});
    ASSERT_EQ(import.ExitCode, 0) << import.Output;
    const std::string exported = TestTmp() + "/export";
    ASSERT_EQ(OrvoTest::RunTool({"svn", "export", "-q", url, exported}).ExitCode, 0);
    // svn list -R prints one path per line, adds a trailing slash to folders, and leaves out the
    // root.
    const OrvoTest::TToolResult listing = OrvoTest::RunTool({"svn", "list", "-R", url});
    ASSERT_EQ(listing.ExitCode, 0) << listing.Output;

    TFileList list;
    ListFolderEntries(exported, list);
    std::string keys;
    // Keys are built in that same form, skipping the root entry, whose key is empty.
    for (const TFileListEntry& entry : list)
        if (!entry.Key.empty())
            keys += entry.Key + (entry.Info.IsDir ? "/\n" : "\n");
    EXPECT_EQ(keys, listing.Output);
    ASSERT_GE(list.IndexOf("link"), 0);
    // The link becomes a non-folder entry in the list.
    EXPECT_FALSE(list.IsDirAt(list.IndexOf("link")));
    EXPECT_TRUE(fs::is_symlink(exported + "/link")); // exported as a link, listed as one
}
