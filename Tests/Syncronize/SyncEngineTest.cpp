// The sync engine end to end over Apache httpd with mod_dav_svn on 127.0.0.1: install, update,
// repair, uninstall, pause, stop and errors, checked against `svn export` and the registry store.
#include "SyncEngineSupport.h"

#include "Fixtures/TestApps.h"
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Platform/Registry.h"
#include "Session/OrvoRegistry.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/StarMenuInfo.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/UninstallInfo.h"
#include "Transfer/SvnVersion.h"
#include "Base/Exceptions.h"
#include "Utils/SystemQueries.h"
#include "Utils/XmlText.h"
#include "Startup/StartupFolders.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <sys/stat.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {


// Each call exports into its own folder, named from a counter kept for the whole process: the
// third call uses "export-3".
std::map<std::string, std::string> Exported(const std::string& url, int revision, bool skipInstallInfo)
{
    static int n = 0;
    const std::string dest = TestTmp() + "/export-" + std::to_string(++n);
    SvnCommand({"export", "-q", url + "@" + std::to_string(revision), dest});
    return Snapshot(dest, skipInstallInfo);
}

// Stored in the repository as the executable InstallerHelper.exe; each run appends "helper <first
// argument>" to hooks.log, so the log records which switch each helper call got.
const char* const kHelper = "#!/bin/sh\necho \"helper $1\" >> \"$TMPDIR/hooks.log\"\n";

std::string Script(const std::string& name)
{
    // The placeholders are written in two cases; the expected hook lines in the tests show both
    // replaced by the same operation switch.
    return "echo \"" + name + " $TypeOperation$ $AppInstallDir$ $typeoperation$ $ProjectName$\" >> \"$TMPDIR/hooks.log\"\n";
}

// A repository with an application in three revisions.
// r1: bin/app (executable), readme.txt, readme-link -> readme.txt, lib/{a,b}.txt,
//     data/d0..d7 with five files of 60 KB each, .InstallInfo with the helper and every script;
// r2: readme.txt changed;
// r3: readme.txt changed again, lib moved to lib2, data/d0/f0.bin deleted, new.txt added, bin/app changed.
struct TAppRepository {
    // Members are built before the fixture's SetUp, so each test starts with the three revisions
    // committed and the server running.
    TSvnHttpServer Server{TestDir() + "/svn"};
    TSvnRepository* Repo = nullptr;

    TAppRepository()
    {
        Repo = &Server.Repository("calc");
        // The first revision: a binary with the executable property, a plain file, a link stored
        // as a special file, two lib files, and the helper with its INI under .InstallInfo.
        std::vector<std::string> r1{"mkdir", "bin", "mkdir", "lib", "mkdir", "data", "mkdir", ".InstallInfo",
                                    "put", Repo->Content("#!/bin/sh\necho calc\n"), "bin/app",
                                    "propset", "svn:executable", "*", "bin/app",
                                    "put", Repo->Content("read me\n"), "readme.txt",
                                    "put", Repo->Content("link readme.txt"), "readme-link",
                                    "propset", "svn:special", "*", "readme-link",
                                    "put", Repo->Content("a\n"), "lib/a.txt",
                                    "put", Repo->Content("b\n"), "lib/b.txt",
                                    "put", Repo->Content(kHelper), ".InstallInfo/InstallerHelper.exe",
                                    "propset", "svn:executable", "*", ".InstallInfo/InstallerHelper.exe",
                                    "put", Repo->Content("[App]\nDir=$AppInstallDir$\n"), ".InstallInfo/InstallerHelper.INI"};
        // Eight folders of five 60000-byte files give 2,400,000 bytes of data; the seed 100 + d*10
        // + f differs for each file (d=2, f=3 gives 123).
        for (int d = 0; d < 8; ++d) {
            const std::string dir = "data/d" + std::to_string(d);
            r1.insert(r1.end(), {"mkdir", dir});
            for (int f = 0; f < 5; ++f)
                r1.insert(r1.end(), {"put", Repo->Content(RandomBytes(60000, 100 + d * 10 + f)),
                                     dir + "/f" + std::to_string(f) + ".bin"});
        }
        for (const char* script : {"BeforeInstallFiles", "AfterInstallFiles", "RegisterApp", "UnRegisterApp",
                                   "BeforeUninstallFiles", "AfterUninstallFiles"})
            r1.insert(r1.end(), {"put", Repo->Content(Script(script)), std::string(".InstallInfo/") + script});
        // The repository is new, so these three commits are r1, r2 and r3 in this order.
        Repo->Commit(r1);
        Repo->Commit({"put", Repo->Content("read me 2\n"), "readme.txt"});
        Repo->Commit({"put", Repo->Content("read me 3\n"), "readme.txt", "mv", "lib", "lib2", "rm", "data/d0/f0.bin",
                      "put", Repo->Content("new\n"), "new.txt",
                      "put", Repo->Content("#!/bin/sh\necho calc 3\n"), "bin/app"});
        // The repository must be served before the server starts.
        Repo->ServeAsWebUser();
        Server.Start();
    }
    std::string Url() const { return Server.Url("calc"); }
    std::string FileUrl() const { return Repo->FileUrl(); }
};

