// Pristine copies taken from an installation instead of an archive: only installed files that
// are still what the working copy recorded become pristine copies, never through a link, and a
// working copy restored so is clean for the svn client.
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Transfer/PristineLinks.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

std::string Pristine(const std::string& wc, const std::string& bytes)
{
    // The checksum is the pristine copy's name: ask the client for it through a scratch file.
    const std::string scratch = TestTmp() + "/sha1-input";
    WriteFile(scratch, bytes);
    const std::string sum = RunToolOrThrow({"sha1sum", scratch}).substr(0, 40);
    return wc + ".svn/pristine/" + sum.substr(0, 2) + "/" + sum + ".svn-base";
}

ino_t Inode(const std::string& path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class PristineLinks : public ::testing::Test {
protected:
    void SetUp() override
    {
        TSvnRepository& repo = *(Repo = std::make_unique<TSvnRepository>(TestDir() + "/repo"));
        repo.Commit({"mkdir", "d",
                     "put", repo.Content("plain\n"), "d/plain.txt",
                     "put", repo.Content("changed by the user\n"), "d/changed.txt",
                     "put", repo.Content("replaced by a link\n"), "d/linked.txt",
                     "put", repo.Content("eol\n"), "d/eol.txt",
                     "propset", "svn:eol-style", "native", "d/eol.txt",
                     "put", repo.Content("mode\n"), "d/mode.txt"});
        SvnCommand({"checkout", "-q", repo.FileUrl(), Wc.substr(0, Wc.size() - 1)});
        // The installation: the working files under their second names, as an install makes it.
        for (const char* name : {"plain.txt", "changed.txt", "linked.txt", "eol.txt", "mode.txt"}) {
            fs::create_directories(Install + "d");
            ASSERT_EQ(link((Wc + "d/" + name).c_str(), (Install + "d/" + name).c_str()), 0);
        }
        fs::remove_all(Wc + ".svn/pristine");
        fs::create_directories(Wc + ".svn/pristine");
        for (const char* name : {"plain.txt", "changed.txt", "linked.txt", "eol.txt", "mode.txt"})
            fs::remove(Wc + "d/" + name);
    }

    std::unique_ptr<TSvnRepository> Repo;
    const std::string Wc = TestDir() + "/wc/";
    const std::string Install = TestDir() + "/install/";
};

} // namespace

TEST_F(PristineLinks, OnlyUnchangedPlainInstalledFilesBecomePristineCopies)
{
    // Other bytes of the same size: the time tells.
    WriteFile(Install + "d/changed.txt", "CHANGED by the user\n");
    // A link where a file was, to a file with the very bytes: never followed.
    const std::string outside = TestDir() + "/outside.txt";
    WriteFile(outside, "replaced by a link\n");
    fs::remove(Install + "d/linked.txt");
    fs::create_symlink(outside, Install + "d/linked.txt");
    // Another mode than a new file gets: the pristine copy's other names would change it.
    fs::permissions(Install + "d/mode.txt", fs::perms::owner_exec, fs::perm_options::add);

    int calls = 0;
    EXPECT_EQ(LinkPristinesFromInstallation(Wc, Install, [&] { ++calls; }), 1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Inode(Pristine(Wc, "plain\n")), Inode(Install + "d/plain.txt"));
    for (const char* bytes : {"changed by the user\n", "replaced by a link\n", "eol\n", "mode\n"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(Pristine(Wc, bytes)))) << bytes;
    EXPECT_EQ(ReadFile(outside), "replaced by a link\n");
}

TEST_F(PristineLinks, AWorkingCopyRestoredFromTheInstallationIsClean)
{
    EXPECT_EQ(LinkPristinesFromInstallation(Wc, Install, nullptr), 4); // all but the translated one
    // The translated file's pristine copy comes from elsewhere (the archive, in the engine).
    WriteFile(Pristine(Wc, "eol\n"), "eol\n");
    EXPECT_EQ(LinkPlainWorkingFiles(Wc, nullptr), 4);
    SvnCommand({"revert", "-q", "-R", Wc.substr(0, Wc.size() - 1)}); // restores the translated one
    EXPECT_EQ(SvnCommand({"status", Wc.substr(0, Wc.size() - 1)}), "");
    EXPECT_EQ(Inode(Wc + "d/plain.txt"), Inode(Install + "d/plain.txt"));
    EXPECT_EQ(ReadFile(Install + "d/plain.txt"), "plain\n");
}
