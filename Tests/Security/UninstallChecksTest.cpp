// An uninstallation reads and checks everything it relies on before it removes anything: with a
// missing, truncated, garbage, empty or hostile "Files.info", or a damaged "Install.info", it
// ends with an error and leaves the registry values, the uninstall entry, the menu entry, the
// hooks and every file as they were, so that it can be retried or the application repaired.
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestApps.h"
#include "Platform/Registry.h"
#include "SecuritySupport.h"
#include "Session/OrvoRegistry.h"
#include "Session/StartupContext.h"
#include "Syncronize/StarMenuInfo.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/UninstallInfo.h"
#include "Base/Exceptions.h"
#include "Utils/SystemQueries.h"
#include "Utils/XmlText.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

// The installation lives under the test root; the record files Files.info and Install.info that
// the uninstallation reads sit in its .InstallInfo folder, so any change to them also shows in the
// tree snapshot of the installation.
std::string InstallDir() { return TestRoot() + "/opt/Orvo/Calc/"; }
std::string InfoDir() { return InstallDir() + ".InstallInfo/"; }

// Each error the engine reported, with its code: the exception's ErrorCode() when it is an
// EAcException, otherwise 0.
struct TUninstallRun {
    std::vector<std::pair<std::string, int>> Errors;
};

// Runs one uninstallation on a fresh job context and records what it reports; the handler sets
// cancel on the first error, so a sound check leaves exactly one entry and the engine goes no
// further.
TUninstallRun Uninstall(const TAppInfo& app)
{
    TUninstallRun run;
    TSyncEngine engine(app, {}, TakeJobContext());
    engine.OnCancel = [&run](bool& cancel, TOpCancel&, const std::exception* e) {
        // Calls without an exception are not errors and are not recorded.
        if (e) {
            const auto* ac = dynamic_cast<const EAcException*>(e);
            run.Errors.push_back({e->what(), ac ? ac->ErrorCode() : 0});
            cancel = true;
        }
    };
    engine.Uninstall(false);
    return run;
}

// What an uninstallation would remove or deregister, as one comparable text per item.
std::map<std::string, std::string> Installation(const TAppInfo& app)
{
    // Starts from the snapshot of the installation folder and adds the registry key, the uninstall
    // entry, the menu link and the hook log as texts, so one map comparison covers files and
    // registrations alike.
    auto state = TreeSnapshot(InstallDir());
    state["registry"] = Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(OrvoKey) + "Calc") ? "yes" : "no";
    state["uninstall entry"] = Platform::RegKeyExists(Platform::TRegRoot::HKLM, std::string(TUninstallInfo::UninstallKey) +
                                                                                    app.RegkeyUninstallName())
                                   ? "yes"
                                   : "no";
    state["menu entry"] = fs::exists(AppStarMenuInfo(app).AppLinkFileName()) ? "yes" : "no";
    // The text the UnRegisterApp hook appended; empty while no hook has run.
    state["hooks run"] = fs::exists(TestTmp() + "/hooks.log") ? ReadFile(TestTmp() + "/hooks.log") : "";
    return state;
}

} // namespace