TAppInfo CalcApp(const std::string& url, std::int64_t release, int revision, bool master = true)
{
    // Every app from this helper has the program name "Calc", so all of them share one
    // installation folder.
    return TestAppInfo("Calc", url, release, revision, master, true);
}

class SyncEngineTest : public SyncEngineFixture {
protected:
    void SetUp() override
    {
        SyncEngineFixture::SetUp();
        // The master recorded at start is release 101 at r1, the release InstallR1 installs.
        UseMaster(CalcApp(Repo.Url(), 101, 1).DatiApp);
    }

    std::string Hooks() const
    {
        // Empty when no hook ran since the last ClearHooks, so tests can compare the whole text.
        const std::string log = TestTmp() + "/hooks.log";
        return fs::exists(log) ? ReadFile(log) : "";
    }
    void ClearHooks() { fs::remove(TestTmp() + "/hooks.log"); }

    // Installs release 101 at r1 and checks that it completed.
    void InstallR1()
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.Install();
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
        ASSERT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    }

    TAppRepository Repo;
};

TEST_F(SyncEngineTest, InstallEqualsExportAndRegistersTheApplication)
{
    const std::int64_t before = Repo.Server.AccessLogBytes();
    InstallR1();
    // More than the 2,400,000 data bytes must have crossed HTTP, so a fresh install fetches all
    // content.
    EXPECT_GT(Repo.Server.AccessLogBytes() - before, 8 * 5 * 60000);

    EXPECT_EQ(Snapshot(InstallDir(), true), Exported(Repo.FileUrl(), 1, true));
    EXPECT_EQ(fs::read_symlink(InstallDir() + "readme-link").string(), "readme.txt");
    const std::string info = InstallDir() + ".InstallInfo/";
    for (const char* name : {"Files.info", "Install.info", "Update.info", "Calc Installer.exe", "InstallerHelper.empty"})
        EXPECT_TRUE(fs::is_regular_file(info + name)) << name;
    // The INI's placeholder is replaced by the installation folder without its trailing slash,
    // while the ".empty" file keeps the text as committed.
    EXPECT_EQ(ReadFile(info + "InstallerHelper.INI"), "[App]\nDir=" + TestRoot() + "/opt/Orvo/Calc\n");
    EXPECT_EQ(ReadFile(info + "InstallerHelper.empty"), "[App]\nDir=$AppInstallDir$\n");
    // The installer kept in .InstallInfo is a copy of the setup executable, which the uninstall
    // and modify commands below start.
    EXPECT_EQ(ReadFile(info + "Calc Installer.exe"), ReadFile(ORVOSTORE_SETUP_EXE));
    // The working copy travels zipped; the cache copy is gone after the run.
    EXPECT_FALSE(fs::exists(InstallDir() + ".svn"));
    EXPECT_FALSE(fs::exists(StartupCacheSetupDir() + "~101"));

    const TAppInfo app = CalcApp(Repo.Url(), 101, 1);
    const std::string version = app.AC_Versione();
    EXPECT_EQ(ReadOrvoString("", "DirProgOrvo"), TestRoot() + "/opt/Orvo");
    EXPECT_EQ(ReadOrvoString("Calc", "VersioneRegistry"), version);
    EXPECT_EQ(ReadOrvoString("Calc\\" + version, "AppPath"), TestRoot() + "/opt/Orvo/Calc");
    EXPECT_EQ(ReadOrvoString("Calc\\" + version, "DirProgOrvo"), TestRoot() + "/opt/Orvo");
    EXPECT_EQ(ReadOrvoString("Calc\\" + version, "Language"), "IT");
    EXPECT_EQ(ReadOrvoString("Calc\\" + version, "ProductVers"), app.RegProductVers());

    const std::string entry = std::string(TUninstallInfo::UninstallKey) + app.RegkeyUninstallName();
    auto value = [&](const char* name) {
        std::string v;
        Platform::RegReadString(Platform::TRegRoot::HKLM, entry, name, 0, v);
        return v;
    };
    // The uninstall record shows the company, name and version, the icon, the install folder, and
    // the commands that start the kept installer with -UNISTALL or -MODIFY.
    EXPECT_EQ(value("DisplayName"), app.CompanyAppNameVers());
    EXPECT_EQ(value("DisplayIcon"), InstallDir() + "Calc.exe");
    EXPECT_EQ(value("DisplayVersion"), "3.101");
    EXPECT_EQ(value("Publisher"), "Orvo software S.p.A.");
    EXPECT_EQ(value("InstallLocation"), InstallDir());
    EXPECT_EQ(value("UninstallString"), "\"" + info + "Calc Installer.exe\" -UNISTALL");
    EXPECT_EQ(value("ModifyPath"), "\"" + info + "Calc Installer.exe\" -MODIFY");
    EXPECT_FALSE(value("HelpLink").empty());
    std::uint32_t noRepair = 0;
    EXPECT_TRUE(Platform::RegReadInteger(Platform::TRegRoot::HKLM, entry, "NoRepair", noRepair));
    EXPECT_EQ(noRepair, 1u);

    const std::string link = AppStarMenuInfo(app).AppLinkFileName();
    ASSERT_TRUE(fs::is_regular_file(link)) << link;
    // The menu link must pass desktop-file-validate.
    const TToolResult check = RunTool({"desktop-file-validate", link});
    EXPECT_EQ(check.ExitCode, 0) << check.Output;

    // Hooks in their order, with their switches and the placeholders replaced (any case).
    const std::string dir = TestRoot() + "/opt/Orvo/Calc";
    // Each script runs after its helper call, and the two placeholders written in different cases
    // both become -INSTALL.
    EXPECT_EQ(Hooks(), "helper -BI\nBeforeInstallFiles -INSTALL " + dir + " -INSTALL Calc\n"
                       "helper -AI\nAfterInstallFiles -INSTALL " + dir + " -INSTALL Calc\n"
                       "helper -RA\nRegisterApp -INSTALL " + dir + " -INSTALL Calc\n");
}

