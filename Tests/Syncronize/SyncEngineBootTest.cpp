// Offline packages and web data at the level of the sync engine, over Apache httpd with
// mod_dav_svn and nginx on 127.0.0.1: the data file a package holds, installing from it without
// the repository, the master cache, the download and digest check of web data, and data files
// whose entries try to leave the application's working copy.
#include "SyncEngineSupport.h"

#include "Fixtures/HttpServers.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestApps.h"
#include "Fixtures/TestEnvironment.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/WebCDDispatch.h"
#include "Transfer/Sha256.h"
#include "Base/Exceptions.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"
#include "Utils/ZipHelpers.h"
#include "Startup/StartupFolders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// Fixture for building and installing offline packages: SetUp commits one revision of a "calc"
// repository and serves it over HTTP, and App describes release 101 of that revision as master,
// with its package under Package; the helpers build the package's data file, install from it, and
// read the application's log.
class SyncEngineBootTest : public SyncEngineFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first, so the forced connection and the setup executable are in
        // place before any engine is made.
        SyncEngineFixture::SetUp();
        Repo = &Server.Repository("calc");
        // The commit holds an executable, a plain file, a link (a file with svn:special whose text
        // is "link <target>"), and a 70000-byte file, so the archive has to keep modes, links and
        // a larger entry.
        Revision = Repo->Commit({"mkdir", "bin", "mkdir", "lib",
                                 "put", Repo->Content("#!/bin/sh\necho calc\n"), "bin/app",
                                 "propset", "svn:executable", "*", "bin/app",
                                 "put", Repo->Content("read me\n"), "readme.txt",
                                 "put", Repo->Content("link readme.txt"), "readme-link",
                                 "propset", "svn:special", "*", "readme-link",
                                 "put", Repo->Content(std::string(70000, 'a')), "lib/big.bin"});
        // The repository must be served before the server starts, and App needs the committed
        // Revision, so these steps keep this order.
        Repo->ServeAsWebUser();
        Server.Start();
        // The release 101 given here is why every archive entry is expected under "~101/".
        App = TestAppInfo("Calc", Server.Url("calc"), 101, Revision, true, false);
        // The web-data description in SyncEngineWebDataTest names the package "Calc_IT_101", which
        // is this name followed by the release.
        App.DatiApp.Nome = "Calc_IT";
        App.BootPath = Package;
        UseMaster(App.DatiApp);
    }

    // Startup() is shared by every engine, so a switch set here stays for later engines until it
    // is replaced; CreateBoot clears it again for that reason.
    void Switches(std::vector<std::string> switches) { Startup().CommandLine = TCommandLine(std::move(switches)); }
    std::string DataFile() const { return Package + "DataFiles/" + App.NameDataFile(); }
    // Any earlier export is removed first so that folders from an earlier call never mix into the
    // snapshot; the export is pinned to Revision, so it matches what the package was built from.
    std::map<std::string, std::string> Exported()
    {
        const std::string dest = TestTmp() + "/export";
        fs::remove_all(dest);
        SvnCommand({"export", "-q", Repo->FileUrl() + "@" + std::to_string(Revision), dest});
        return Snapshot(dest);
    }
    // Builds the package's data file with -CREATEBOOT.
    void CreateBoot()
    {
        // The switch must be set before the engine is constructed, because the engine is handed
        // the shared start-up values when it is made.
        Switches({"-CREATEBOOT"});
        TSyncEngine engine(App, {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.CreateBoot();
        // The streamed Errors[0] is only evaluated when the assertion fails, that is, when the
        // list is not empty.
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
        ASSERT_TRUE(fs::exists(DataFile()));
        // Cleared so that an engine made later in the same test installs instead of building
        // again.
        Switches({});
    }
    // Installs from the package (offline) or from the web data; answers the owner.
    TOwner InstallBoot(TSyncEngine& engine)
    {
        // The owner is attached before InstallBoot, so errors raised during the install are
        // collected; it is returned by value for the test to inspect.
        TOwner owner;
        owner.Attach(engine);
        engine.InstallBoot();
        return owner;
    }
    std::string Log() const
    {
        const std::string file = GetLogDir() + "Calc.aclog";
        // An empty text when the log is missing lets callers search it without checking first;
        // every find then answers npos.
        return fs::exists(file) ? ReadFile(file) : "";
    }

    // The repository server's data lives under TestDir()/svn; Repo points into it and is set in
    // SetUp.
    TSvnHttpServer Server{TestDir() + "/svn"};
    TSvnRepository* Repo = nullptr;
    int Revision = 0;
    // The trailing slash matters: DataFile() appends "DataFiles/" directly.
    std::string Package = TestDir() + "/package/";
    TAppInfo App;
};

} // namespace

