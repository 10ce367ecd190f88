// TSvnEngine against Apache httpd with mod_dav_svn and basic auth on 127.0.0.1.
#include "Transfer/SvnDiff.h"
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Each test gets a private HOME and an httpd server with the "calc" repository filled by
// BuildStandardHistory and started in SetUp; TearDown stops the server and restores HOME.
class SvnEngineHttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Anything the library or the svn command wrote to the user's profile would land here.
        Home = TestTmp() + "/home";
        fs::create_directories(Home);
        setenv("HOME", Home.c_str(), 1);
        Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache");
        Repo = &Server->Repository("calc");
        BuildStandardHistory(*Repo);
        Server->Start();
    }
    void TearDown() override
    {
        // The server is stopped before HOME is restored, while the environment it started with is
        // still in place.
        Server.reset();
        if (HadHome)
            setenv("HOME", SavedHome.c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Builds an engine with the server's own user and password.
    std::unique_ptr<TSvnEngine> Engine(const std::string& url, const std::string& wc)
    {
        return MakeEngine(url, wc, Server->Options().User, Server->Options().Password);
    }

    // Initialised when the fixture is built, before SetUp overwrites HOME; HadHome must stay
    // declared before SavedHome, which reads it.
    const bool HadHome = std::getenv("HOME") != nullptr;
    const std::string SavedHome = HadHome ? std::getenv("HOME") : "";
    std::string Home;
    std::unique_ptr<TSvnHttpServer> Server;
    // Points into Server, which owns the repository, so it is valid only while Server lives.
    TSvnRepository* Repo = nullptr;
};

TEST_F(SvnEngineHttpTest, CheckoutAtRevisionThenUpdateMatchesTheSvnCommand)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    auto engine = Engine(Server->Url("calc") + "/trunk", wc);
    TEngineRecorder rec;
    rec.Attach(*engine);

    // On failure the first reported error message is printed.
    ASSERT_TRUE(engine->Checkout(1)) << (rec.Errors.empty() ? "" : rec.Errors[0].Message);
    EXPECT_TRUE(rec.Errors.empty());
    EXPECT_EQ(TreeOf(wc), ExportedTree(Repo->FileUrl() + "/trunk", 1));
    EXPECT_EQ(engine->WCMaxRevision(), 1);
    EXPECT_TRUE(engine->IsWCVersioned());

    // Notifications become progress records: update started first with no bytes, then one
    // record per item, then update completed.
    ASSERT_FALSE(rec.Progress.empty());
    EXPECT_EQ(rec.Progress.front().Action, 41);
    EXPECT_EQ(rec.Progress.front().ByteMove, 0);
    EXPECT_EQ(rec.Progress.back().Action, 11);
    EXPECT_EQ(rec.CountAction(9), 6); // update_add: docs/, docs/img/ and four files
    for (const auto& p : rec.Progress) {
        // Each record's text comes from NotifyText with the record's own path and action.
        EXPECT_EQ(p.FileInfo, TSvnEngine::NotifyText(p.Path, p.Action));
        EXPECT_NE(p.FileInfo.find(" - ["), std::string::npos);
    }
    std::int64_t moved = 0;
    for (const auto& p : rec.Progress)
        moved += p.ByteMove;
    // The byte counters follow the transport: the running count is about what went over the
    // wire according to the server, and the records share it out.
    EXPECT_GT(rec.MaxBytes, 200000);
    const std::int64_t wire = Server->AccessLogBytes();
    // MaxBytes must lie between 80% and 130% of the bytes in the server's access log; for 300000
    // wire bytes that is 240000 to 390000.
    EXPECT_GT(rec.MaxBytes, wire * 8 / 10) << "wire " << wire;
    EXPECT_LT(rec.MaxBytes, wire * 13 / 10) << "wire " << wire;
    // The per-record shares never add up to more than the running count.
    EXPECT_LE(moved, rec.MaxBytes);

    rec.Progress.clear();
    ASSERT_TRUE(engine->Update(3));
    EXPECT_EQ(TreeOf(wc), ExportedTree(Repo->FileUrl() + "/trunk", 3));
    EXPECT_EQ(engine->WCMaxRevision(), 3);
    EXPECT_GE(rec.CountAction(8), 1);  // update_delete
    EXPECT_GE(rec.CountAction(9), 1);  // update_add
    EXPECT_TRUE(rec.Errors.empty());
}