TEST_F(SyncEngineTest, UpdateTransfersLittleAndEqualsExport)
{
    std::int64_t before = Repo.Server.AccessLogBytes();
    InstallR1();
    // The bytes of the first install, the baseline for the update below.
    const std::int64_t installBytes = Repo.Server.AccessLogBytes() - before;
    ClearHooks();

    before = Repo.Server.AccessLogBytes();
    // Release 103 at r3 over the installed 101 at r1 is taken as an update.
    TSyncEngine engine(CalcApp(Repo.Url(), 103, 3), {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopUpdate);
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    const std::int64_t updateBytes = Repo.Server.AccessLogBytes() - before;
    // The update must move less than a tenth of the install: an install of 2,500,000 bytes allows
    // under 250,000.
    EXPECT_LT(updateBytes * 10, installBytes) << updateBytes << " of " << installBytes;

    EXPECT_EQ(Snapshot(InstallDir(), true), Exported(Repo.FileUrl(), 3, true));
    // lib moved to lib2 in r3, so the old folder must be gone.
    EXPECT_FALSE(fs::exists(InstallDir() + "lib"));
    TAppInfo installed;
    ASSERT_TRUE(installed.LoadFromFile(InstallDir() + ".InstallInfo/Install.info"));
    EXPECT_EQ(installed.DatiApp.Id_RilascioOrvoStore, 103);
    const std::string dir = TestRoot() + "/opt/Orvo/Calc";
    // An update also unregisters the application before the files are installed and registers it
    // again after.
    EXPECT_EQ(Hooks(), "helper -BI\nBeforeInstallFiles -UPDATE " + dir + " -UPDATE Calc\n"
                       "helper -UA\nUnRegisterApp -UPDATE " + dir + " -UPDATE Calc\n"
                       "helper -AI\nAfterInstallFiles -UPDATE " + dir + " -UPDATE Calc\n"
                       "helper -RA\nRegisterApp -UPDATE " + dir + " -UPDATE Calc\n");
}

// An update writes only what its transfer changed: a file that neither the update nor the user
// touched keeps its inode and time, the user's own file stays, program files the user changed
// (also keeping their size), deleted or replaced by a link are restored, changed, added, moved
// and deleted files end as in the new revision, and the result updates again.
TEST_F(SyncEngineTest, UpdateRewritesOnlyWhatChangedAndTheResultUpdatesAgain)
{
    InstallR1();
    WriteFile(InstallDir() + "notes-of-the-user.txt", "mine\n");
    // Same size but other bytes, so a size comparison alone would not catch the change.
    WriteFile(InstallDir() + "data/d4/f1.bin", RandomBytes(60000, 999)); // same size, other bytes
    fs::remove(InstallDir() + "data/d6/f3.bin");
    fs::create_directories(TestTmp() + "/outside");
    const std::string outside = TestTmp() + "/outside/f0.bin";
    // data/d7/f0.bin becomes a link to a copy outside; the update has to restore it without
    // writing through the link.
    fs::copy_file(InstallDir() + "data/d7/f0.bin", outside);
    fs::remove(InstallDir() + "data/d7/f0.bin");
    fs::create_symlink(outside, InstallDir() + "data/d7/f0.bin");
    const std::string outsideBytes = ReadFile(outside);
    // Inode and times taken before the update, for the checks of what was written again.
    struct stat archiveBefore {};
    ASSERT_EQ(lstat((InstallDir() + ".InstallInfo/Update.info").c_str(), &archiveBefore), 0);
    struct stat untouched {}, changed {};
    ASSERT_EQ(lstat((InstallDir() + "data/d3/f2.bin").c_str(), &untouched), 0);
    ASSERT_EQ(lstat((InstallDir() + "readme.txt").c_str(), &changed), 0);

    // A void lambda, so its ASSERTs return from the lambda only.
    const auto update = [&](std::int64_t release, int revision) {
        TSyncEngine engine(CalcApp(Repo.Url(), release, revision), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.Install();
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
        ASSERT_EQ(engine.SyncOp(), TSyncOp::sncopUpdate);
        ASSERT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    };
    update(103, 3);

    auto installed = Snapshot(InstallDir(), true);
    // The user's own file must survive; it is then dropped so the rest compares with the export.
    ASSERT_EQ(installed["notes-of-the-user.txt"], "file:mine\n");
    installed.erase("notes-of-the-user.txt");
    EXPECT_EQ(installed, Exported(Repo.FileUrl(), 3, true));
    // The file behind the former link is unchanged.
    EXPECT_EQ(ReadFile(outside), outsideBytes);
    // The working-copy archive grew in place: what did not change was not written again.
    struct stat archiveAfter {};
    ASSERT_EQ(lstat((InstallDir() + ".InstallInfo/Update.info").c_str(), &archiveAfter), 0);
    // Same inode and a larger size: the archive was appended to in place, not replaced.
    EXPECT_EQ(archiveAfter.st_ino, archiveBefore.st_ino);
    EXPECT_GT(archiveAfter.st_size, archiveBefore.st_size);
    struct stat after {};
    ASSERT_EQ(lstat((InstallDir() + "data/d3/f2.bin").c_str(), &after), 0);
    // A file that neither the update nor the user touched keeps its inode and its time to the
    // nanosecond.
    EXPECT_EQ(after.st_ino, untouched.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec, untouched.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, untouched.st_mtim.tv_nsec);
    ASSERT_EQ(lstat((InstallDir() + "readme.txt").c_str(), &after), 0);
    // readme.txt changed between r1 and r3, so it is a new file with another inode.
    EXPECT_NE(after.st_ino, changed.st_ino);
    // The installation information is the new one, with nothing of the old left beside it.
    TAppInfo info;
    ASSERT_TRUE(info.LoadFromFile(InstallDir() + ".InstallInfo/Install.info"));
    EXPECT_EQ(info.DatiApp.Id_RilascioOrvoStore, 103);

    // A fourth revision changes a file that the third left alone and removes a folder.
    Repo.Repo->Commit({"put", Repo.Repo->Content(RandomBytes(60000, 4242)), "data/d3/f2.bin", "rm", "data/d5"});
    update(104, 4);
    installed = Snapshot(InstallDir(), true);
    EXPECT_EQ(installed["notes-of-the-user.txt"], "file:mine\n");
    installed.erase("notes-of-the-user.txt");
    EXPECT_EQ(installed, Exported(Repo.FileUrl(), 4, true));
    EXPECT_FALSE(fs::exists(InstallDir() + "data/d5"));
}

// A run killed while it appended to the installed working-copy archive leaves the archive
// unreadable and the record of its former size in the cache. The next run that finds the
// record cuts the archive back, whether it updates or is stopped and only removes the cache.
TEST_F(SyncEngineTest, AnInterruptedAppendIsCutBackBeforeTheArchiveIsReadOrTheCacheGoes)
{
    InstallR1();
    const std::string archive = InstallDir() + ".InstallInfo/Update.info";
    const std::string whole = ReadFile(archive);
    const auto interruptedAppend = [&](TSyncEngine& AEngine) {
        // The archive gets 100000 extra bytes, and the record in the setup folder holds the former
        // size with a newline, for example "812345\n".
        WriteFile(archive, whole + RandomBytes(100000, 77)); // what a killed append leaves
        fs::create_directories(AEngine.SetupDir());
        WriteFile(AEngine.SetupDir() + "~UpdateInfo.size", std::to_string(whole.size()) + "\n");
    };

    // The job is cancelled before its archive step: the cache goes, the archive is whole again.
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 103, 3), {}, TakeJobContext());
        interruptedAppend(engine);
        // Cancel alone must cut the archive back before it removes the cache folder.
        engine.Cancel();
        EXPECT_EQ(ReadFile(archive), whole);
        EXPECT_FALSE(fs::exists(engine.SetupDir()));
    }

    // An update that finds the record: it reads the archive whole and updates.
    TSyncEngine engine(CalcApp(Repo.Url(), 103, 3), {}, TakeJobContext());
    interruptedAppend(engine);
    TOwner owner;
    owner.Attach(engine);
    // The same damage, this time found by an update that then completes.
    engine.Install();
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopUpdate);
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    EXPECT_EQ(Snapshot(InstallDir(), true), Exported(Repo.FileUrl(), 3, true));
    // unzip -t answering 0 shows the archive is readable again after the update appended to it.
    const TToolResult tested = RunTool({"unzip", "-tq", archive});
    EXPECT_EQ(tested.ExitCode, 0) << tested.Output;
}