TEST_F(SyncEngineBootTest, APackageInstallsWithoutTheRepositoryAndEqualsExport)
{
    CreateBoot();
    // The archive holds the working copy under its folder name, with the file list and the
    // saved administrative folder, and nothing of the job or of Subversion's own folder.
    std::vector<std::string> entries;
    ListZipEntries(DataFile(), "", entries);
    // rfind with position 0 is a prefix test, so every entry must start with the "~101/" folder.
    EXPECT_TRUE(std::all_of(entries.begin(), entries.end(), [](const std::string& e) { return e.rfind("~101/", 0) == 0; }));
    for (const char* wanted : {"~101/.InstallInfo/Files.info", "~101/.InstallInfo/Update.info", "~101/bin/app", "~101/readme-link"})
        EXPECT_NE(std::find(entries.begin(), entries.end(), wanted), entries.end()) << wanted;
    for (const std::string& e : entries) {
        EXPECT_EQ(e.find(".svn/"), std::string::npos) << e;
        EXPECT_EQ(e.find("Install.info"), std::string::npos) << e;
        EXPECT_EQ(e.find("~State.Info"), std::string::npos) << e;
    }
    EXPECT_NE(Log().find("; stlgSyncSaveDataFile; "), std::string::npos);
    // The cache working copy is gone after building.
    EXPECT_FALSE(fs::exists(App.SetupDir(StartupCacheSetupDir())));

    // With the server stopped and the offline flag set, the data file is the only source the
    // install can use.
    Server.Stop();
    Startup().IsSetupOffLine = true;
    TSyncEngine engine(App, {}, TakeJobContext());
    const TOwner owner = InstallBoot(engine);
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    // The installed tree must equal an export of the same revision, entry for entry, with kinds,
    // executable bits and link targets.
    EXPECT_EQ(Snapshot(InstallDir()), Exported());
    // The installation can be updated online later: it has its saved working copy.
    for (const char* info : {"Files.info", "Install.info", "Update.info"})
        EXPECT_TRUE(fs::exists(InstallDir() + ".InstallInfo/" + info)) << info;
    EXPECT_NE(Log().find("; stlgSyncLoadDataFile; "), std::string::npos);
}