TEST_F(SvnEngineHttpTest, UpdateSwitchesToAMovedUrlAndUpdatesWhenOnlyTheCaseDiffers)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    ASSERT_TRUE(Engine(Server->Url("calc") + "/trunk", wc)->Checkout(3));

    // The same URL in other letter case is the same URL: an update (here: to r3, no change
    // of URL in the working copy).
    std::string upper = Server->Url("calc") + "/TRUNK";
    auto sameUrl = Engine(upper, wc);
    TEngineRecorder rec;
    rec.Attach(*sameUrl);
    ASSERT_TRUE(sameUrl->Update(3));
    // The working copy's URL stays in lowercase trunk, so no switch took place.
    EXPECT_NE(SvnCommand({"info", "--show-item", "url", wc}).find("/calc/trunk"), std::string::npos);

    // The application moved in r4: switch to its new URL.
    auto moved = Engine(Server->Url("calc") + "/app", wc);
    // The same recorder is attached to the second engine.
    rec.Attach(*moved);
    ASSERT_TRUE(moved->Update(4)) << (rec.Errors.empty() ? "" : rec.Errors[0].Message);
    EXPECT_NE(SvnCommand({"info", "--show-item", "url", wc}).find("/calc/app"), std::string::npos);
    EXPECT_EQ(TreeOf(wc), ExportedTree(Repo->FileUrl() + "/app", 4));
}

TEST_F(SvnEngineHttpTest, UpdateTakesTheRepositoryVersionOfAConflictingFileAndRepairRestoresFiles)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    ASSERT_TRUE(Engine(Server->Url("calc") + "/trunk", wc)->Checkout(1));
    // A local edit to a.txt before updating.
    WriteFile(wc + "a.txt", "local change\n");
    auto engine = Engine(Server->Url("calc") + "/trunk", wc);
    ASSERT_TRUE(engine->Update(2));
    EXPECT_EQ(ReadFile(wc + "a.txt"), "alpha 2\n");
    // Empty quiet status means no conflict or local change is left.
    EXPECT_EQ(SvnCommand({"status", "-q", wc}), "");

    fs::remove(wc + "a.txt");
    fs::remove_all(wc + "new");
    // Repair brings back the deleted file and folder at the working copy's revision.
    ASSERT_TRUE(engine->Repair());
    EXPECT_EQ(TreeOf(wc), ExportedTree(Repo->FileUrl() + "/trunk", 2));
    EXPECT_EQ(engine->WCMaxRevision(), 2);
}

TEST_F(SvnEngineHttpTest, RelocateMovesTheWorkingCopyToTheServersRoot)
{
    // Checked out through file://, then served over http: same repository, other root.
    const std::string wc = TestTmp() + "/Cache/calc/";
    ASSERT_TRUE(MakeEngine(Repo->FileUrl() + "/trunk", wc)->Checkout(2));

    auto engine = Engine(Server->Url("calc") + "/trunk", wc);
    TEngineRecorder rec;
    rec.Attach(*engine);
    ASSERT_TRUE(engine->Relocate()) << (rec.Errors.empty() ? "" : rec.Errors[0].Message);
    // svn info ends its output with a newline.
    EXPECT_EQ(SvnCommand({"info", "--show-item", "repos-root-url", wc}), Server->Url("calc") + "\n");
    ASSERT_TRUE(engine->Update(3));
    EXPECT_EQ(TreeOf(wc), ExportedTree(Repo->FileUrl() + "/trunk", 3));

    // Equal roots: nothing to do. Not a working copy: false, and nothing reported.
    ASSERT_TRUE(engine->Relocate());
    auto elsewhere = Engine(Server->Url("calc") + "/trunk", TestTmp() + "/not-a-wc/");
    fs::create_directories(TestTmp() + "/not-a-wc");
    // Fails the test if any call below on a folder that is not a working copy reports through
    // OnCancel.
    elsewhere->OnCancel = [](bool&, TOpCancel&, const std::exception*) { ADD_FAILURE() << "reported"; };
    EXPECT_FALSE(elsewhere->Relocate());
    EXPECT_FALSE(elsewhere->Update(1));
    EXPECT_FALSE(elsewhere->Repair());
    // Cleanup still returns true there.
    EXPECT_TRUE(elsewhere->Cleanup());
    EXPECT_FALSE(elsewhere->IsWCVersioned());
    EXPECT_TRUE(rec.Errors.empty());
}