TEST_F(SyncEngineTest, SameReleaseRepairsWithoutTransferAndDependenciesAreLeftAlone)
{
    InstallR1();
    fs::remove(InstallDir() + "lib/a.txt");
    // One file deleted and one damaged, for the same release to repair.
    WriteFile(InstallDir() + "readme.txt", "damaged");

    std::int64_t before = Repo.Server.AccessLogBytes();
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.Install();
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
        EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopRepair);
        EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    }
    // Under 200000 bytes, less than one data folder (300000), so the repair fetched nothing of the
    // content.
    EXPECT_LT(Repo.Server.AccessLogBytes() - before, 200000);
    EXPECT_EQ(Snapshot(InstallDir(), true), Exported(Repo.FileUrl(), 1, true));

    // A dependency installed in the same or a newer release: nothing happens, nothing is logged.
    for (std::int64_t release : {101, 100}) {
        const std::string log = ReadFile(StartupLogFile());
        TSyncEngine engine(CalcApp(Repo.Url(), release, 1, false), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        before = Repo.Server.AccessLogBytes();
        engine.Install();
        EXPECT_TRUE(owner.Errors.empty());
        EXPECT_EQ(engine.SyncState(), TSyncState::syncNone);
        EXPECT_EQ(Repo.Server.AccessLogBytes(), before);
        EXPECT_EQ(ReadFile(StartupLogFile()), log) << release;
    }

    // A newer master installed: the message and a stop.
    TSyncEngine engine(CalcApp(Repo.Url(), 100, 1, true), {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    EXPECT_EQ(owner.Reasons, std::vector<TOpCancel>{TOpCancel::opcStop});
    EXPECT_EQ(engine.OpCancel(), TOpCancel::opcStop);
    EXPECT_EQ(engine.SyncState(), TSyncState::syncNone);
    TAppInfo installed;
    ASSERT_TRUE(installed.LoadFromFile(InstallDir() + ".InstallInfo/Install.info"));
    EXPECT_EQ(installed.DatiApp.Id_RilascioOrvoStore, 101);
}

TEST_F(SyncEngineTest, UninstallRemovesListedFilesAndKeepsTheApplicationsOwn)
{
    InstallR1();
    ClearHooks();
    WriteFile(InstallDir() + "user.dat", "mine");
    WriteFile(InstallDir() + "lib/notes.txt", "mine too");
    // A link planted inside the installation never leads the removal outside.
    fs::create_directories(TestTmp() + "/outside");
    WriteFile(TestTmp() + "/outside/f0.bin", "outside");
    fs::remove_all(InstallDir() + "data/d1");
    fs::create_directory_symlink(TestTmp() + "/outside", InstallDir() + "data/d1");
    const TAppInfo app = CalcApp(Repo.Url(), 101, 1);
    const std::string link = AppStarMenuInfo(app).AppLinkFileName();
    ASSERT_TRUE(fs::exists(link));

    // The install kept its working copy for the next update; the uninstall takes it away.
    const auto keptCopies = [] {
        std::error_code ec;
        const std::string folder = GetOrvoTempRoot() + "WorkingCopies";
        return fs::is_directory(folder, ec) ? std::distance(fs::directory_iterator(folder), fs::directory_iterator()) : 0;
    };
    ASSERT_GT(keptCopies(), 0);

    TSyncEngine engine(app, {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Uninstall(false);
    EXPECT_TRUE(owner.Errors.empty());
    EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopUninstall);
    EXPECT_EQ(keptCopies(), 0);

    // The snapshot includes installation information here, so .InstallInfo must be gone entirely;
    // data/ and lib/ stay only because they still hold the link and the user's file.
    std::map<std::string, std::string> left = Snapshot(InstallDir(), false);
    EXPECT_EQ(left, (std::map<std::string, std::string>{{"data/", "dir"},
                                                         {"data/d1", "link:" + TestTmp() + "/outside"},
                                                         {"lib/", "dir"},
                                                         {"lib/notes.txt", "file:mine too"},
                                                         {"user.dat", "file:mine"}}));
    // The file behind the link is untouched, so the removal did not follow the link.
    EXPECT_EQ(ReadFile(TestTmp() + "/outside/f0.bin"), "outside");
    EXPECT_FALSE(Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(OrvoKey) + "Calc"));
    EXPECT_FALSE(Platform::RegKeyExists(Platform::TRegRoot::HKLM,
                                        std::string(TUninstallInfo::UninstallKey) + app.RegkeyUninstallName()));
    EXPECT_FALSE(fs::exists(link));
    const std::string dir = TestRoot() + "/opt/Orvo/Calc";
    // The expected sequence has no helper line before AfterUninstallFiles.
    EXPECT_EQ(Hooks(), "helper -UA\nUnRegisterApp -UNISTALL " + dir + " -UNISTALL Calc\n"
                       "helper -BU\nBeforeUninstallFiles -UNISTALL " + dir + " -UNISTALL Calc\n"
                       "AfterUninstallFiles -UNISTALL " + dir + " -UNISTALL Calc\n");
    EXPECT_TRUE(fs::is_empty(StartupCacheSetupDir()) || !fs::exists(StartupCacheSetupDir() + "Calc_101_AfterUninstallFiles.bat"));
}

TEST_F(SyncEngineTest, PauseKeepsTheWorkingCopyAndTheNextRunTransfersOnlyWhatIsMissing)
{
    // The cache folder of release 101 that a paused run keeps.
    const std::string setupDir = StartupCacheSetupDir() + "~101/";
    std::int64_t before = Repo.Server.AccessLogBytes();
    std::string state;
    std::int64_t present = 0; // bytes of the data files the paused run completed
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        // After 40 progress events the owner asks for a pause.
        owner.StopAfterProgress = 40; // during the checkout (a listing raises no progress)
        engine.Install();
        EXPECT_TRUE(owner.Errors.empty());
        EXPECT_EQ(engine.OpCancel(), TOpCancel::opcPause);
        EXPECT_EQ(engine.SyncState(), TSyncState::syncCreateSetupDir);
        // A paused run can save its state, which the next engine loads.
        EXPECT_TRUE(engine.CanSaveState());
        EXPECT_TRUE(fs::is_directory(setupDir + ".svn"));
        EXPECT_GT(engine.FileSvnSyncCount(), 0u);
        engine.SaveStateXml(state);
        // Adds up the data bytes already in the cache when the run paused.
        for (const auto& e : fs::recursive_directory_iterator(setupDir + "data"))
            if (e.is_regular_file())
                present += static_cast<std::int64_t>(e.file_size());
    }
    const std::int64_t firstBytes = Repo.Server.AccessLogBytes() - before;

    before = Repo.Server.AccessLogBytes();
    TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
    // The loaded state puts the new engine back at the step where the paused run stopped.
    engine.LoadStateXml(state);
    EXPECT_EQ(engine.SyncState(), TSyncState::syncCreateSetupDir);
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    const std::int64_t secondBytes = Repo.Server.AccessLogBytes() - before;
    // Files the paused run completed are not fetched again: the next run moves the rest (plus
    // the small files and the protocol's own traffic).
    const std::int64_t content = 8 * 5 * 60000;
    // At least one full data folder (5 × 60000 bytes) had arrived before the pause.
    EXPECT_GE(present, 5 * 60000) << firstBytes;
    // With content 2,400,000 and present 900,000, the second run must move under 1,650,000 bytes.
    EXPECT_LT(secondBytes, content - present + 150000) << present << " present, " << secondBytes << " moved";
    EXPECT_EQ(Snapshot(InstallDir(), true), Exported(Repo.FileUrl(), 1, true));
    EXPECT_FALSE(fs::exists(setupDir));
}

TEST_F(SyncEngineTest, StopAndErrorDeleteTheWorkingCopy)
{
    const std::string setupDir = StartupCacheSetupDir() + "~101/";
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        // After 10 progress events the owner asks for a stop rather than a pause.
        owner.StopAfterProgress = 10;
        owner.StopWith = TOpCancel::opcStop;
        engine.Install();
        EXPECT_TRUE(owner.Errors.empty());
        // A stop removes both the cache working copy and the installation.
        EXPECT_EQ(engine.SyncState(), TSyncState::syncNone);
        EXPECT_FALSE(fs::exists(setupDir));
        EXPECT_FALSE(fs::exists(InstallDir()));
    }
    std::string info;
    int code = 0;
    // With the right password the check succeeds; the info text is printed when it does not.
    EXPECT_TRUE(TSyncEngine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext()).CheckConnection(info, code)) << info;
    TAppInfo app = CalcApp(Repo.Url(), 101, 1);
    // A wrong password makes the check fail with a code and a message, and the install fail with
    // opcError.
    app.DatiApp.SvnPwd = "wrong";
    EXPECT_FALSE(TSyncEngine(app, {}, TakeJobContext()).CheckConnection(info, code));
    EXPECT_NE(code, 0);
    EXPECT_FALSE(info.empty());
    TSyncEngine engine(app, {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    ASSERT_FALSE(owner.Errors.empty());
    EXPECT_EQ(owner.Reason, TOpCancel::opcError);
    EXPECT_NE(engine.SyncState(), TSyncState::syncInstalled);
    EXPECT_FALSE(fs::exists(setupDir));
    EXPECT_FALSE(fs::exists(InstallDir()));
}

TEST_F(SyncEngineTest, AnotherApplicationInTheFolderIsRemovedByItsOwnRecordFirst)
{
    InstallR1();
    const TAppInfo calc = CalcApp(Repo.Url(), 101, 1);
    WriteFile(InstallDir() + "user.dat", "mine");
    // A different program (another family) chosen into the same folder, at r3.
    TAppInfo other = CalcApp(Repo.Url(), 205, 3);
    other.DatiApp.ProgramName = "Other";
    other.DatiApp.AppDirName = "Other";
    other.AppPath = TestRoot() + "/opt/Orvo/Calc";
    TSyncEngine engine(other, {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopInstall);
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);

    // The folder must hold r3 exactly, plus the user's file, after Calc was removed by its own
    // record.
    std::map<std::string, std::string> expected = Exported(Repo.FileUrl(), 3, true);
    expected["user.dat"] = "file:mine";
    EXPECT_EQ(Snapshot(InstallDir(), true), expected);
    EXPECT_FALSE(Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(OrvoKey) + "Calc"));
    EXPECT_FALSE(Platform::RegKeyExists(Platform::TRegRoot::HKLM,
                                        std::string(TUninstallInfo::UninstallKey) + calc.RegkeyUninstallName()));
    EXPECT_FALSE(fs::exists(AppStarMenuInfo(calc).AppLinkFileName()));
    EXPECT_EQ(ReadOrvoString("Other\\" + other.AC_Versione(), "AppPath"), TestRoot() + "/opt/Orvo/Calc");
    TAppInfo installed;
    ASSERT_TRUE(installed.LoadFromFile(InstallDir() + ".InstallInfo/Install.info"));
    EXPECT_EQ(installed.DatiApp.ProgramName, "Other");
}

