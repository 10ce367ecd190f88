// The kill table: a setup killed (SIGKILL, as a power cut) at each moment of an install, an update,
// a repair and an uninstall, then started again. The next start must end with 0 and leave exactly
// what an uninterrupted run leaves: the folder as `svn export` (or gone after an uninstall) with
// the user's own files kept, the same registry values and menu entries, no temporary file; a start
// after a kill that came when the transfer was over fetches under 5% of the application again.
// A SIGTERM row is the user's own stop: the documented suspend (exit 2) that keeps the cache, so
// the next start continues instead of fetching everything again.
#include "Utils/ProcessUtils.h"

#include "Faults/SetupRunFixture.h"

#include <csignal>
#include <sstream>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

enum class TKillOp { Install, Update, Repair, Uninstall };

// What happened to the working copy an earlier run kept, before the row's run.
enum class TKeptCopy { AsLeft, DeletedByTheUser, StaleStamp, TamperedStamp };

struct TKillRow {
    const char* Name;
    TKillOp Op;
    const char* StopAt;       // a stop point of the program ("copying@500"), or none
    int TransferPercent;      // else: killed from outside when the cache holds this share
    bool AfterTransfer;       // the download was complete when the kill came
    int FirstExit = 128 + SIGKILL; // how the interrupted run ends
    // Killed before the new release was switched in: until the next start the machine has the
    // installation it had before the run, files, registry values and menu entries.
    bool OldWholeAfterKill = false;
    // How often the machine's log may show the install folder filled, when it is checked: a
    // run taken up after the copy does not copy again.
    int FolderFills = 0;
    TKeptCopy Kept = TKeptCopy::AsLeft;
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TKillRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

const TKillRow KillRows[] = {
    {"InstallAfterCacheFolderIsMade", TKillOp::Install, "cache-made", 0, false},
    {"InstallAt25PercentOfTransfer", TKillOp::Install, nullptr, 25, false},
    {"InstallAt50PercentOfTransfer", TKillOp::Install, nullptr, 50, false},
    {"InstallAt90PercentOfTransfer", TKillOp::Install, nullptr, 90, false},
    {"InstallWhileZipping", TKillOp::Install, "zipping@300", 0, true},
    {"InstallSuspendedBySigtermWhileZipping", TKillOp::Install, "zipping@300/TERM", 0, true, 2},
    {"InstallWhileCopying", TKillOp::Install, "copying@500", 0, true},
    {"InstallDuringTheHook", TKillOp::Install, "hook", 0, true},
    {"InstallDuringRegistryWrites", TKillOp::Install, "registry", 0, true},
    // Between two steps of the installation: the next start takes it up at the following step.
    {"InstallAfterTheRecordsAreSaved", TKillOp::Install, "after-records", 0, true},
    {"InstallAfterTheHelperIsPrepared", TKillOp::Install, "after-hooks", 0, true},
    {"InstallAfterTheFolderIsPrepared", TKillOp::Install, "after-prepare-folder", 0, true},
    {"InstallAfterTheCopy", TKillOp::Install, "after-copy", 0, true, 128 + SIGKILL, false, 1},
    {"InstallAfterTheRegistration", TKillOp::Install, "after-registry", 0, true, 128 + SIGKILL, false, 1},
    {"InstallAfterTheUninstallEntry", TKillOp::Install, "after-entries", 0, true, 128 + SIGKILL, false, 1},
    {"UpdateWhileTakingPristinesFromTheInstallation", TKillOp::Update, "linking-pristines@400", 0, false,
     128 + SIGKILL, false, 0, TKeptCopy::DeletedByTheUser},
    {"UpdateWhileLinkingWorkingFiles", TKillOp::Update, "linking@400", 0, false, 128 + SIGKILL, false, 0,
     TKeptCopy::DeletedByTheUser},
    {"UpdateWithAStaleKeptCopyWhileLinkingWorkingFiles", TKillOp::Update, "linking@400", 0, false, 128 + SIGKILL,
     false, 0, TKeptCopy::StaleStamp},
    {"UpdateWithATamperedStampWhileTakingPristines", TKillOp::Update, "linking-pristines@400", 0, false,
     128 + SIGKILL, false, 0, TKeptCopy::TamperedStamp},
    {"UpdateJustAfterTakingTheKeptCopy", TKillOp::Update, "kept-taken", 0, false},
    {"UpdateWhileZippingOnlyWhatChanged", TKillOp::Update, "zipping@300", 0, true},
    {"UpdateWhileAppendingToTheInstalledArchive", TKillOp::Update, "appending@2", 0, true},
    {"UpdateAfterNewFilesArePutBeforeOldOnesGo", TKillOp::Update, "files-put", 0, true},
    {"UpdateWhileRemovingOldFiles", TKillOp::Update, "removing@300", 0, true},
    {"UpdateWhileStagingNewFiles", TKillOp::Update, "copying@500", 0, true, 128 + SIGKILL, true},
    {"UpdateWhileSwitchingTheNewReleaseIn", TKillOp::Update, "switching@1", 0, true},
    {"UpdateAfterTheNewReleaseIsSwitchedIn", TKillOp::Update, "after-copy", 0, true, 128 + SIGKILL, false, 2},
    {"UpdateAfterTheRegistration", TKillOp::Update, "after-registry", 0, true, 128 + SIGKILL, false, 2},
    {"RepairWhileRestoringFiles", TKillOp::Repair, "linking@300", 0, true, 128 + SIGKILL, false, 0,
     TKeptCopy::DeletedByTheUser},
    {"RepairWhileCopying", TKillOp::Repair, "copying@500", 0, true, 128 + SIGKILL, true},
    {"UninstallWhileRemoving", TKillOp::Uninstall, "removing@300", 0, true},
};

constexpr int KillFiles = 1000;
constexpr std::size_t KillFileSize = 8 * 1024; // a listing of the files stays a small share

class KillTable : public TSetupRunFixture, public ::testing::WithParamInterface<TKillRow> {
protected:
    void SetUp() override { StartServer(KillFiles, KillFileSize, 1024); }

