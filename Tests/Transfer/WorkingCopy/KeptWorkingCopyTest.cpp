// The working copy kept between runs, through its public interface only: a real repository
// made with svnadmin, a working copy checked out from it, an archive file standing for the
// installation's, and the ways a kept copy stops being trustworthy.
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Transfer/KeptWorkingCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvoTest;
using OrvoStore::TKeptWorkingCopy;
namespace fs = std::filesystem;

namespace {

class KeptWorkingCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Work = TestTmp() + "/kept/";
        fs::create_directories(Work);
        Repo = std::make_unique<TSvnRepository>(Work + "repo");
        Repo->Commit({"mkdir", "bin", "put", Repo->Content("program\n"), "bin/app",
                      "put", Repo->Content("settings\n"), "app.ini"});
        WorkingCopy = Work + "wc/";
        RunToolOrThrow({"svn", "checkout", "-q", Repo->FileUrl(), WorkingCopy});
        Archive = Work + "Update.info";
        WriteFile(Archive, "archive of the administrative folder");
        Folder = Work + "WorkingCopies/";
    }

    TKeptWorkingCopy Kept() const { return TKeptWorkingCopy(Folder, "/opt/Orvo/Calc/"); }

    // The stamp lies beside the kept copy, named after it.
    std::string StampOf(const TKeptWorkingCopy& AKept) const { return AKept.Folder() + ".stamp"; }

    std::string Work, WorkingCopy, Archive, Folder;
    std::unique_ptr<TSvnRepository> Repo;
};

TEST_F(KeptWorkingCopyTest, AKeptCopyComesBackWholeWhenItsStampMatches)
{
    TKeptWorkingCopy kept = Kept();
    ASSERT_TRUE(kept.Keep(WorkingCopy, Archive, 1, false));
    EXPECT_FALSE(fs::exists(WorkingCopy));
    EXPECT_TRUE(kept.Exists());

    const std::string target = Work + "next/";
    fs::create_directories(target); // the run's cache folder is made empty beforehand
    ASSERT_TRUE(kept.Take(target, Archive, 1));
    EXPECT_EQ(ReadFile(target + "app.ini"), "settings\n");
    EXPECT_TRUE(fs::is_regular_file(target + ".svn/wc.db"));
    EXPECT_FALSE(kept.Exists());
    // The copy answers svn as a working copy of the revision it was kept at.
    EXPECT_EQ(RunToolOrThrow({"svnversion", target}), "1\n");
}

TEST_F(KeptWorkingCopyTest, AStampServesOnceSoARunThatDidNotEndLeavesNoTrustedCopy)
{
    TKeptWorkingCopy kept = Kept();
    ASSERT_TRUE(kept.Keep(WorkingCopy, Archive, 1, false));
    ASSERT_TRUE(kept.Take(Work + "first/", Archive, 1));
    // The run that took it is killed; its working copy is put back by hand as it was.
    fs::rename(Work + "first", kept.Folder());
    EXPECT_FALSE(kept.Take(Work + "second/", Archive, 1));
    EXPECT_FALSE(fs::exists(Work + "second/.svn"));
    EXPECT_FALSE(kept.Exists()) << "an untrusted copy is removed";
}

TEST_F(KeptWorkingCopyTest, TheCopyOfAnInstallationThatIsGoneIsRemovedWhenAnotherIsKept)
{
    TKeptWorkingCopy removed(Folder, "/opt/Orvo/Removed/");
    ASSERT_TRUE(removed.Keep(WorkingCopy, Archive, 1, false));
    fs::remove(Archive); // the installation was uninstalled

    const std::string other = Work + "other/";
    RunToolOrThrow({"svn", "checkout", "-q", Repo->FileUrl(), other});
    const std::string otherArchive = Work + "Other-Update.info";
    WriteFile(otherArchive, "another installation's archive");
    TKeptWorkingCopy kept = Kept();
    ASSERT_TRUE(kept.Keep(other, otherArchive, 1, false));
    EXPECT_FALSE(removed.Exists());
    EXPECT_TRUE(kept.Exists());
}

