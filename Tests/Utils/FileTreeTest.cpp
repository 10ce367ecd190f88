/*
 * Runs the file-tree helpers on real folders under the test's temp folder. It covers the path
 * check that guards deletion, folder creation, case-insensitive shell masks, and the deletion of
 * files, trees and empty parents. It also covers the copy, which reports folders and files and
 * asks about cancelling, the walk order and bounded reads. TCopyRecorder turns the copy's three
 * callbacks into a list of events and a count of cancel questions. MakeSourceTree builds the tree
 * shared by the copy and walk tests: plain files, an executable mode, a relative link, and nested
 * and empty folders.
 */
#include "Utils/FileTree.h"

#include "Platform/SystemPaths.h"

#include "Fixtures/TestEnvironment.h"
#include "Fixtures/Undeletable.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using namespace OrvoStore;
using namespace OrvoTest;

namespace {

std::string Tmp(const std::string& relative) { return TestTmp() + "/" + relative; }

bool Exists(const std::string& path)
{
    // symlink_status does not follow links, so a link counts as existing even when its target is
    // gone or was never there.
    return fs::exists(fs::symlink_status(path));
}

// One event of a copy, as the test sees it.
struct TEvent {
    char Kind; // 'D' folder, 'F' file
    std::string Path, FileInfo;
    // The defaulted == compares all three fields, so the expected vectors must match kind, folder
    // and file name.
    bool operator==(const TEvent&) const = default;
};

// Printing events lets gtest show readable lists when the vectors differ.
std::ostream& operator<<(std::ostream& out, const TEvent& e)
{
    return out << e.Kind << ":" << e.Path << "|" << e.FileInfo;
}

// Records the events of a copy and answers the cancel question from a plan.
struct TCopyRecorder {
    std::vector<TEvent> Events;
    int Asks = 0;
    // Asks is incremented before the compare, so the first question is 1; -1 never equals a count.
    int CancelAtAsk = -1; // 1-based; -1 never
    void* ExpectedData = nullptr;
    // DataSeen starts true and is only ever ANDed, so one wrong event keeps it false.
    bool DataSeen = true;