TEST_F(SyncEngineTest, NeitherCopyNorRemovalLeavesTheInstallFolder)
{
    // A link in the way of the copy: the installation fails and nothing is written outside.
    fs::create_directories(TestTmp() + "/outside");
    fs::create_directories(InstallDir());
    fs::create_directory_symlink(TestTmp() + "/outside", InstallDir() + "lib");
    {
        TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.Install();
        // Exactly one error is reported, and the outside folder stays empty.
        ASSERT_EQ(owner.Errors.size(), 1u);
        EXPECT_EQ(owner.Reason, TOpCancel::opcError);
        EXPECT_NE(engine.SyncState(), TSyncState::syncInstalled);
        EXPECT_TRUE(fs::is_empty(TestTmp() + "/outside"));
    }
    // With the link gone the normal install succeeds, giving a file list for the removal below.
    fs::remove(InstallDir() + "lib");
    InstallR1();

    // A "Files.info" entry that climbs out of the folder: refused, nothing removed.
    WriteFile(TestTmp() + "/victim.txt", "keep");
    const std::string filesInfo = InstallDir() + ".InstallInfo/Files.info";
    std::string xml;
    XmlLoadFromFile(filesInfo, xml);
    // The added entry climbs out of the installation folder; ByteMove 4 matches the size of
    // "keep".
    ReplaceText(xml, "</files>", "<file FileInfo=\"../../../../../tmp/victim.txt\" ByteMove=\"4\" IsDir=\"0\" /></files>");
    XmlSaveToFile(filesInfo, xml);
    TSyncEngine engine(CalcApp(Repo.Url(), 101, 1), {}, TakeJobContext());
    TOwner owner;
    owner.Attach(engine);
    engine.Uninstall(false);
    ASSERT_EQ(owner.Errors.size(), 1u);
    // The refusal carries ErrUnsafeFileListEntry.
    EXPECT_EQ(owner.Errors[0].second, ErrUnsafeFileListEntry);
    EXPECT_EQ(ReadFile(TestTmp() + "/victim.txt"), "keep");
    // Listed files inside the folder remain, so the list was refused before anything was removed.
    EXPECT_TRUE(fs::exists(InstallDir() + "readme.txt"));
}

