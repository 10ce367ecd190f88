/*
 * Tests TSyncFileLists, which fills a repository file list and an update list through two
 * callbacks given at construction, keeps both together with a checkout size and an update size,
 * and drops all of it on Empty. Other tests cover looking up a size by full path under a
 * working-copy folder and the rules that prefer a web package size over the summed list. The free
 * helpers FileUpdateFromDiff and TChangedFiles, which turn a diff or a log's changes into file
 * paths, are tested as well. Each test builds its own lists, so no state passes from one test to
 * the next.
 */
#include "Syncronize/SyncFileLists.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

// Working-copy folder that update paths and name lookups are resolved against; it ends in a
// separator, and one lookup case also tries it without one.
const std::string kSetupDir = "/tmp/~OrvoStoreSetup/Cache/abc/~1234/";

// Builds a list entry whose path and file info are both the key, and whose ByteMove carries the
// size that the sums and lookups are expected to report.
TProgressInfo Listed(const std::string& key, std::int64_t size, bool isDir)
{
    TProgressInfo info;
    info.Path = key;
    info.FileInfo = key;
    info.ByteMove = size;
    info.IsDir = isDir;
    return info;
}

// Lister callback: a root entry with the empty key, a 3-byte file and a folder holding a 1000-byte
// file, so the expected checkout sum is 3 + 1000 = 1003 and folders add nothing.
void SmallRepository(TFileList& list)
{
    list.Add("", Listed("", 0, true));
    list.Add("a.txt", Listed("a.txt", 3, false));
    list.Add("Dir", Listed("Dir", 0, true));
    list.Add("Dir/Big.bin", Listed("Dir/Big.bin", 1000, false));
}

// Sizes taken with this source come from the lists, as the later tests expect, since no web
// package data size is set.
TSyncSizeSource Local()
{
    return {}; // web package not available
}

} // namespace

// Counts callback calls: asking for a list twice must not list again, and only Empty makes the
// next request call the lister anew.
TEST(SyncFileListsTest, ListsAreMadeOnceAndFreedByEmpty)
{
    int listed = 0;
    int diffed = 0;
    TSyncFileLists lists(
        [&](TFileList& list) {
            ++listed;
            SmallRepository(list);
        },
        [&](std::vector<std::string>& files) {
            ++diffed;
            files.push_back(kSetupDir + "a.txt");
        });
    // FileListCount fills the list on demand; 4 counts the root entry and the folder as well as
    // the two files.
    EXPECT_EQ(lists.FileListCount(), 4);
    lists.FileList();
    lists.FileUpdate();
    // A second FileUpdate call returns the kept one-path list and does not append to it.
    EXPECT_EQ(lists.FileUpdate().size(), 1u);
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(diffed, 1);
    // RestoreSizes sets both sizes, and Empty must clear them back to 0 along with the lists.
    lists.RestoreSizes(5, 6);
    lists.Empty();
    EXPECT_EQ(lists.CheckoutSize(), 0);
    EXPECT_EQ(lists.UpdateSize(), 0);
    lists.FileList();
    EXPECT_EQ(listed, 2);
}