    // One machine: its own root and temporary area.
    struct TMachine {
        std::string Root, Tmp;
        std::vector<std::string> Env(const std::string& stopAt = {}) const
        {
            std::vector<std::string> env = {"ORVOSTORE_ROOT=" + Root, "TMPDIR=" + Tmp};
            if (!stopAt.empty())
                env.push_back("ORVOSTORE_TEST_STOP_AT=" + stopAt);
            return env;
        }
        std::string InstallDir() const { return Root + "/opt/Orvo/Calc/"; }
        std::string Installer() const { return InstallDir() + ".InstallInfo/Calc Installer.exe"; }
    };
    TMachine Machine(const std::string& name) const
    {
        TMachine m{TestTmp() + "/" + name + "/root", TestTmp() + "/" + name + "/tmp"};
        fs::create_directories(m.Root);
        fs::create_directories(m.Tmp);
        return m;
    }

    std::vector<std::string> Args(const std::string& program, bool uninstall = false) const
    {
        std::vector<std::string> argv = {program, "-SILENTMODE", "-FORCECONNECTION"};
        if (uninstall)
            argv.push_back("-UNISTALL");
        return argv;
    }

    // Brings a machine to the state before the operation of the row.
    void Prepare(const TMachine& m, TKillOp op)
    {
        if (op == TKillOp::Install)
            return;
        const auto installed = Run(Args(Setup), m.Env());
        ASSERT_EQ(installed.ExitCode, 0) << installed.Output;
        OrvoTest::WriteFile(m.InstallDir() + "user-notes.txt", "the user's own file\n");
        SpoilKeptCopy(m, GetParam().Kept);
        if (op == TKillOp::Repair) {
            // What a repair is for: a damaged file and a missing one.
            OrvoTest::WriteFile(m.InstallDir() + "bin/p2.bin", "damaged");
            fs::remove(m.InstallDir() + "data/f3.bin");
        }
    }