// Exposes the verification of a finished transfer.
class TCheckedEngine : public TSyncEngine {
public:
    using TSyncEngine::TSyncEngine;
    using TSyncEngine::CheckSvnSync;
};

TEST_F(SyncEngineTest, TransferNotEndingWithTheRootCompletionFailsWithCode5)
{
    InstallR1();
    TCheckedEngine engine(CalcApp(Repo.Url(), 103, 3), {}, TakeJobContext());
    const std::string root = StartupCacheSetupDir() + "~103";
    // The list holds "path - [action]" lines and ends with the root's completion, so the check
    // passes.
    std::string state = "<SyncEngine SyncState=\"1\" FileSvnSync=\"\r\n" + root + "/bin - [update_add]\r\n" +
                        root + " - [update_completed]\r\n\" />";
    engine.LoadStateXml(state);
    EXPECT_TRUE(engine.CheckSvnSync());

    // Cut short after a file: code 5, and the installed "Update.info" goes, so the next run
    // installs from scratch.
    state = "<SyncEngine SyncState=\"1\" FileSvnSync=\"\r\n" + root + " - [update_started]\r\n" + root +
            "/bin/app - [update_add]\r\n\" />";
    engine.LoadStateXml(state);
    try {
        engine.CheckSvnSync();
        FAIL() << "no error";
    } catch (const ESyncEngineException& e) {
        EXPECT_EQ(e.ErrorCode(), 5);
        // The message must contain "diverso da CtrlInfo".
        EXPECT_NE(std::string(e.what()).find("diverso da CtrlInfo"), std::string::npos);
    }
    // The installed Update.info is deleted along with the error.
    EXPECT_FALSE(fs::exists(InstallDir() + ".InstallInfo/Update.info"));

    // A state with no list at all fails with code 4 instead.
    engine.LoadStateXml("<SyncEngine SyncState=\"1\" />");
    try {
        engine.CheckSvnSync();
        FAIL() << "no error";
    } catch (const ESyncEngineException& e) {
        EXPECT_EQ(e.ErrorCode(), 4);
    }
}