TEST_F(SyncEngineBootTest, TheMasterCacheServesTheNextPackageWithoutACheckout)
{
    Startup().DirCacheDataFilesMaster = TestDir() + "/master/";
    // The two switches together build the package and also keep a copy of its data file in the
    // master folder.
    Switches({"-CREATEBOOT", "-CREATEMASTER"});
    {
        // The scope ends this engine before the master copy is looked at.
        TSyncEngine engine(App, {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.CreateBoot();
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    }
    const std::string masterCopy = Startup().DirCacheDataFilesMaster + App.NameDataFile();
    ASSERT_TRUE(fs::exists(masterCopy));
    EXPECT_EQ(Sha256OfFile(masterCopy), Sha256OfFile(DataFile()));

    // With the repository stopped and the data file deleted, the second CreateBoot can only
    // produce the file from the master copy; equal digests prove it was taken as is.
    Server.Stop();
    fs::remove(DataFile());
    TSyncEngine engine(App, {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.CreateBoot();
    EXPECT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(Sha256OfFile(masterCopy), Sha256OfFile(DataFile()));
}

TEST_F(SyncEngineBootTest, DataFileEntriesLeavingTheWorkingCopyAreRefusedBeforeAnythingIsWritten)
{
    // Each case: the entries of a crafted data file ("name->target" is a symbolic link).
    const std::vector<std::vector<std::string>> cases = {
        {"~101/ok.txt", "~101/../outside.txt"},
        {"~101/ok.txt", TestTmp() + "/absolute.txt"},
        {"~101/ok.txt", "~102/other-app.txt"},
        {"~101/ok.txt", "~101/up->../~102"},
        {"~101/ok.txt", "~101/etc->/etc"},
        {"~101/ok.txt", "~101/deep/up->../../outside"},
    };
    // One run of python's zipfile writes every crafted archive: "<file>|<entry>|<entry>...".
    std::vector<std::string> argv = {"python3", "-c",
                                     "import sys, zipfile\n"
                                     "for arg in sys.argv[1:]:\n"
                                     "    path, *entries = arg.split('|')\n"
                                     "    with zipfile.ZipFile(path, 'w') as z:\n"
                                     "        for entry in entries:\n"
                                     "            name, _, link = entry.partition('->')\n"
                                     "            info = zipfile.ZipInfo(name)\n"
                                     "            if link:\n"
                                     "                info.external_attr = 0o120777 << 16\n"
                                     "            z.writestr(info, link or 'x')\n"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::string arg = TestDir() + "/crafted" + std::to_string(i) + ".data";
        for (const std::string& entry : cases[i])
            arg += "|" + entry;
        argv.push_back(arg);
    }
    // One python run writes every archive, so the tool is started only once.
    const TToolResult made = RunTool(argv);
    ASSERT_EQ(made.ExitCode, 0) << made.Output;

    Startup().IsSetupOffLine = true;
    // Each case starts from an empty package folder holding only its crafted data file.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& entries = cases[i];
        fs::remove_all(Package);
        fs::create_directories(Package + "DataFiles");
        fs::copy_file(TestDir() + "/crafted" + std::to_string(i) + ".data", DataFile());

        TSyncEngine engine(App, {}, TakeJobContext());
        const TOwner owner = InstallBoot(engine);
        // The first entry is harmless, so finding no "ok.txt" below proves the whole file is
        // refused before extraction starts, not just the bad entry skipped.
        ASSERT_FALSE(owner.Errors.empty()) << entries[1];
        // The test looks for the text "non ammessa" in the first error.
        EXPECT_NE(owner.Errors[0].first.find("non ammessa"), std::string::npos) << owner.Errors[0].first;
        const std::string cache = StartupCacheSetupDir();
        EXPECT_FALSE(fs::exists(cache + "~101/ok.txt")) << entries[1];
        EXPECT_FALSE(fs::exists(cache + "outside.txt")) << entries[1];
        EXPECT_FALSE(fs::exists(cache + "~102")) << entries[1];
        EXPECT_FALSE(fs::exists(TestTmp() + "/absolute.txt"));
        EXPECT_FALSE(fs::exists(InstallDir())) << entries[1];
    }
}

namespace {

// The package's data file published on nginx as web data of the release.
class SyncEngineWebDataTest : public SyncEngineBootTest {
protected:
    // CreateBoot must run while the repository is still served; the server is stopped only at the
    // end, so the later install can take the application only from nginx.
    void Publish(bool ARightDigest)
    {
        CreateBoot();
        // With ARightDigest false the description carries 64 zeros, a value that does not match
        // the file, so every download fails its check.
        const std::string hash = ARightDigest ? TextUpperCase(Sha256OfFile(DataFile())) : std::string(64, '0');
        WriteFile(Www + "/Data/" + App.NameDataFile(), ReadFile(DataFile()));
        Nginx.Start();
        // The variable stays set for as long as Base lives, that is, for the whole test.
        Base = std::make_unique<TScopedEnv>("ORVOSTORE_DOWNLOAD_BASE", Nginx.BaseUrl());
        auto description = std::make_unique<TFilesDispatcher>();
        // The description names the package, sets the installByData option, and lists one data
        // file with its byte size, SHA-256 and path under nginx's root.
        ASSERT_TRUE(description->LoadText(
            "<pacchettoSetup><nome>Calc_IT_101</nome><options><option installByData=\"true\"/></options><datas>"
            "<data bytesSize=\"" + std::to_string(fs::file_size(DataFile())) + "\" hashSha256=\"" + hash +
            "\" path=\"Data/" + App.NameDataFile() + "\">" + App.NameDataFile() + "</data></datas></pacchettoSetup>"));
        const TWebCDFlags flags = TWebCDFlags::FromOptions(description->Options());
        SetPackageDescription(std::move(description), flags);
        // Asserted true, since each web-data test depends on it.
        Startup().IsWebCDAvailable = IsWebCDAvailable(false);
        Startup().IsUpdateByWebCD = flags.IsUpdateByWebCD;
        ASSERT_TRUE(Startup().IsWebCDAvailable);
        Server.Stop(); // the application comes from the web data alone
    }
    std::string WebDataFile() const { return App.BootFileData(false, true, StartupCacheSetupDir()); }
    // The search restarts one character after each hit, so overlapping hits count: "aa" in "aaa"
    // counts 2.
    int Count(const std::string& text) const
    {
        int n = 0;
        const std::string log = Log();
        for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
            ++n;
        return n;
    }

    std::string Www = TestDir() + "/www";
    // Declared after Www because members are initialised in declaration order and the server needs
    // its root.
    TNginxServer Nginx{Www};
    std::unique_ptr<TScopedEnv> Base;
};

} // namespace

TEST_F(SyncEngineWebDataTest, AWrongDigestIsDownloadedOnceMoreAndTheRightOneInstalls)
{
    Publish(true);
    // A complete but damaged earlier download: taken as it is, found wrong, fetched again.
    WriteFile(WebDataFile() + ".parts", std::string(fs::file_size(DataFile()), 'x'));
    TSyncEngine engine(App, {}, TakeJobContext());
    const TOwner owner = InstallBoot(engine);
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(Snapshot(InstallDir()), Exported());
    // Only one check line is logged, and it is the failed one.
    EXPECT_EQ(Count("[CheckDataFile: "), 1) << Log();
    EXPECT_EQ(Count("[CheckDataFile: 1] [-2002] hash: "), 1) << Log();
    for (const char* step : {"; stlgStartDataDownLoad; ", "; stlgEndDataDownLoad; ", "; stlgSyncLoadDataFile; "})
        EXPECT_NE(Log().find(step), std::string::npos) << step;
}

TEST_F(SyncEngineWebDataTest, ADamagedKeptPartCountsInTheDigestOfTheResumedDownload)
{
    Publish(true);
    // An earlier download left the first half, damaged; the rest comes with a range request.
    const std::int64_t half = static_cast<std::int64_t>(fs::file_size(DataFile())) / 2;
    WriteFile(WebDataFile() + ".parts", std::string(static_cast<std::size_t>(half), 'x'));
    TSyncEngine engine(App, {}, TakeJobContext());
    const TOwner owner = InstallBoot(engine);
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(Snapshot(InstallDir()), Exported());
    EXPECT_EQ(Count("[CheckDataFile: 1] [-2002] hash: "), 1) << Log();
    EXPECT_EQ(Count("[CheckDataFile: "), 1) << Log();
    const auto requests = Nginx.Requests();
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const auto& r) {
        return r.Method == "GET" && r.Range == "bytes=" + std::to_string(half) + "-" +
                                                   std::to_string(fs::file_size(DataFile()) - 1);
    }));
}