    // The folder of kept working copies and the one installation's copy and stamp in it.
    static std::string KeptFolder(const TMachine& m) { return m.Tmp + "/~OrvoStoreSetup/WorkingCopies/"; }
    static std::string KeptStamp(const TMachine& m)
    {
        for (const auto& entry : fs::directory_iterator(KeptFolder(m)))
            if (entry.path().extension() == ".stamp")
                return entry.path().string();
        return {};
    }

    void SpoilKeptCopy(const TMachine& m, TKeptCopy AKept)
    {
        if (AKept == TKeptCopy::AsLeft)
            return;
        const std::string stamp = KeptStamp(m);
        ASSERT_FALSE(stamp.empty()) << "the install kept no working copy";
        const std::string copy = stamp.substr(0, stamp.size() - 6);
        if (AKept == TKeptCopy::DeletedByTheUser) {
            fs::remove_all(copy);
        } else if (AKept == TKeptCopy::StaleStamp) {
            // The copy changed after its stamp was written: a file of the user's in it, and
            // its database written.
            OrvoTest::WriteFile(copy + "/stray.txt", "not the application's\n");
            SvnCommand({"propset", "-q", "stray", "x", copy});
        } else {
            std::string text = OrvoTest::ReadFile(stamp);
            const std::size_t at = text.find("revision ");
            ASSERT_NE(at, std::string::npos);
            text.replace(at, text.find('\n', at) - at, "revision 999");
            OrvoTest::WriteFile(stamp, text);
        }
    }

    // The program the row runs, and whether it is the uninstaller.
    std::string Program(const TMachine& m, TKillOp op) const
    {
        return op == TKillOp::Update ? UpdateSetup : op == TKillOp::Uninstall ? m.Installer() : Setup;
    }

    std::string SystemEntries(const TMachine& m) const { return SystemEntriesOf(m.Root, m.Tmp); }

    std::string Setup, UpdateSetup;
};

} // namespace