TEST(SyncEngineStateTest, StateRoundTripsAndAMissingElementOnlyClearsTheList)
{
    TSyncEngine engine(TAppInfo{}, {}, TakeJobContext());
    // Only the SyncEngine element is read; the CRLF-separated list gives two entries, " a - [x]"
    // and "b & c", with the entity decoded.
    engine.LoadStateXml("<Job/><SyncEngine SyncState=\"3\" CheckoutSize=\"123\" UpdateSize=\"45\" "
                        "FileSvnSync=\"\r\n a - [x]\r\nb &amp; c\r\n\" />");
    // The value 3 loads as syncSvnRepair.
    EXPECT_EQ(engine.SyncState(), TSyncState::syncSvnRepair);
    EXPECT_EQ(engine.FileSvnSyncCount(), 2u);
    EXPECT_EQ(engine.LastFileSvnSync(), "b & c");
    EXPECT_TRUE(engine.CanSaveState());
    // Only the last notification is what a resumed transfer needs: it alone is saved.
    std::string xml;
    engine.SaveStateXml(xml);
    // Only the last entry is saved, escaped again as "&amp;".
    EXPECT_EQ(xml, "<SyncEngine SyncState=\"3\" CheckoutSize=\"123\" UpdateSize=\"45\" "
                   "FileSvnSync=\"\r\nb &amp; c\r\n\" />");
    // Without a SyncEngine element the list is cleared while the state stays.
    engine.LoadStateXml("<Other/>");
    EXPECT_EQ(engine.FileSvnSyncCount(), 0u);
    xml.clear();
    engine.SaveStateXml(xml);
    EXPECT_NE(xml.find("FileSvnSync=\"\r\n\" "), std::string::npos) << xml;
    EXPECT_EQ(engine.SyncState(), TSyncState::syncSvnRepair);
    // A value outside the known states loads as syncNone.
    engine.LoadStateXml("<SyncEngine SyncState=\"99\" />");
    EXPECT_EQ(engine.SyncState(), TSyncState::syncNone);
}

} // namespace