TEST_F(SvnEngineHttpTest, ServerListGivesEveryEntryWithItsSizeAsTheSvnCommandDoes)
{
    auto engine = Engine(Server->Url("calc") + "/trunk", TestTmp() + "/unused/");
    TEngineRecorder rec;
    rec.Attach(*engine);
    // Each entry arrives as a progress record with Action -1, its path in both Path and FileInfo,
    // and its size in ByteMove.
    ASSERT_TRUE(engine->ServerList(2));

    std::map<std::string, std::int64_t> listed;
    for (const auto& p : rec.Progress) {
        EXPECT_EQ(p.Path, p.FileInfo);
        EXPECT_EQ(p.Action, -1);
        // Folders get a trailing "/" so the keys match svn list's names.
        listed[p.Path + (p.IsDir ? "/" : "")] = p.ByteMove;
    }
    // svn list -R -v: "rev author [size] date time name", folders end with "/" and have no size.
    std::map<std::string, std::int64_t> expected = {{"/", 0}};
    std::istringstream out(SvnCommand({"list", "-R", "-v", Repo->FileUrl() + "/trunk@2"}));
    for (std::string line; std::getline(out, line);) {
        std::istringstream f(line);
        std::string rev, author, a, month, day, time, name;
        f >> rev >> author >> a;
        std::int64_t size = 0;
        // A third field starting with a digit is a file's size; otherwise it is already the date's
        // first field, as folders have no size.
        if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) {
            size = std::stoll(a);
            f >> month;
        } else {
            month = a;
        }
        f >> day >> time;
        // The rest of the line after the leading spaces, so names containing spaces stay whole.
        std::getline(f >> std::ws, name);
        if (name == "./")
            name = "/";
        expected[name] = size;
    }
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(listed["bin.dat"], 200000);
}

TEST_F(SvnEngineHttpTest, DiffSortsChangesIntoAddedAndDeletedFilesAndFolders)
{
    auto engine = Engine(Server->Url("calc") + "/trunk", TestTmp() + "/unused/");
    // Compare r1 to r3 of trunk (before the move).
    TSvnDiff diff(*engine, 1, 3);
    TEngineRecorder rec;
    rec.Attach(*engine);
    // The first error is printed only if Execute fails.
    ASSERT_TRUE(diff.Execute()) << rec.Errors[0].Message;

    // svn diff --summarize: "A/M/D + spaces + URL"; property-only changes have a blank first column.
    std::vector<std::string> addedFiles, deletedFiles, addedDirs, deletedDirs;
    const std::string base = Repo->FileUrl() + "/trunk";
    std::istringstream out(SvnCommand({"diff", "--summarize", "--xml", base + "@1", base + "@3"}));
    // Captures each path element's attributes and its text, which is the full URL.
    const std::regex entry(R"re(<path([^>]*)>([^<]*)</path>)re");
    const std::regex itemAttr(R"re(item="(\w+)")re"), kindAttr(R"re(kind="(\w+)")re");
    const std::string xml = out.str();
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), entry); it != std::sregex_iterator(); ++it) {
        const std::string attrs = (*it)[1];
        std::smatch m;
        ASSERT_TRUE(std::regex_search(attrs, m, itemAttr));
        const std::string item = m[1];
        ASSERT_TRUE(std::regex_search(attrs, m, kindAttr));
        const std::string kind = m[1];
        std::string path = (*it)[2];
        // Strips the base and its "/"; the base itself becomes "".
        path = path.size() > base.size() ? path.substr(base.size() + 1) : "";
        // item "deleted" goes to the deleted lists, "none" (a property-only change) is skipped,
        // and any other item goes to the added lists.
        auto& dirs = (item == "deleted") ? deletedDirs : addedDirs;
        auto& files = (item == "deleted") ? deletedFiles : addedFiles;
        if (item == "none")
            continue;
        (kind == "dir" ? dirs : files).push_back(path);
    }
    auto sorted = [](std::vector<std::string> v) { std::sort(v.begin(), v.end()); return v; };
    EXPECT_EQ(sorted(diff.Files().Added), sorted(addedFiles));
    EXPECT_EQ(sorted(diff.Files().Deleted), sorted(deletedFiles));
    EXPECT_EQ(sorted(diff.Directoy().Added), sorted(addedDirs));
    EXPECT_EQ(sorted(diff.Directoy().Deleted), sorted(deletedDirs));
    // Between r1 and r3: a.txt modified (counts as added), new/ with new/n.txt and big.bin
    // added, docs deleted with everything in it.
    EXPECT_EQ(sorted(diff.Files().Added), (std::vector<std::string>{"a.txt", "big.bin", "new/n.txt"}));
    EXPECT_EQ(sorted(diff.Files().Deleted), (std::vector<std::string>{"docs/img/logo.png", "docs/readme.txt"}));
    EXPECT_EQ(diff.Directoy().Added, std::vector<std::string>{"new"});
    EXPECT_EQ(sorted(diff.Directoy().Deleted), (std::vector<std::string>{"docs", "docs/img"}));
    // 3 added files + 2 deleted files + 1 added folder + 2 deleted folders = 8.
    EXPECT_EQ(diff.Count(), 8);
}