    TACstProgressEvent OnFolder()
    {
        return [this](const TProgressInfo& i) { Record('D', i); };
    }
    TACstProgressEvent OnFile()
    {
        return [this](const TProgressInfo& i) { Record('F', i); };
    }
    TACstCancelEvent OnCancel()
    {
        return [this](bool& cancel, TOpCancel&, const std::exception*) {
            ++Asks;
            // Only the question numbered CancelAtAsk answers cancel; every other question answers
            // go on.
            cancel = Asks == CancelAtAsk;
        };
    }
    void Record(char kind, const TProgressInfo& i)
    {
        Events.push_back({kind, i.Path, i.FileInfo});
        // Each event must carry the caller's data pointer, an IsDir that matches its kind, Action
        // -1 and ByteMove 0.
        DataSeen = DataSeen && i.Data == ExpectedData && i.IsDir == (kind == 'D') && i.Action == -1
            && i.ByteMove == 0;
    }
};

void MakeSourceTree(const std::string& src)
{
    WriteFile(src + "b.txt", "bee");
    WriteFile(src + "a.txt", "ay");
    WriteFile(src + "run.sh", "#!/bin/sh\n");
    // owner_all | group_read | group_exec is mode 0750, which the copy test expects to find on the
    // copy.
    fs::permissions(src + "run.sh", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The link's target is the relative text "a.txt", which the copy must keep unchanged.
    fs::create_symlink("a.txt", src + "link");
    WriteFile(src + "sub/c.txt", "sea");
    WriteFile(src + "sub/deeper/d.txt", "dee");
    fs::create_directories(src + "empty");
}

} // namespace

TEST(FileTree, SafePaths)
{
    // The cases reject blank names, lone separators, and names that come down to "/" through "."
    // or "..". They also reject the test root itself, that root with its last character dropped,
    // and root + "./", while a folder below the root is safe.
    const std::string root = Platform::SystemRoot(); // the test's ORVOSTORE_ROOT
    struct Case {
        std::string path;
        bool safe;
    } cases[] = {
        {"", false}, {"   ", false}, {"\t", false}, {"\\", false}, {" \\ ", false},
        {"/", false}, {"//", false}, {" / ", false}, {"/./", false}, {"/opt/..", false}, {"/opt/../", false},
        {root, false}, {root.substr(0, root.size() - 1), false}, {root + "./", false},
        {root + "opt/", true}, {"/opt/Orvo/", true}, {"/tmp/x", true}, {"relative/folder/", true},
    };
    // The path is quoted so that blank cases can be told apart in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(IsSafePath(c.path), c.safe) << "\"" << c.path << "\"";
}

TEST(FileTree, DeletingHelpersRefuseUnsafePaths)
{
    WriteFile(TestRoot() + "/opt/Orvo/keep.txt", "x");
    // Both helpers refuse each of these names, and the file under the root must survive them all.
    for (const std::string& path : {std::string(), std::string("/"), std::string("\\"), TestRoot(), TestRoot() + "/"}) {
        EXPECT_FALSE(DeleteFolderTree(path)) << path;
        EXPECT_FALSE(DeleteFiles(path, "*")) << path;
    }
    // RemoveEmptyParents returns nothing, so only the survival of keep.txt shows that it refused.
    RemoveEmptyParents(TestRoot(), "/");
    EXPECT_TRUE(fs::exists(TestRoot() + "/opt/Orvo/keep.txt"));
}

TEST(FileTree, ForceFolderCreatesEveryMissingParent)
{
    EXPECT_TRUE(ForceFolder(Tmp("a/b/c/")));
    EXPECT_TRUE(fs::is_directory(Tmp("a/b/c")));
    // A trailing slash is optional, and a folder that already exists still counts as success.
    EXPECT_TRUE(ForceFolder(Tmp("a/b/c")));
    WriteFile(Tmp("file"), "");
    // A regular file in the way of a parent makes creation fail.
    EXPECT_FALSE(ForceFolder(Tmp("file/sub/")));
    EXPECT_FALSE(ForceFolder(""));
}

TEST(FileTree, MasksMatchLikeTheShell)
{
    // Matching ignores case, non-ASCII letters included. "*.*" also matches a name with no dot.
    // "?" stands for exactly one character, so "calc?_lng.dll" fails on "Calc_lng.DLL".
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*.txt", true}, {"A.TXT", "*.txt", true}, {"a.txt.bak", "*.txt", false},
        {"noext", "*.*", true}, {"noext", "*", true}, {"x.DLL", "*.dll", true},
        {"Calc_lng.DLL", "calc*_lng.dll", true}, {"Calc_lng.DLL", "calc?_lng.dll", false},
        {"ab", "a?", true}, {"a", "a?", false}, {"àbc.TXT", "ÀBC.txt", true}, {"abc", "*b*c", true},
        {"abc", "a*d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " ~ " << c.mask;
}

TEST(FileTree, DeleteFilesTakesMatchingFilesAndLinksButNoFolders)
{
    const std::string folder = Tmp("files/");
    WriteFile(folder + "a.txt", "1");
    WriteFile(folder + "B.TXT", "2");
    WriteFile(folder + "c.log", "3");
    WriteFile(folder + "sub.txt/inner.txt", "4");
    WriteFile(Tmp("outside.txt"), "outside");
    fs::create_symlink(Tmp("outside.txt"), folder + "link.txt");

    // "*.txt" takes B.TXT regardless of case and takes the link itself, not its target; the folder
    // named sub.txt is not a file and stays.
    EXPECT_TRUE(DeleteFiles(folder, "*.txt"));
    EXPECT_FALSE(Exists(folder + "a.txt"));
    EXPECT_FALSE(Exists(folder + "B.TXT"));
    EXPECT_FALSE(Exists(folder + "link.txt"));
    EXPECT_TRUE(Exists(folder + "c.log"));
    EXPECT_TRUE(Exists(folder + "sub.txt/inner.txt"));
    EXPECT_EQ(ReadFile(Tmp("outside.txt")), "outside");

    // A mask that matches nothing, and a folder that does not exist, both count as success.
    EXPECT_TRUE(DeleteFiles(folder, "*.nothing"));
    EXPECT_TRUE(DeleteFiles(folder, "*.*"));
    EXPECT_FALSE(Exists(folder + "c.log"));
    EXPECT_TRUE(Exists(folder + "sub.txt/inner.txt"));
    EXPECT_TRUE(DeleteFiles(Tmp("missing/"), "*"));
}

TEST(FileTree, DeleteFolderTreeRemovesEverything)
{
    const std::string tree = Tmp("tree/");
    WriteFile(tree + "top.txt", "t");
    WriteFile(tree + "a/one.txt", "1");
    WriteFile(tree + "a/b/two.txt", "2");
    fs::create_directories(tree + "empty/deeper");
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(Exists(Tmp("tree")));
    // A tree that is already gone counts as deleted, while a regular file is refused and left in
    // place.
    EXPECT_TRUE(DeleteFolderTree(tree)); // already gone
    // A file is not a folder.
    WriteFile(Tmp("plain"), "p");
    EXPECT_FALSE(DeleteFolderTree(Tmp("plain")));
    EXPECT_TRUE(Exists(Tmp("plain")));
}

TEST(FileTree, AFileThatCannotBeDeletedKeepsItsFoldersInPlace)
{
    const std::string tree = Tmp("tree/");
    WriteFile(tree + "top.txt", "t");
    WriteFile(tree + "a/other.txt", "o");
    WriteFile(tree + "a/b/locked.txt", "locked");
    WriteFile(tree + "c/free.txt", "f");
    TUndeletable locked(tree + "a/b/locked.txt");
    // When the lock cannot be set here, the test tries RerunWithoutRootPowers and takes that run's
    // result; only when that is impossible is it skipped.
    if (!locked.Active()) {
        bool passed = false;
        std::string output;
        if (RerunWithoutRootPowers(passed, output)) {
            EXPECT_TRUE(passed) << output;
            return;
        }
        GTEST_SKIP() << locked.Reason();
    }

    // The overall result is failure, but only the locked file and its chain of parent folders
    // remain.
    EXPECT_FALSE(DeleteFolderTree(tree));
    EXPECT_TRUE(Exists(tree + "a/b/locked.txt"));
    EXPECT_TRUE(fs::is_directory(tree + "a/b"));
    EXPECT_TRUE(fs::is_directory(tree + "a"));
    EXPECT_TRUE(fs::is_directory(tree));
    // Everything that could go, went.
    EXPECT_FALSE(Exists(tree + "top.txt"));
    EXPECT_FALSE(Exists(tree + "c"));
    EXPECT_FALSE(Exists(tree + "a/other.txt"));
}

TEST(FileTree, DeletingATreeRemovesLinksNeverWhatTheyPointTo)
{
    WriteFile(Tmp("outside/file.txt"), "outside file");
    WriteFile(Tmp("outside/folder/inner.txt"), "outside folder");
    const std::string tree = Tmp("tree/");
    WriteFile(tree + "own.txt", "own");
    fs::create_directories(tree + "sub");
    fs::create_symlink(Tmp("outside/file.txt"), tree + "sub/file-link");
    fs::create_symlink(Tmp("outside/folder"), tree + "sub/folder-link");
    fs::create_symlink(Tmp("nowhere"), tree + "dangling");

    // The links inside the tree, the dangling one included, are removed, and the files and folders
    // they point at are untouched.
    EXPECT_TRUE(DeleteFolderTree(tree));
    EXPECT_FALSE(Exists(Tmp("tree")));
    EXPECT_EQ(ReadFile(Tmp("outside/file.txt")), "outside file");
    EXPECT_EQ(ReadFile(Tmp("outside/folder/inner.txt")), "outside folder");

    // A tree named through a link: the link goes, the folder it names stays whole.
    fs::create_symlink(Tmp("outside/folder"), Tmp("folder-alias"));
    EXPECT_TRUE(DeleteFolderTree(Tmp("folder-alias/")));
    EXPECT_FALSE(Exists(Tmp("folder-alias")));
    EXPECT_EQ(ReadFile(Tmp("outside/folder/inner.txt")), "outside folder");
}

TEST(FileTree, RemoveEmptyParentsClimbsToTheStopFolder)
{
    const std::string stop = Tmp("install/");
    fs::create_directories(stop + "a/b/c");
    WriteFile(stop + "a/keep.txt", "k");
    // From a/b/c the climb removes c and b, then stops at a because keep.txt is in it.
    RemoveEmptyParents(stop + "a/b/c/", stop);
    EXPECT_FALSE(Exists(stop + "a/b"));
    EXPECT_TRUE(Exists(stop + "a/keep.txt"));

    fs::create_directories(stop + "x/y");
    RemoveEmptyParents(stop + "x/y/", stop);
    EXPECT_FALSE(Exists(stop + "x"));
    EXPECT_TRUE(fs::is_directory(stop)); // the stop folder itself stays, empty or not

    // Stops at the first folder that is missing or not empty.
    fs::create_directories(stop + "p/q");
    WriteFile(stop + "p/q/file", "f");
    // Nothing is removed here because q still holds a file.
    RemoveEmptyParents(stop + "p/q/", stop);
    EXPECT_TRUE(Exists(stop + "p/q/file"));
    RemoveEmptyParents(stop + "p/missing/", stop);
    EXPECT_TRUE(Exists(stop + "p"));

    // Folders outside the stop folder are never touched.
    fs::create_directories(Tmp("elsewhere/empty"));
    // Folders outside the stop folder are never removed.
    RemoveEmptyParents(Tmp("elsewhere/empty/"), stop);
    EXPECT_TRUE(Exists(Tmp("elsewhere/empty")));
}

TEST(FileTree, CopyReportsFilesBeforeSubfoldersAndCopiesLinksAndModes)
{
    const std::string src = Tmp("src/");
    const std::string dst = Tmp("copy of src/");
    MakeSourceTree(src);
    int marker = 0;
    TCopyRecorder rec;
    rec.ExpectedData = &marker;
    ASSERT_TRUE(CopyFolderTree(src, dst, &marker, rec.OnFolder(), rec.OnCancel(), rec.OnFile()));

    // Each folder is reported before its files, which come in name order; its subfolders follow,
    // in name order and depth first, so "empty" comes before "sub".
    const std::vector<TEvent> expected = {
        {'D', dst, ""},
        {'F', dst, "a.txt"}, {'F', dst, "b.txt"}, {'F', dst, "link"}, {'F', dst, "run.sh"},
        {'D', dst + "empty/", ""},
        {'D', dst + "sub/", ""}, {'F', dst + "sub/", "c.txt"},
        {'D', dst + "sub/deeper/", ""}, {'F', dst + "sub/deeper/", "d.txt"},
    };
    EXPECT_EQ(rec.Events, expected);
    EXPECT_TRUE(rec.DataSeen);
    // One question before each folder's copy, one after every file and one after every
    // subfolder: top (1 + 4 files), empty (1, then 1 after it), sub (1 + c.txt + deeper
    // (1 + d.txt + 1 after it), then 1 after it).
    EXPECT_EQ(rec.Asks, (1 + 4) + (1 + 1) + (1 + 1 + (1 + 1 + 1) + 1));

    EXPECT_EQ(ReadFile(dst + "b.txt"), "bee");
    EXPECT_EQ(ReadFile(dst + "sub/deeper/d.txt"), "dee");
    EXPECT_TRUE(fs::is_directory(dst + "empty"));
    ASSERT_TRUE(fs::is_symlink(dst + "link"));
    EXPECT_EQ(fs::read_symlink(dst + "link"), "a.txt");
    // Masking with perms::all compares only the permission bits with the 0750 set in
    // MakeSourceTree.
    EXPECT_EQ(fs::status(dst + "run.sh").permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

TEST(FileTree, CopyStopsAtTheFirstCancel)
{
    const std::string src = Tmp("src/");
    MakeSourceTree(src);

    TCopyRecorder atStart;
    // The first question comes before the top folder is copied, so cancelling there creates
    // nothing and reports nothing.
    atStart.CancelAtAsk = 1;
    EXPECT_FALSE(CopyFolderTree(src, Tmp("first/"), nullptr, atStart.OnFolder(), atStart.OnCancel(), atStart.OnFile()));
    EXPECT_TRUE(atStart.Events.empty());
    EXPECT_FALSE(Exists(Tmp("first")));

    // Cancelled after the second file: nothing more is copied or reported.
    TCopyRecorder afterTwo;
    // Question 1 comes before the top folder, 2 after a.txt and 3 after b.txt; cancelling at 3
    // keeps b.txt and stops before link.
    afterTwo.CancelAtAsk = 3;
    EXPECT_FALSE(CopyFolderTree(src, Tmp("second/"), nullptr, afterTwo.OnFolder(), afterTwo.OnCancel(), afterTwo.OnFile()));
    const std::vector<TEvent> expected = {
        {'D', Tmp("second/"), ""}, {'F', Tmp("second/"), "a.txt"}, {'F', Tmp("second/"), "b.txt"}};
    EXPECT_EQ(afterTwo.Events, expected);
    EXPECT_EQ(afterTwo.Asks, 3);
    EXPECT_TRUE(Exists(Tmp("second/b.txt")));
    EXPECT_FALSE(Exists(Tmp("second/link")));
    EXPECT_FALSE(Exists(Tmp("second/sub")));
}

TEST(FileTree, AFailedFileEndsCopyingButNotTheWalk)
{
    const std::string src = Tmp("src/");
    const std::string dst = Tmp("dst/");
    MakeSourceTree(src);
    // A folder where the file b.txt must go: that copy fails.
    fs::create_directories(dst + "b.txt");
    TCopyRecorder rec;
    EXPECT_FALSE(CopyFolderTree(src, dst, nullptr, rec.OnFolder(), rec.OnCancel(), rec.OnFile()));
    const std::vector<TEvent> expected = {
        {'D', dst, ""}, {'F', dst, "a.txt"}, {'F', dst, "b.txt"}, {'F', dst, "link"}, {'F', dst, "run.sh"}};
    EXPECT_EQ(rec.Events, expected);
    EXPECT_TRUE(Exists(dst + "a.txt"));
    EXPECT_FALSE(Exists(dst + "link"));
    EXPECT_FALSE(Exists(dst + "run.sh"));
    EXPECT_FALSE(Exists(dst + "sub"));
}

TEST(FileTree, CopyOverwritesFilesAndNeverWritesThroughATargetLink)
{
    const std::string src = Tmp("src/");
    const std::string dst = Tmp("dst/");
    WriteFile(src + "one.txt", "new one");
    WriteFile(src + "two.txt", "new two");
    WriteFile(dst + "one.txt", "old one");
    WriteFile(Tmp("outside.txt"), "outside");
    fs::create_symlink(Tmp("outside.txt"), dst + "two.txt");

    // All three callbacks may be null. The link standing at two.txt is replaced by a regular file
    // rather than written through, so outside.txt keeps its text.
    EXPECT_TRUE(CopyFolderTree(src, dst, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(ReadFile(dst + "one.txt"), "new one");
    EXPECT_FALSE(fs::is_symlink(dst + "two.txt"));
    EXPECT_EQ(ReadFile(dst + "two.txt"), "new two");
    EXPECT_EQ(ReadFile(Tmp("outside.txt")), "outside");
}

TEST(FileTree, CopyRefusesToCopyATreeIntoItselfOrItsParent)
{
    const std::string src = Tmp("Logs/");
    WriteFile(src + "setup.log", "log");
    fs::create_symlink(Tmp("Logs"), Tmp("alias"));
    // Each refused pair must fail before any event is reported. Names that differ only in case, or
    // that lead back to the source through a link, count as the same folder.
    const std::string refused[][2] = {
        {src, src + "export/"},          // into itself
        {src, Tmp("")},                  // into its own parent
        {src, Tmp("LOGS/copy/")},        // the same names in another case
        {src, Tmp("alias/copy/")},       // into itself through a link
        {src, src},
    };
    for (const auto& pair : refused) {
        TCopyRecorder rec;
        EXPECT_FALSE(CopyFolderTree(pair[0], pair[1], nullptr, rec.OnFolder(), rec.OnCancel(), rec.OnFile()))
            << pair[1];
        EXPECT_TRUE(rec.Events.empty()) << pair[1];
    }
    EXPECT_FALSE(Exists(src + "export"));
    EXPECT_FALSE(Exists(Tmp("alias/copy")));
    // Empty names never stand for the root.
    EXPECT_FALSE(CopyFolderTree("", Tmp("out/"), nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(CopyFolderTree(src, " ", nullptr, nullptr, nullptr, nullptr));
    int walked = 0;
    // An empty starting folder makes WalkFiles call the callback zero times.
    WalkFiles("", nullptr, [&](const std::string&, void*, const fs::directory_entry&) { ++walked; });
    EXPECT_EQ(walked, 0);
    // A missing source copies nothing and says so.
    EXPECT_FALSE(CopyFolderTree(Tmp("missing/"), Tmp("out/"), nullptr, nullptr, nullptr, nullptr));
}

TEST(FileTree, WalkFilesVisitsFilesBeforeSubfoldersDepthFirst)
{
    const std::string src = Tmp("src/");
    MakeSourceTree(src);
    // The link to a folder is passed to the callback as an entry but is not descended into.
    fs::create_symlink(src + "sub", src + "sub-link"); // a link to a folder is not walked into
    std::vector<std::string> seen;
    int marker = 0;
    WalkFiles(src, &marker, [&](const std::string& folder, void* data, const fs::directory_entry& entry) {
        EXPECT_EQ(data, &marker);
        seen.push_back(folder + entry.path().filename().string());
    });
    // Only non-folder entries are passed, files before subfolders; the empty folder therefore
    // contributes nothing.
    const std::vector<std::string> expected = {
        src + "a.txt", src + "b.txt", src + "link", src + "run.sh", src + "sub-link",
        src + "sub/c.txt", src + "sub/deeper/d.txt"};
    EXPECT_EQ(seen, expected);
}

TEST(FileTree, ASmallFileIsReadOnlyWithinItsBound)
{
    WriteFile(Tmp("four"), "four");
    EXPECT_EQ(ReadSmallFile(Tmp("four"), 4), "four");
    // With the bound at 3, the 4-byte file gives an empty string, never its first 3 bytes; missing
    // files and folders also give empty strings.
    EXPECT_EQ(ReadSmallFile(Tmp("four"), 3), "");   // past the bound: nothing, never a part
    EXPECT_EQ(ReadSmallFile(Tmp("missing"), 4), "");
    fs::create_directories(Tmp("folder"));
    EXPECT_EQ(ReadSmallFile(Tmp("folder"), 4), "");
}
