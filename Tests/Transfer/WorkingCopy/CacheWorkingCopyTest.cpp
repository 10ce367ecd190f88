// The cache working copy through its public interface: a real repository made with svnadmin,
// the library's operations through a TSvnEngine on file://, the entries its database records,
// and a copy kept between runs whose files the installation shares.
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Transfer/CacheWorkingCopy.h"
#include "Transfer/SvnEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

class CacheWorkingCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Work = TestTmp() + "/cache-wc/";
        fs::create_directories(Work);
        Repo = std::make_unique<TSvnRepository>(Work + "repo");
        Repo->Commit({"mkdir", "bin", "put", Repo->Content("program\n"), "bin/app",
                      "put", Repo->Content("settings\n"), "app.ini"});
        Repo->Commit({"put", Repo->Content("program 2\n"), "bin/app"});
        Folder = Work + "wc/";
        Archive = Work + "Update.info";
        WriteFile(Archive, "archive of the administrative folder");
    }

    // Every call builds a new object over the same three folders, so a fresh one can stand for a
    // later run that finds what an earlier one kept.
    TCacheWorkingCopy Copy() const { return TCacheWorkingCopy(Folder, Work + "kept/", Work + "install/"); }

    std::unique_ptr<TSvnEngine> Engine() const
    {
        auto engine = std::make_unique<TSvnEngine>(Work + "svn/", "", "", Repo->FileUrl(), Folder, TConfigProxy{});
        // A reported exception becomes a test failure with its message, not just a false result
        // from the operation.
        engine->OnCancel = [](bool&, TOpCancel&, const std::exception* e) {
            if (e)
                ADD_FAILURE() << e->what();
        };
        return engine;
    }

    std::string Work, Folder, Archive;
    std::unique_ptr<TSvnRepository> Repo;
};

TEST_F(CacheWorkingCopyTest, EntriesAreTheBaseRevisionInListingOrderAndNothingOnceChangedLocally)
{
    TCacheWorkingCopy copy = Copy();
    ASSERT_TRUE(copy.Checkout(*Engine(), 1));
    const auto entries = copy.Entries();
    ASSERT_TRUE(entries);
    std::vector<std::string> paths;
    for (const TWorkingCopyEntry& e : *entries)
        paths.push_back(e.Path + (e.IsDir ? "/" : ":" + std::to_string(e.Size)));
    // Sizes are r1's: "program\n" is 8 bytes and "settings\n" is 9; the root appears as an empty
    // path plus "/".
    EXPECT_EQ(paths, (std::vector<std::string>{"/", "app.ini:9", "bin/", "bin/app:8"}));

    // A property change alters no file text but still counts as a local change, so Entries must
    // then yield nothing.
    RunToolOrThrow({"svn", "propset", "-q", "note", "x", Folder + "app.ini"});
    EXPECT_FALSE(copy.Entries()) << "a working copy with local changes is no listing";
}

TEST_F(CacheWorkingCopyTest, AKeptCopyGivesFilesChangedInPlaceTheirTextBackAndUpdates)
{
    {
        TCacheWorkingCopy first = Copy();
        ASSERT_TRUE(first.Checkout(*Engine(), 1));
        // The installation holds its files as second names of the working copy's.
        fs::create_directories(Work + "install");
        // The hard link makes the installed file and the working copy's file one inode, so writing
        // either changes both.
        fs::create_hard_link(Folder + "app.ini", Work + "install/app.ini");
        ASSERT_TRUE(first.Keep(Archive, 1, true));
    }
    EXPECT_FALSE(fs::exists(Folder));
    // The user changes the installed file in place, and deletes one of the kept copy's.
    {
        std::FILE* f = std::fopen((Work + "install/app.ini").c_str(), "r+");
        ASSERT_NE(f, nullptr);
        // Overwriting the first 8 bytes in place turns "settings\n" into "SETTINGS\n", leaving the
        // link intact.
        std::fputs("SETTINGS", f);
        std::fclose(f);
    }
    TCacheWorkingCopy next = Copy();
    ASSERT_TRUE(next.TakeKept(Archive, 1));
    ASSERT_TRUE(next.WasTakenKept());
    // The deleted file and the file changed through the link are both things Repair has to restore
    // from the recorded text.
    fs::remove(Folder + "bin/app");
    ASSERT_TRUE(next.Repair(*Engine(), true));
    EXPECT_EQ(ReadFile(Folder + "app.ini"), "settings\n");
    EXPECT_EQ(ReadFile(Folder + "bin/app"), "program\n");
    EXPECT_EQ(ReadFile(Work + "install/app.ini"), "SETTINGS\n") << "the installed file is the owner's to replace";
    ASSERT_TRUE(next.Update(*Engine(), 2));
    EXPECT_EQ(ReadFile(Folder + "bin/app"), "program 2\n");
    // Quiet status prints nothing only when no tracked item is modified or missing.
    EXPECT_EQ(RunToolOrThrow({"svn", "status", "-q", Folder}), "");
}

TEST_F(CacheWorkingCopyTest, ACopyNotKeptIsNotTaken)
{
    TCacheWorkingCopy copy = Copy();
    // Nothing was kept under the kept folder in this test, so there is nothing to take.
    EXPECT_FALSE(copy.TakeKept(Archive, 1));
    EXPECT_FALSE(copy.WasTakenKept());
}

} // namespace