TEST_F(SvnEngineHttpTest, CheckConnectionAndAStoppedServerGiveConnectionFailures)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    auto engine = Engine(Server->Url("calc") + "/trunk", wc);
    std::string info;
    int code = -1;
    EXPECT_TRUE(engine->CheckConnection(info, code)) << info;
    EXPECT_EQ(info, "");
    // A working connection leaves info empty and code 0.
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(engine->Checkout(1));

    Server->Stop();
    TEngineRecorder rec;
    rec.Attach(*engine);
    EXPECT_FALSE(engine->Update(2));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcConnectionTimedOut);
    EXPECT_EQ(rec.Errors[0].Code, 111) << rec.Errors[0].Message; // ECONNREFUSED, under libsvn's 170013

    EXPECT_FALSE(engine->CheckConnection(info, code));
    EXPECT_EQ(code, 111);
    // rfind from index 0 checks that info starts with "[111] ".
    EXPECT_EQ(info.rfind("[111] ", 0), 0u) << info;
}

TEST_F(SvnEngineHttpTest, WrongCredentialsGiveAnErrorAndNothingIsStored)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    auto wrong = MakeEngine(Server->Url("calc") + "/trunk", wc, Server->Options().User, "not-the-password");
    TEngineRecorder rec;
    rec.Attach(*wrong);
    EXPECT_FALSE(wrong->Checkout(1));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcError) << rec.Errors[0].Message;
    // The match skips the first letter so that either letter case passes.
    EXPECT_NE(rec.Errors[0].Message.find("uthentication"), std::string::npos) << rec.Errors[0].Message;

    auto right = Engine(Server->Url("calc") + "/trunk", wc);
    ASSERT_TRUE(right->Checkout(1));
    ASSERT_TRUE(right->Update(2));
    // The client's configuration folder exists, its credential cache stays empty, and nothing
    // went to the user's profile.
    EXPECT_TRUE(fs::exists(right->ConfigDir() + "servers"));
    const std::string auth = right->ConfigDir() + "auth";
    if (fs::exists(auth)) {
        for (const auto& e : fs::recursive_directory_iterator(auth))
            EXPECT_TRUE(e.is_directory()) << "credential cache written: " << e.path();
    }
    EXPECT_FALSE(fs::exists(Home + "/.subversion"));
    for (const auto& e : fs::recursive_directory_iterator(right->ConfigDir())) {
        if (e.is_regular_file()) {
            // No file in the configuration folder contains the password.
            EXPECT_EQ(ReadFile(e.path()).find(Server->Options().Password), std::string::npos) << e.path();
        }
    }
}

TEST_F(SvnEngineHttpTest, AProxySettingIsUsedAndSetsTheTimeOut)
{
    const std::string wc = TestTmp() + "/Cache/calc/";
    auto plain = Engine(Server->Url("calc") + "/trunk", wc);
    // The path is kept so the file can be read again after this engine is gone.
    const std::string servers = plain->ConfigDir() + "servers";
    const std::string before = ReadFile(servers);
    plain.reset();
    // Without a proxy the servers file is left alone.
    EXPECT_EQ(ReadFile(Engine(Server->Url("calc") + "/trunk", wc)->ConfigDir() + "servers"), before);

    TConfigProxy proxy;
    proxy.ExistProxy = true;
    proxy.Host = "127.0.0.1";
    // A free port with nothing listening, so connecting through the proxy is refused with code
    // 111.
    proxy.Port = std::to_string(FreeTcpPort()); // nothing listens there
    auto viaProxy = MakeEngine(Server->Url("calc") + "/trunk", wc, Server->Options().User,
                               Server->Options().Password, proxy);
    // Setting a proxy writes an http-timeout line of 30 into the servers file.
    EXPECT_NE(ReadFile(servers).find("\nhttp-timeout = 30\n"), std::string::npos);
    TEngineRecorder rec;
    rec.Attach(*viaProxy);
    EXPECT_FALSE(viaProxy->Checkout(1));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcConnectionTimedOut) << rec.Errors[0].Message;
    EXPECT_EQ(rec.Errors[0].Code, 111);
}

} // namespace