TEST_P(KillTable, TheNextStartFinishesAsAnUninterruptedRun)
{
    const TKillRow& row = GetParam();
    Setup = PackSetup(Calc);
    TFaultApp newer = Calc;
    newer.Release = Calc.Release + 1;
    newer.Revision = SecondRevision;
    UpdateSetup = PackSetup(newer, Named("calc-update"));
    const int revision = row.Op == TKillOp::Install || row.Op == TKillOp::Repair ? Calc.Revision : SecondRevision;

    // The uninterrupted run, on a machine of its own.
    const TMachine reference = Machine("reference");
    Prepare(reference, row.Op);
    const auto plain = Run(Args(Program(reference, row.Op), row.Op == TKillOp::Uninstall), reference.Env());
    ASSERT_EQ(plain.ExitCode, 0) << plain.Output;

    const TMachine m = Machine("killed");
    Prepare(m, row.Op);
    const std::string program = Program(m, row.Op);
    // The installation as it was before the run; the archive of the working copy's records
    // only grows by what the new release adds.
    const auto installation = [&m] {
        if (!fs::exists(m.InstallDir()))
            return std::vector<std::pair<std::string, std::string>>{};
        auto tree = TreeOf(m.InstallDir());
        std::erase_if(tree, [](const auto& e) { return e.first == ".InstallInfo/Update.info"; });
        return tree;
    };
    const auto before = installation();
    const std::string entriesBefore = SystemEntries(m);
    if (row.StopAt) {
        const auto killed = Run(Args(program, row.Op == TKillOp::Uninstall), m.Env(row.StopAt));
        ASSERT_EQ(killed.ExitCode, row.FirstExit) << killed.Output;
        if (row.OldWholeAfterKill) {
            EXPECT_TRUE(installation() == before) << "the installation changed before the switch";
            EXPECT_EQ(SystemEntries(m), entriesBefore);
        }
        if (row.FirstExit == 128 + SIGKILL) {
            EXPECT_NE(killed.Output.find("terminato dal segnale 9"), std::string::npos) << killed.Output;
        } else {
            EXPECT_NE(killed.Output.find("Operazione sospesa. Avvia di nuovo il setup per riprendere."),
                      std::string::npos)
                << killed.Output;
            EXPECT_FALSE(fs::exists(m.InstallDir())) << "a suspended install has copied nothing";
        }
    } else {
        TChildGuard guard;
        const pid_t pid = guard.Add(Start(Args(program), m.Env()));
        const std::string cache = m.Tmp + "/~OrvoStoreSetup/Cache/";
        // The cache holds the pristine and the working copy of every file fetched.
        ASSERT_TRUE(WaitUntil([&] { return TreeBytes(cache) * 100 >= 2 * AppBytes * row.TransferPercent; }, 120.0))
            << Output();
        KillProcessesByPath(m.Tmp + "/~OrvoStoreSetup/Resource/0_" + std::to_string(Calc.Release) + "/calc-setup");
        ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(pid); }, 60.0));
        Platform::WaitForProcess(pid);
    }

    const std::int64_t servedBefore = Server->AccessLogBytes();
    const auto again = Run(Args(program, row.Op == TKillOp::Uninstall), m.Env());
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    if (row.FirstExit == 2) {
        EXPECT_NE(again.Output.find("Operazione sospesa: "), std::string::npos) << "not resumed:\n" << again.Output;
    }
    const std::int64_t servedAgain = Server->AccessLogBytes() - servedBefore;
    if (row.AfterTransfer && row.Op != TKillOp::Uninstall) {
        EXPECT_LT(servedAgain, AppBytes / 20) << "served " << servedAgain << "\n" << again.Output;
    }

    if (row.FolderFills) {
        const std::string log = ReadFile(m.Tmp + "/~OrvoStoreSetup/Log/Calc.aclog");
        std::istringstream lines(log);
        int fills = 0;
        for (std::string line; std::getline(lines, line);)
            fills += line.find("; stlgSyncPrepareInstallDir;") != std::string::npos;
        EXPECT_EQ(fills, row.FolderFills) << "not taken up after the copy:\n" << again.Output;
    }

    if (row.Op == TKillOp::Uninstall) {
        auto left = TreeOf(m.InstallDir());
        EXPECT_EQ(left, (std::vector<std::pair<std::string, std::string>>{{"user-notes.txt", "the user's own file\n"}}));
    } else {
        const std::string exportDir = TestTmp() + "/export";
        fs::remove_all(exportDir);
        SvnCommand({"export", "-q", "-r", std::to_string(revision), Server->Repository(Calc.Repo).FileUrl(), exportDir});
        auto installed = TreeOf(m.InstallDir());
        std::erase_if(installed, [](const auto& e) { return e.first.rfind(".InstallInfo/", 0) == 0; });
        if (row.Op != TKillOp::Install) {
            const auto user = std::find_if(installed.begin(), installed.end(),
                                           [](const auto& e) { return e.first == "user-notes.txt"; });
            ASSERT_NE(user, installed.end()) << "the user's file is gone";
            installed.erase(user);
        }
        EXPECT_EQ(installed, TreeOf(exportDir));
    }
    EXPECT_EQ(SystemEntries(m), SystemEntries(reference));
    EXPECT_TRUE(TemporaryFiles(m.Root).empty());
    EXPECT_FALSE(fs::exists(StageDir(m.Root, Calc)));
    // A finished setup leaves no cache behind.
    const std::string cache = m.Tmp + "/~OrvoStoreSetup/Cache/";
    EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
    // ... but the working copy of a finished install or update, kept for the next update.
    if (row.Op != TKillOp::Uninstall) {
        const std::string stamp = KeptStamp(m);
        ASSERT_FALSE(stamp.empty());
        EXPECT_EQ(SvnCommand({"status", "-q", stamp.substr(0, stamp.size() - 6)}), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, KillTable, ::testing::ValuesIn(KillRows),
                         [](const ::testing::TestParamInfo<TKillRow>& info) { return info.param.Name; });