TEST(UninstallChecks, ADamagedRecordStopsTheUninstallBeforeAnythingIsRemoved)
{
    // A forced connection is set here and cleared at the end of the test.
    SetForceConnection(true);
    TSvnRepository repo(TestDir() + "/repo");
    // One file at the root, one in lib, and an UnRegisterApp hook that appends its operation type
    // to hooks.log in TMPDIR, so a finished uninstallation leaves one line to check.
    repo.Commit({"mkdir", "lib", "mkdir", ".InstallInfo",
                 "put", repo.Content("app\n"), "app.txt",
                 "put", repo.Content("lib\n"), "lib/a.txt",
                 "put", repo.Content("echo \"UnRegisterApp $TypeOperation$\" >> \"$TMPDIR/hooks.log\"\n"),
                 ".InstallInfo/UnRegisterApp"});
    const TAppInfo app = TestAppInfo("Calc", repo.FileUrl(), 101, 1, true, true);
    // The start-up object names this app as the master, now and at start, and names the setup
    // program, before the installation runs.
    Startup().MasterApp = app.DatiApp;
    Startup().MasterAppAtStart = app.DatiApp;
    Startup().ExecutableFile = ORVOSTORE_SETUP_EXE;
    {
        TSyncEngine engine(app, {}, TakeJobContext());
        engine.Install();
        ASSERT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    }
    // Only hooks run by the uninstallations below may appear in the log.
    fs::remove(TestTmp() + "/hooks.log");
    const std::string filesInfo = InfoDir() + "Files.info";
    const std::string installInfo = InfoDir() + "Install.info";
    // The sound records are kept to restore both files after each case.
    const std::string goodFiles = ReadFile(filesInfo);
    const std::string goodInstall = ReadFile(installInfo);
    // The list must name the file in lib, so that halving it or replacing it drops real entries.
    ASSERT_NE(goodFiles.find("lib/a.txt"), std::string::npos);
    // A file outside the installation that the climbing and absolute entries point at; it must
    // still read "old" after each case.
    WriteFile(TestDir() + "/canary/old.txt", "old");

    // Cases whose Code is not given expect secUninstallInfoDamaged; only the path entries expect
    // ErrUnsafeFileListEntry.
    struct TCase { const char* Name; std::function<void()> Damage; const char* Reason; int Code = secUninstallInfoDamaged; };
    const std::vector<TCase> cases = {
        {"missing", [&] { fs::remove(filesInfo); }, "is missing"},
        {"truncated", [&] { WriteFile(filesInfo, goodFiles.substr(0, goodFiles.size() / 2)); }, "damaged"},
        {"garbage", [&] { WriteFile(filesInfo, "\x7f" "ELF\x01\x02 garbage <<>>"); }, "damaged"},
        {"empty-file", [&] { WriteFile(filesInfo, ""); }, "damaged"},
        {"empty-list", [&] { XmlSaveToFile(filesInfo, "<files> </files>"); }, "names no file"},
        {"climbs-out", [&] {
             // The first entry is sound and only the second climbs out: the whole list must be
             // refused before the sound entry's file is removed.
             XmlSaveToFile(filesInfo, "<files> <file FileInfo=\"app.txt\" ByteMove=\"4\" IsDir=\"0\"/>"
                                      "<file FileInfo=\"../../../../canary/old.txt\" ByteMove=\"3\" IsDir=\"0\"/></files>");
         }, "damaged", ErrUnsafeFileListEntry},
        {"absolute", [&] {
             XmlSaveToFile(filesInfo, "<files> <file FileInfo=\"/" + TestDir() + "/canary/old.txt\" ByteMove=\"3\" IsDir=\"0\"/></files>");
         }, "damaged", ErrUnsafeFileListEntry},
        {"bad-number", [&] {
             // ByteMove must be a number; a word makes the list damaged.
             XmlSaveToFile(filesInfo, "<files> <file FileInfo=\"app.txt\" ByteMove=\"four\" IsDir=\"0\"/></files>");
         }, "damaged"},
        {"install-info-garbage", [&] { WriteFile(installInfo, "not a record"); }, "installation record"},
        {"install-info-hostile-name", [&] {
             // The program name is turned into a path that climbs out; the refusal must name the
             // AppProgramName field.
             std::string hostile = goodInstall;
             const std::string from = "ProgramName=\"Calc\"";
             ASSERT_NE(hostile.find(from), std::string::npos);
             hostile.replace(hostile.find(from), from.size(), "ProgramName=\"../../canary/x\"");
             WriteFile(installInfo, hostile);
         }, "AppProgramName"},
    };
    // The registrations must exist at first, or the later "unchanged" checks would prove nothing.
    const auto before = Installation(app);
    ASSERT_EQ(before.at("registry"), "yes");
    ASSERT_EQ(before.at("uninstall entry"), "yes");
    ASSERT_EQ(before.at("menu entry"), "yes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Damage();
        // The snapshot is taken after the damage, since the damaged record is itself part of the
        // installation folder.
        auto damaged = Installation(app);
        const TUninstallRun run = Uninstall(app);
        // Exactly one error: the first failed check cancels the run.
        ASSERT_EQ(run.Errors.size(), 1u);
        EXPECT_EQ(run.Errors[0].second, c.Code);
        EXPECT_NE(run.Errors[0].first.find("Impossibile disinstallare"), std::string::npos) << run.Errors[0].first;
        EXPECT_NE(run.Errors[0].first.find(c.Reason), std::string::npos) << run.Errors[0].first;
        // Nothing was removed or deregistered, and no hook ran.
        EXPECT_EQ(Installation(app), damaged);
        EXPECT_EQ(ReadFile(TestDir() + "/canary/old.txt"), "old");
        // Both records are restored, so each case starts from the sound installation with only its
        // own damage.
        WriteFile(filesInfo, goodFiles);
        WriteFile(installInfo, goodInstall);
    }

    // After every case the installation matches the one first made.
    EXPECT_EQ(Installation(app), before);

    // Installing the same release again repairs the installation: a damaged list does not block
    // it, and the repair writes a sound one.
    WriteFile(filesInfo, goodFiles.substr(0, goodFiles.size() / 2));
    {
        TSyncEngine engine(app, {}, TakeJobContext());
        std::vector<std::string> errors;
        // This handler collects errors without cancelling.
        engine.OnCancel = [&errors](bool&, TOpCancel&, const std::exception* e) {
            if (e)
                errors.push_back(e->what());
        };
        engine.Install();
        // The message with errors[0] is streamed only when the check fails, that is, when the
        // vector is not empty.
        EXPECT_TRUE(errors.empty()) << errors[0];
        EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    }
    // The repair wrote Files.info again in full, naming the file in lib.
    EXPECT_NE(ReadFile(filesInfo).find("lib/a.txt"), std::string::npos);
    // Clears any log the reinstallation left, so that only the uninstallation's hooks are checked.
    fs::remove(TestTmp() + "/hooks.log");

    // The sound record uninstalls completely.
    const TUninstallRun run = Uninstall(app);
    EXPECT_TRUE(run.Errors.empty()) << run.Errors[0].first;
    const auto after = Installation(app);
    EXPECT_EQ(after.at("registry"), "no");
    EXPECT_EQ(after.at("uninstall entry"), "no");
    EXPECT_EQ(after.at("menu entry"), "no");
    // The hook ran once, given the uninstall operation type as "-UNISTALL".
    EXPECT_EQ(after.at("hooks run"), "UnRegisterApp -UNISTALL\n");
    // The whole folder is gone, including .InstallInfo.
    EXPECT_FALSE(fs::exists(InstallDir()));
    SetForceConnection(false);
}