TEST_F(SyncEngineWebDataTest, TwoWrongDigestsEndWithTheNonValidoErrorAndNothingInstalled)
{
    // The published digest never matches, so both the first download and the repeat fail.
    Publish(false);
    TSyncEngine engine(App, {}, TakeJobContext());
    const TOwner owner = InstallBoot(engine);
    ASSERT_FALSE(owner.Errors.empty());
    // The last error carries the same code that the failing check line logs.
    EXPECT_EQ(owner.Errors.back().second, -2002);
    EXPECT_NE(owner.Errors.back().first.find(" NON VALIDO"), std::string::npos) << owner.Errors.back().first;
    EXPECT_EQ(Count("[CheckDataFile: "), 2) << Log();
    EXPECT_FALSE(fs::exists(InstallDir()));
    // The downloaded file is not left behind either.
    EXPECT_FALSE(fs::exists(WebDataFile()));
    EXPECT_NE(engine.SyncState(), TSyncState::syncInstalled);
}

namespace {

// Opens the package check to the test.
struct TCheckingEngine : TSyncEngine {
    using TSyncEngine::TSyncEngine;
    using TSyncEngine::CheckBootFile;
};

} // namespace

TEST_F(SyncEngineBootTest, APackageLackingAListedFileFailsItsCheckNamingTheFile)
{
    // CreateBoot clears the switch, so it is set again before the checking engine is made.
    CreateBoot();
    Switches({"-CREATEBOOT"});
    TCheckingEngine engine(App, {}, TakeJobContext());
    EXPECT_TRUE(engine.CheckBootFile());
    // Without a file of the list the check fails on it; a folder of the list is not looked for.
    const auto removed = RunTool({"zip", "-q", "-d", DataFile(), "~101/readme.txt", "~101/lib/"});
    ASSERT_EQ(removed.ExitCode, 0) << removed.Output;
    try {
        engine.CheckBootFile();
        ADD_FAILURE() << "the check passed";
    } catch (const ESyncEngineException& e) {
        // The message names only readme.txt, after the data file's path and a CRLF.
        EXPECT_EQ(std::string(e.what()), "Verifica del file " + DataFile() + ":\r\n\"readme.txt\" - MANCANTE");
    }
}

TEST_F(SyncEngineWebDataTest, APackageOfAReleaseWithWebDataTakesTheDataFileFromTheWeb)
{
    Publish(true);
    const std::string published = ReadFile(Www + "/Data/" + App.NameDataFile());
    // With the data file gone and the repository stopped, a new file can only come from nginx.
    fs::remove(DataFile());
    Switches({"-CREATEBOOT"});
    // The setup type reported for these start-up values must be 51 for this path to be taken.
    ASSERT_EQ(Startup().GetTypeSetup(), 51);
    TSyncEngine engine(App, {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.CreateBoot(); // the repository is stopped: only the download can make the file
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    ASSERT_TRUE(fs::exists(DataFile()));
    // The built file must be byte for byte the published one.
    EXPECT_EQ(ReadFile(DataFile()), published);
    EXPECT_FALSE(fs::exists(App.SetupDir(StartupCacheSetupDir())));
}