namespace {

// Exposes the steps that look at the saved working copy.
class TStepEngine : public TSyncEngine {
public:
    using TSyncEngine::TSyncEngine;
    using TSyncEngine::ClearSvnTmp;
    using TSyncEngine::UpgradeSvnDir;
};

TEST(SyncEngineStepsTest, AWorkingCopySavedByAnotherLibraryVersionIsUpgraded)
{
    // A plain TEST has no fixture, so the forced connection is set here and cleared at the end.
    SetForceConnection(true);
    TAppInfo app = CalcApp("http://127.0.0.1:9/svn/none", 101, 1);
    Startup().MasterApp = app.DatiApp;
    TStepEngine engine(app, {}, TakeJobContext());
    // A new engine records the version of the Subversion library it loaded.
    EXPECT_EQ(engine.AppInfo().DllVerSvn, SvnLibraryVersion());
    TOwner owner;
    owner.Attach(engine);

    // No installed record: nothing to upgrade.
    EXPECT_TRUE(engine.UpgradeSvnDir());
    // The record names the loaded library: no upgrade is tried (there is no working copy here,
    // so a tried upgrade would fail).
    fs::create_directories(app.InstallDirUpdater());
    TAppInfo installed = app;
    // A record that names the loaded library's version skips the upgrade, so no error arises from
    // the missing working copy.
    installed.DllVerSvn = SvnLibraryVersion();
    ASSERT_TRUE(installed.SaveToFile(app.AppInstallInfoName(false)));
    EXPECT_TRUE(engine.UpgradeSvnDir());
    EXPECT_TRUE(owner.Errors.empty());
    // An older library wrote it: the upgrade is tried (and fails on the missing working copy).
    installed.DllVerSvn = "1.8.11";
    ASSERT_TRUE(installed.SaveToFile(app.AppInstallInfoName(false)));
    EXPECT_FALSE(engine.UpgradeSvnDir());
    EXPECT_EQ(owner.Errors.size(), 1u);

    // Clearing the administrative temp folder of a copy that has none creates nothing.
    TStepEngine fresh(app, {}, TakeJobContext());
    const std::string svnDir = app.SetupDirSvn(StartupCacheSetupDir());
    fs::create_directories(svnDir);
    // With no tmp folder the step succeeds and creates none.
    EXPECT_TRUE(fresh.ClearSvnTmp());
    EXPECT_FALSE(fs::exists(svnDir + "tmp"));
    WriteFile(svnDir + "tmp/x", "1");
    fs::create_directories(svnDir + "tmp/keep");
    // Files under tmp are removed, while folders under it stay.
    EXPECT_TRUE(fresh.ClearSvnTmp());
    EXPECT_FALSE(fs::exists(svnDir + "tmp/x"));
    EXPECT_TRUE(fs::is_directory(svnDir + "tmp/keep"));
    SetForceConnection(false);
}

} // namespace