struct TSpoilRow {
    const char* Name;
    std::function<void(const std::string& AKept, const std::string& AStamp, const std::string& AArchive)> Spoil;
    int Revision = 1; // the revision the installation says it is at
};
void PrintTo(const TSpoilRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

class KeptWorkingCopySpoiled : public KeptWorkingCopyTest, public ::testing::WithParamInterface<TSpoilRow> {};

const TSpoilRow SpoilRows[] = {
    {"ArchiveGrewSinceItWasKept", [](auto&, auto&, const std::string& a) { WriteFile(a, ReadFile(a) + "more"); }},
    {"ArchiveReplacedBySameBytes",
     [](auto&, auto&, const std::string& a) {
         const std::string bytes = ReadFile(a);
         fs::remove(a);
         WriteFile(a, bytes);
     }},
    {"ArchiveGone", [](auto&, auto&, const std::string& a) { fs::remove(a); }},
    {"InstallationAtAnotherRevision", [](auto&, auto&, auto&) {}, 2},
    {"DatabaseWrittenSinceItWasKept",
     [](const std::string& k, auto&, auto&) {
         RunToolOrThrow({"svn", "propset", "-q", "note", "x", k});
     }},
    {"StampDeleted", [](auto&, const std::string& s, auto&) { fs::remove(s); }},
    {"StampEdited",
     [](auto&, const std::string& s, auto&) {
         std::string text = ReadFile(s);
         const std::size_t at = text.find("database ");
         text.replace(at, text.find('\n', at) - at, "database 1 2 3 4.000000005");
         WriteFile(s, text);
     }},
    {"StampIsALink",
     [](auto&, const std::string& s, auto&) {
         fs::rename(s, s + ".real");
         fs::create_symlink(s + ".real", s);
     }},
    {"CopyDeletedByTheUser", [](const std::string& k, auto&, auto&) { fs::remove_all(k); }},
    {"CopyOpenToOthers", [](const std::string& k, auto&, auto&) { chmod(k.c_str(), 0777); }},
    {"CopyReplacedByALink",
     [](const std::string& k, auto&, auto&) {
         fs::rename(k, k + ".real");
         fs::create_directory_symlink(k + ".real", k);
     }},
};

TEST_P(KeptWorkingCopySpoiled, IsNotTrustedAndIsRemoved)
{
    TKeptWorkingCopy kept = Kept();
    ASSERT_TRUE(kept.Keep(WorkingCopy, Archive, 1, false));
    GetParam().Spoil(kept.Folder(), StampOf(kept), Archive);
    if (!fs::exists(Archive))
        WriteFile(Archive, "archive of the administrative folder");
    const std::string target = Work + "next/";
    fs::create_directories(target);
    EXPECT_FALSE(kept.Take(target, Archive, GetParam().Revision));
    EXPECT_TRUE(fs::is_empty(target)) << "the run's cache folder is left to be filled from the archive";
    EXPECT_FALSE(fs::exists(fs::symlink_status(kept.Folder())));
    EXPECT_FALSE(fs::exists(fs::symlink_status(StampOf(kept))));
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptWorkingCopySpoiled, ::testing::ValuesIn(SpoilRows),
                         [](const ::testing::TestParamInfo<TSpoilRow>& info) { return info.param.Name; });

TEST_F(KeptWorkingCopyTest, PristinesSharedWithTheInstallationAreMadeFilesOfTheirOwn)
{
    // An installed file that is a second name of a pristine copy, as when the pristine copies
    // were taken from the installation.
    std::string pristine;
    for (const auto& entry : fs::recursive_directory_iterator(WorkingCopy + ".svn/pristine"))
        if (entry.is_regular_file() && ReadFile(entry.path().string()) == "settings\n")
            pristine = entry.path().string();
    ASSERT_FALSE(pristine.empty());
    const std::string installed = Work + "installed-app.ini";
    fs::create_hard_link(pristine, installed);

    TKeptWorkingCopy kept = Kept();
    ASSERT_TRUE(kept.Keep(WorkingCopy, Archive, 1, true));
    // The user changes the installed file in place.
    {
        std::FILE* f = std::fopen(installed.c_str(), "r+");
        ASSERT_NE(f, nullptr);
        std::fputs("SETTINGS", f);
        std::fclose(f);
    }
    const std::string target = Work + "next/";
    ASSERT_TRUE(kept.Take(target, Archive, 1));
    const std::string keptPristine = target + pristine.substr(WorkingCopy.size());
    EXPECT_EQ(ReadFile(keptPristine), "settings\n");
    // And the copy is still what svn recorded.
    EXPECT_EQ(RunToolOrThrow({"svn", "status", "-q", target}), "");
}

} // namespace