TEST(SyncFileListsTest, FileSizeByNameFindsNotifiedPathsIgnoringCase)
{
    // No update list is requested in this test, so the diff callback is null.
    TSyncFileLists lists(SmallRepository, nullptr);
    struct TCase {
        std::string Name;
        std::int64_t Size;
    };
    // Each name is resolved under kSetupDir without regard to case, and a name that maps to no
    // listed file gives 0; for example the folder ~12345 begins with ~1234 but is not inside it.
    const TCase cases[] = {
        {kSetupDir + "a.txt", 3},
        {kSetupDir + "dir/BIG.BIN", 1000},               // differs only in case
        {kSetupDir + ".svn/wc.db", 0},                   // administrative folder: not listed
        {kSetupDir + "missing.txt", 0},
        {"/tmp/~OrvoStoreSetup/Cache/abc/~1234", 0},     // the folder itself (a folder: 0 bytes)
        {"/var/tmp/../tmp/x/~1234/Dir/Big.bin", 1000},   // another spelling of the parents
        {"/tmp/~OrvoStoreSetup/Cache/abc/~12345/a.txt", 0}, // a different folder
        {"/elsewhere/a.txt", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(lists.FileSizeByName(c.Name, kSetupDir), c.Size) << c.Name;
}

TEST(SyncFileListsTest, CheckoutSizeSumsTheListAndRecomputesAZeroSize)
{
    TSyncFileLists lists(SmallRepository, nullptr);
    // 1003 is the SmallRepository sum; the first call stores it, so CheckoutSize reports it
    // afterwards.
    EXPECT_EQ(lists.FilesCheckoutSize(Local()), 1003);
    EXPECT_EQ(lists.CheckoutSize(), 1003);
    // Once computed, the size is kept even when the list grows.
    lists.FileList().Add("late", Listed("late", 7, false));
    EXPECT_EQ(lists.FilesCheckoutSize(Local()), 1003);

    // An empty repository gives 0, which means "not computed": the next call sums again.
    TSyncFileLists empty([](TFileList& list) { list.Add("", Listed("", 0, true)); }, nullptr);
    EXPECT_EQ(empty.FilesCheckoutSize(Local()), 0);
    empty.FileList().Add("new", Listed("new", 9, false));
    // The stored 0 is not trusted, so after the 9-byte file is added the list is summed again and
    // gives 9.
    EXPECT_EQ(empty.FilesCheckoutSize(Local()), 9);

    // A restored size is announced again without listing the repository.
    bool listed = false;
    TSyncFileLists restored([&](TFileList&) { listed = true; }, nullptr);
    // Only the checkout size is restored; the flag shows that the value comes back without the
    // list being built.
    restored.RestoreSizes(4242, 0);
    EXPECT_EQ(restored.FilesCheckoutSize(Local()), 4242);
    EXPECT_FALSE(listed);
}

TEST(SyncFileListsTest, UpdateSizeCountsOnlyForAnUpdate)
{
    TSyncFileLists lists(SmallRepository, [](std::vector<std::string>& files) {
        files = {kSetupDir + "a.txt", kSetupDir + "DIR/big.bin", kSetupDir + "gone.txt"};
    });
    EXPECT_FALSE(lists.FileUpdate().empty());
    // Every operation other than an update gives 0 and leaves UpdateSize unset.
    for (TSyncOp op : {TSyncOp::sncopInstall, TSyncOp::sncopRepair, TSyncOp::sncopUninstall, TSyncOp::sncopNone,
                       TSyncOp::sncopCreateBoot})
        EXPECT_EQ(lists.FilesUpdateSize(Local(), op, kSetupDir), 0);
    EXPECT_EQ(lists.UpdateSize(), 0);
    // The three diff paths resolve, ignoring case, to 3 + 1000 bytes, and gone.txt, which is
    // absent from the list, adds 0, for a total of 1003.
    EXPECT_EQ(lists.FilesUpdateSize(Local(), TSyncOp::sncopUpdate, kSetupDir), 1003);
    EXPECT_EQ(lists.UpdateSize(), 1003);
}

TEST(SyncFileListsTest, TheWebPackageGivesItsDataFileSizeUnlessCreatingAMaster)
{
    TSyncFileLists lists(SmallRepository, [](std::vector<std::string>& files) { files = {kSetupDir + "a.txt"}; });
    TSyncSizeSource web;
    web.WebCDAvailable = true;
    web.UpdateByWebCD = true;
    web.WebCDDataFileSize = [] { return std::int64_t(777); };
    // When the web package is available and used for the update, both sizes are the 777 from
    // WebCDDataFileSize whatever the operation, and neither size is stored.
    EXPECT_EQ(lists.FilesCheckoutSize(web), 777);
    EXPECT_EQ(lists.FilesUpdateSize(web, TSyncOp::sncopInstall, kSetupDir), 777);
    EXPECT_EQ(lists.CheckoutSize(), 0); // not stored
    EXPECT_EQ(lists.UpdateSize(), 0);

    TSyncSizeSource unlisted = web;
    unlisted.WebCDDataFileSize = nullptr;
    // Without a size callback the web package gives 0 and does not fall back to the list.
    EXPECT_EQ(lists.FilesCheckoutSize(unlisted), 0);

    TSyncSizeSource noWebUpdate = web;
    noWebUpdate.UpdateByWebCD = false;
    // Checkout still takes the web package size when the package is not used for the update, but
    // the update size is then summed from the update list, where a.txt is 3 bytes.
    EXPECT_EQ(lists.FilesCheckoutSize(noWebUpdate), 777);
    EXPECT_EQ(lists.FilesUpdateSize(noWebUpdate, TSyncOp::sncopUpdate, kSetupDir), 3);

    TSyncSizeSource master = web;
    master.CreateMaster = true;
    // Creating a master ignores the web package and sums the list to 1003.
    EXPECT_EQ(lists.FilesCheckoutSize(master), 1003);
}

TEST(SyncFileListsTest, UpdateListFromADifferencePutsTheWorkingCopyInFront)
{
    // The working copy is given without a trailing slash; one separator is put between it and each
    // path whether or not the path starts with a slash, and spaces are kept.
    EXPECT_EQ(FileUpdateFromDiff({"/a.txt", "Dir/b.txt", "c d/e"}, "/wc/~7"),
              (std::vector<std::string>{"/wc/~7/a.txt", "/wc/~7/Dir/b.txt", "/wc/~7/c d/e"}));
    // A path that climbs above the working copy or starts with a double slash makes the whole call
    // throw, even when the other path is fine.
    for (const char* bad : {"../x", "//etc/x", "/a/../../x"})
        EXPECT_THROW(FileUpdateFromDiff({"ok", bad}, "/wc/~7/"), ESyncEngineException) << bad;
}

TEST(ChangedFilesTest, TheLogsChangesBecomeTheFilesAnUpdateBrings)
{
    // One logged change: its path, action letter and node kind.
    struct TChange {
        const char* Path;
        char Action;
        int Kind; // 1 file, 2 folder
    };
    // Each case feeds its changes in log order and expects the files in order of first addition;
    // libs.txt shows that a deleted folder removes only paths below it, not every path sharing its
    // text prefix.
    const struct {
        const char* Name;
        std::vector<TChange> Changes;
        std::vector<std::string> Files;
    } cases[] = {
        {"added and modified, each once", {{"a.txt", 'A', 1}, {"b.txt", 'M', 1}, {"a.txt", 'M', 1}}, {"a.txt", "b.txt"}},
        {"folders are left out", {{"lib", 'A', 2}, {"lib/x.dll", 'A', 1}}, {"lib/x.dll"}},
        {"a later deletion takes a file out", {{"a.txt", 'M', 1}, {"a.txt", 'D', 1}}, {}},
        {"a deleted folder takes what is below it", {{"lib/x.dll", 'M', 1}, {"lib/y.dll", 'A', 1}, {"libs.txt", 'M', 1}, {"lib", 'D', 2}}, {"libs.txt"}},
        {"deleted and added again", {{"a.txt", 'M', 1}, {"a.txt", 'D', 1}, {"a.txt", 'A', 1}}, {"a.txt"}},
        {"a replaced file is listed", {{"a.txt", 'R', 1}}, {"a.txt"}},
        {"a replaced folder forgets its old contents", {{"lib/x.dll", 'M', 1}, {"lib", 'R', 2}}, {}},
        {"a moved file: added at the new path", {{"new/a.txt", 'A', 1}, {"old/a.txt", 'D', 1}}, {"new/a.txt"}},
        {"an unknown kind counts as a file", {{"c.bin", 'M', 0}}, {"c.bin"}},
    };
    // A new TChangedFiles for each case, so no change carries over into the next case.
    for (const auto& c : cases) {
        TChangedFiles changed;
        for (const TChange& change : c.Changes)
            changed.Add(change.Path, change.Action, change.Kind);
        EXPECT_EQ(changed.Files(), c.Files) << c.Name;
    }
}
