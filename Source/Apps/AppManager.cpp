/*
 * Owns the ordered jobs of one setup run and drives them one after another, the master last, where
 * MakeJob puts it. The constructor builds the jobs for the sync operation, decides repair mode and
 * can resume a suspended run from the marker and path files. Run makes the pre-run checks, writes
 * the path file and starts the first job. Each job's callbacks come back to AppUpdate and
 * JobFinished, which total the download figures, log the end and start the next job. FInterrupting
 * mutes those callbacks while jobs are marked done or stopped; the destructor logs the outcome and
 * deletes the cache unless it is kept.
 */
#include "Apps/AppManager.h"

#include "Transfer/KeptWorkingCopy.h"

#include "Descriptor/ConfigProxyStore.h"
#include "Apps/OfflinePackageFolder.h"
#include "Syncronize/ReleaseTrust.h"
#include "Apps/SvnErrorText.h"
#include "Platform/AtomicFile.h"
#include "Platform/FrontEnd.h"
#include "Platform/Registry.h"
#include "Platform/SystemInfo.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h" // IsRelaunchedForOffLine, set while the manager lives
#include "Session/WorkingFolders.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/VersionVerifier.h"
#include "Utils/FileTree.h"
#include "Utils/MessageBox.h"
#include "Utils/ProcessUtils.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// One MB as 1048576 bytes: the jobs' sizes come in these units, and DiskNeedText divides by it
// again.
constexpr std::int64_t MByte = 1048576;

// The wait cursor for the length of a scope.
struct TWaitCursor {
    // Scoped, so the cursor comes back even when the guarded code returns early, as PreRunChecks
    // can.
    TWaitCursor() { ShowWaitCursor(); }
    ~TWaitCursor() { RestoreCursor(); }
};

// Reads just the first line; false only when the file cannot be opened, while an empty file gives
// true with an empty line.
bool ReadFirstLine(const std::string& AFile, std::string& ALine)
{
    std::ifstream in(AFile, std::ios::binary);
    if (!in)
        return false;
    std::getline(in, ALine);
    // A fixed three-byte prefix is dropped when present, then any trailing CR or LF, so the line
    // holds only the path.
    if (ALine.size() >= 3 && ALine.compare(0, 3, "\xEF\xBB\xBF") == 0)
        ALine.erase(0, 3);
    while (!ALine.empty() && (ALine.back() == '\r' || ALine.back() == '\n'))
        ALine.pop_back();
    return true;
}

// Reads an installation information file; false when it is missing or unreadable.
bool LoadInstallInfo(const std::string& AFile, TAppInfo& AInfo)
{
    try {
        // Any exception while parsing counts as an unreadable file, so callers only ever see
        // false.
        return AInfo.LoadFromFile(AFile);
    } catch (const std::exception&) {
        return false;
    }
}

// The "drive" of a folder: the root of the file system that holds it (its nearest existing
// folder), with a slash.
std::string DriveOf(const std::string& AFolder)
{
    std::error_code ec;
    // Walks up first to the nearest existing folder, since the install folder may not exist yet,
    // then up to the mount root; a missing /opt/App on a system where /opt is no mount of its own
    // gives "/".
    fs::path p = fs::path(AFolder).lexically_normal();
    // The parent_path check stops the walk at the root, whose parent is itself.
    while (p.has_parent_path() && p.parent_path() != p && !fs::is_directory(p, ec))
        p = p.parent_path();
    while (p.has_parent_path() && p.parent_path() != p &&
           !Platform::IsMountRoot(IncludeTrailingPathDelimiter(p.string())))
        p = p.parent_path();
    return IncludeTrailingPathDelimiter(p.string());
}

} // namespace

// The path file lives in the setup's cache folder, so deleting the cache forgets the saved path as
// well.
std::string PathFile(const TJobContext& AContext) { return GetCacheSetupDir(AContext) + PathFileName; }

std::string DiskNeedText(std::int64_t ANeedBytes)
{
    // Rounds to hundredths of a MB, then strips trailing zeros and a bare point: 1572864 bytes
    // gives "1.50" and then "1.5 MB", 3145728 gives "3 MB".
    const double mb = std::round(static_cast<double>(ANeedBytes) / MByte * 100.0) / 100.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", mb);
    std::string text = buffer;
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text + " MB";
}

// ---- Loading ----

TAppManager::TAppManager(TSyncOp ASyncOp, TACstUpdateEvent AOnUpdate, IAppManagerUi* AUi,
                         std::shared_ptr<IMainThread> AMainThread, std::shared_ptr<const TJobContext> AContext)
    : FContext(RequiredContext(std::move(AContext))),
      FSyncOp(ASyncOp),
      FOnUpdate(std::move(AOnUpdate)),
      FUi(AUi),
      FMainThread(AMainThread ? std::move(AMainThread) : CurrentMainThread())
{
    // The cache folder must exist before loading, because the path file that ResumeSuspended reads
    // is in it.
    ForceFolder(GetCacheSetupDir(*FContext));
    // While FInLoading is set, JobFinished only forwards to the update handler; the flag is
    // cleared on a failure too before the exception goes on.
    FInLoading = true;
    try {
        FConfigProxy = LoadConfigProxy();
        LoadJobs();
        ResumeSuspended();
    } catch (...) {
        FInLoading = false;
        throw;
    }
    FInLoading = false;
    // The start notification goes out only for a fresh setup, with every job in its default state,
    // or for one resumed from a suspension.
    if (IsStateDefault() || IsStateSuspended())
        Notify(TSetupNotifyEvent::snStart);
    FKeepAwake = std::make_unique<Platform::TKeepAwake>();
}

TAppInfo TAppManager::MakeAppInfo(const TDatiApp& ADatiApp, bool AIsMaster) const
{
    TAppInfo info;
    info.DatiApp = ADatiApp;
    // Trailing slashes are cut from the repository URL, so ".../trunk//" becomes ".../trunk".
    std::string& url = info.DatiApp.SvnURL;
    while (!url.empty() && url.back() == '/')
        url.pop_back();
    info.DllDirSvn = GetResourceSetupDir(*FContext);
    info.DllVerSvn = "1.8.11";
    info.IsMaster = AIsMaster;
    // When an install folder is already known for the application's key, it becomes both the old
    // and the current path, so an update goes where the application already is.
    const std::string installed = TVersionVerifier().GetInstallDir(info.RegkeyName());
    if (!Trim(installed).empty()) {
        info.OldPath = IncludeTrailingPathDelimiter(installed);
        info.AppPath = info.OldPath;
    }
    return info;
}

std::unique_ptr<TApp> TAppManager::MakeJob(const TDatiApp& ADatiApp, bool AIsMaster)
{
    return std::make_unique<TApp>(this, FConfigProxy, MakeAppInfo(ADatiApp, AIsMaster), FSyncOp, FMainThread,
                                  FContext);
}

void TAppManager::AddJob(std::unique_ptr<TApp> AJob)
{
    // The callbacks capture this, so the manager must outlive its jobs; the destructor clears the
    // update callbacks before it destroys them.
    AJob->SetOnUpdate([this] { AppUpdate(); });
    AJob->SetOnFinished([this] { JobFinished(); });
    FLsApp.push_back(std::move(AJob));
}

void TAppManager::LoadJobs()
{
    switch (FSyncOp) {
    case TSyncOp::sncopInstall:
    case TSyncOp::sncopUpdate: {
        TAppInfo beside;
        const bool decided = DetectRepairMode(beside);
        // A different installation beside the setup is repaired alone, as the master, with no
        // dependencies.
        if (decided && FContext->IsAppRepair && !FContext->IsSameInstallation) {
            // Another installation lies beside the setup: it is the one repaired, alone.
            AddJob(MakeJob(beside.DatiApp, true));
        } else {
            for (const TDatiApp& dip : FContext->MasterDips)
                AddJob(MakeJob(dip, false));
            AddJob(MakeJob(FContext->MasterApp, true));
            // Repairing the same installation: each job first syncs its install information.
            if (decided && FContext->IsAppRepair)
                for (auto& job : FLsApp)
                    job->SyncronizeInstallinfo();
        }
        // An empty path means the default boot path; SetBootPath acts only for boot creation or an
        // offline setup.
        SetBootPath("");
        WriteLog(stlgLoadApps, "");
        break;
    }
    case TSyncOp::sncopCreateBoot:
        for (const TDatiApp& dip : FContext->AllDips)
            AddJob(MakeJob(dip, false));
        AddJob(MakeJob(FContext->MasterApp, true));
        SetBootPath("");
        WriteLog(stlgLoadApps, "");
        break;
    case TSyncOp::sncopUninstall: {
        TAppInfo info;
        // Uninstall works only from the Install.info in the setup folder: without it no job is
        // made and Run answers false.
        if (LoadInstallInfo(GetSetupPath(*FContext) + "Install.info", info)) {
            info.DllDirSvn = GetResourceSetupDir(*FContext);
            info.IsMaster = true;
            AddJob(std::make_unique<TApp>(this, FConfigProxy, info, FSyncOp, FMainThread, FContext));
        }
        break;
    }
    default:
        break;
    }
}

// Repair mode, decided before the jobs are made so that each job gets it with its context (the
// update from a web package keeps the start-up's decision: false is answered then). ABeside
// receives the "Install.info" found beside the setup.
bool TAppManager::DetectRepairMode(TAppInfo& ABeside)
{
    // An update from a web package keeps the start-up's flags, and the context is not replaced.
    if (FContext->IsWebCDAvailable && FContext->IsUpdateByWebCD)
        return false;
    // The shared context is const, so a changed copy replaces it; this happens before any job is
    // made and takes the context.
    TJobContext context = *FContext;
    context.IsAppRepair = false;
    context.IsSameInstallation = false;
    if (LoadInstallInfo(GetSetupPath(context) + "Install.info", ABeside)) {
        context.IsAppRepair = true;
        context.IsSameInstallation =
            TextUpperCase(ABeside.DatiApp.ProgramName) == TextUpperCase(context.MasterApp.ProgramName);
    } else {
        // Without an Install.info beside the setup, the master's own install information makes a
        // repair only when it records the same Id_RilascioOrvoStore as the offered master.
        const TAppInfo master = MakeAppInfo(context.MasterApp, true);
        TAppInfo installed;
        if (LoadInstallInfo(master.AppInstallInfoName(false), installed) &&
            installed.DatiApp.Id_RilascioOrvoStore == master.DatiApp.Id_RilascioOrvoStore) {
            context.IsAppRepair = true;
            context.IsSameInstallation = true;
        }
    }
    FContext = std::make_shared<const TJobContext>(std::move(context));
    return true;
}

void TAppManager::ResumeSuspended()
{
    const TJobContext& ctx = *FContext;
    // Uninstalls and offline setups never resume.
    if (FSyncOp == TSyncOp::sncopUninstall || ctx.IsSetupOffLine)
        return;
    TAppInfo marker;
    // A resume needs both the run marker and the path file; the marker's Id_RilascioOrvoStore
    // selects the job to resume.
    if (!LoadInstallInfo(RunMarkerFile(ctx), marker) || !fs::exists(PathFile(ctx)))
        return;
    // The list size serves as "not found" for the search below.
    std::size_t resumed = FLsApp.size();
    for (std::size_t i = 0; i < FLsApp.size(); ++i)
        if (FLsApp[i]->IdRilascio() == marker.DatiApp.Id_RilascioOrvoStore) {
            resumed = i;
            break;
        }
    if (resumed == FLsApp.size())
        return;
    const bool createBoot = ctx.CommandLine.IsCreateBoot();
    std::string line;
    // The saved line restores the boot path for boot creation, else the master's install path.
    if (ReadFirstLine(PathFile(ctx), line) && !line.empty()) {
        if (createBoot)
            SetBootPath(line);
        else
            SetInstallPath(line);
    }
    TApp& job = *FLsApp[resumed];
    // Every job before the resumed one must already be done; otherwise the resumed job is stopped
    // and nothing resumes. With jobs A, B, C resuming at C and B not registered, C is stopped.
    for (std::size_t i = 0; i < resumed; ++i) {
        const bool done = createBoot ? FLsApp[i]->IsBootFileExists() : FLsApp[i]->RegIsUpdated();
        if (!done) {
            job.Stop();
            return;
        }
    }
    // If the saved state cannot be loaded, no job becomes current and Run starts from the first
    // job.
    if (!job.LoadState())
        return;
    for (std::size_t i = 0; i < resumed; ++i)
        FLsApp[i]->SetState(createBoot ? TAppState::asBootCreated : TAppState::asUpdated);
    FCurrentApp = &job;
}

// ---- Ending ----

TAppManager::~TAppManager()
{
    // A completed run logs its end here only if JobFinished has not done so already.
    if (IsUpdated() || IsBootCreated() || IsUnistalled()) {
        if (!FSendLogEndSetup) {
            Notify(TSetupNotifyEvent::snComplete);
            LogEndSetup();
        }
    } else {
        // A cancelled run logs the current job's error if it has one, else the offline relaunch,
        // else the suspension with its figures, else a plain cancel.
        Notify(TSetupNotifyEvent::snCancel);
        if (FCurrentApp && !FCurrentApp->MsgException().empty())
            WriteLogError(FCurrentApp->ProgramName(), FCurrentApp->MsgException(), FCurrentApp->CodError(),
                          SyncOperationOfMaster(), Durata(), FDurataDownLoad, FBytesDownLoad);
        else if (Startup().IsRelaunchedForOffLine) // the main thread's own flag, set after the start
            WriteLog(stlgCreaSetupOffline, "");
        else if (IsStateSuspended())
            WriteLog(stlgCancelSuspended, "", "", 0, SyncOperationOfMaster(), Durata(), FDurataDownLoad,
                     FBytesDownLoad);
        else
            WriteLog(stlgCancelSetup, "");
    }
    // A job stopped by a full disk keeps its cache too: a run with space continues from it.
    const bool keepCache = IsStateSuspended() || AnyJob(&TApp::KeepsCache);
    // Each job waits for its running operation; its final notification must not start another.
    FCurrentApp = nullptr;
    // With FCurrentApp cleared, a finished callback that still arrives finds no current job, so
    // JobFinished starts nothing.
    for (auto& job : FLsApp)
        job->SetOnUpdate(nullptr);
    FLsApp.clear();
    // The cache is deleted only when no suspension and no job asks to keep it.
    if (!keepCache)
        DeleteCacheSetupDir(*FContext);
    FKeepAwake.reset();
}

// ---- Run ----

bool TAppManager::Run()
{
    // Timing and byte totals start from zero on each Run.
    FTickStartRun = FTickEndRun = 0;
    FBytesDownLoad = FBytesInDown = 0;
    FDurataDownLoad = 0;
    // With no jobs, as after an uninstall without Install.info, nothing runs and false is
    // answered.
    if (FLsApp.empty())
        return false;
    {
        // The wait cursor covers only the checks, not the run.
        TWaitCursor cursor;
        if (!PreRunChecks())
            return false;
    }
    FTickStartRun = TickNow();
    // The path file is written before any job runs, so that an interrupted run can find its path
    // again.
    WritePathFile();
    // A job set by ResumeSuspended starts directly, skipping the data folder and the done-job
    // marking.
    TApp* start = FCurrentApp;
    if (!start) {
        if (FSyncOp == TSyncOp::sncopCreateBoot)
            PrepareSetupDataFolder();
        // Marking the dependencies that are done already notifies: until the first job runs,
        // the update handler would see a setup that runs nothing and take it as ended.
        FInterrupting = true;
        start = FirstJobToRun();
        FInterrupting = false;
    }
    FCurrentApp = start;
    start->Run();
    return true;
}

TApp* TAppManager::FirstJobToRun()
{
    // A fresh install or update after a failed run of the same setup: the dependencies that are
    // installed and registered at their release are done already and are not run again (a
    // repair runs them all). The master always runs.
    const bool skipsDone = IsRunInstallOrUpdate() && !FContext->IsModify();
    std::size_t first = 0;
    // first + 1 < size keeps the master, the last job, out of the skip: with D1, D2, M where D1 is
    // registered and D2 is not, first is 1, D1 is marked updated and D2 runs.
    while (skipsDone && first + 1 < FLsApp.size() && FLsApp[first]->IsStateDefault() && FLsApp[first]->RegIsUpdated())
        ++first;
    // Marking them done is no step of the run: the front end hears of it with the first job's
    // start, not before (no job would be current or running yet).
    FInterrupting = true;
    for (std::size_t i = 0; i < first; ++i)
        FLsApp[i]->SetState(TAppState::asUpdated);
    FInterrupting = false;
    return FLsApp[first].get();
}

bool TAppManager::PreRunChecks()
{
    // The version check runs from the master backwards, so the master's requirement is tested
    // first; any refusal stops all checks.
    if (FSyncOp != TSyncOp::sncopUninstall && FSyncOp != TSyncOp::sncopCreateBoot)
        for (auto it = FLsApp.rbegin(); it != FLsApp.rend(); ++it)
            if (!(*it)->CheckWinMinVersion())
                return false;
    // Every operation except boot creation refuses to run while an application is in use.
    if (FSyncOp != TSyncOp::sncopCreateBoot)
        for (auto& job : FLsApp)
            if (!job->CheckApplicationExecution())
                return false;
    return CheckDiskSpace();
}

bool TAppManager::CheckDiskSpace()
{
    std::int64_t needMB = 0;
    for (auto& job : FLsApp)
        needMB += job->DirSizeMByte();
    // Twice the jobs' total size is required: 150 MB of jobs needs 300 MB, shown as "300 MB".
    const std::int64_t need = needMB * MByte * 2;
    const std::string sizeText = DiskNeedText(need);
    const std::string installDrive = DriveOf(MasterApp()->InstallDir());
    const std::string tempDrive = DriveOf(TempFolder());
    // A drive whose free space cannot be read is not checked; free <= need refuses even an exact
    // fit.
    std::int64_t free = -1;
    if (DiskFreeSpace(installDrive, free) && free <= need) {
        const std::string text = FormatText(Tr("Manager", "Per l'installazione occorrono almeno %s di spazio su "
                                                          "disco in \"%s\". Liberare dello spazio e riprovare."),
                                            {sizeText, installDrive});
        ShowMessageBox(text, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
        return false;
    }
    // The temporary folder is checked only when it is on another drive, compared without regard to
    // case.
    if (TextUpperCase(tempDrive) != TextUpperCase(installDrive) && DiskFreeSpace(tempDrive, free) && free <= need) {
        const std::string text =
            FormatText(Tr("Manager", "Spazio su disco insufficiente per l'inizializzazione del programma di "
                                     "installazione. Liberare almeno %s sull'unità \"%s\" prima di eseguire il "
                                     "programma di installazione."),
                       {sizeText, tempDrive});
        ShowMessageBox(text, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
        return false;
    }
    return true;
}

void TAppManager::WritePathFile()
{
    TApp* master = MasterApp();
    // The line is the boot path for boot creation, else the install path; ReadFirstLine reads it
    // back on a resume.
    const std::string path = FContext->CommandLine.IsCreateBoot() ? master->BootPath() : master->AppPath();
    ForceFolder(GetCacheSetupDir(*FContext));
    try {
        // A failed write is only logged: the run goes on, but it cannot be resumed from this file.
        Platform::ReplaceFileAtomically(PathFile(*FContext), path + "\n", Platform::DefaultFileMode());
    } catch (const std::exception& e) {
        WriteLogError(master->ProgramName(), e.what(), 0);
    }
}

void TAppManager::PrepareSetupDataFolder()
{
    TApp* master = MasterApp();
    const std::string boot = master->BootPath();
    // Only what an earlier package recorded goes: the folder may be the user's own (the setup
    // folder of a master copy, a download folder) and keeps everything else.
    const TPackageFolderCleanup cleanup = ClearEarlierPackage(boot, FContext->ExecutableFile);
    // At most ten names go into the log, along with the total count of files left in place.
    if (!cleanup.Foreign.empty()) {
        std::string names;
        for (std::size_t i = 0; i < cleanup.Foreign.size() && i < 10; ++i)
            names += (i ? ", " : "") + cleanup.Foreign[i];
        WriteLogError(master->ProgramName(),
                      "Cartella \"" + boot + "\": file lasciati al loro posto (" +
                          std::to_string(cleanup.Foreign.size()) + "): " + names,
                      0, static_cast<int>(FSyncOp));
        ShowMessageBox(FormatText(Tr("Manager", "La cartella \"%s\" contiene anche file che non fanno parte del "
                                                "pacchetto offline: sono stati lasciati al loro posto."),
                                  {boot}),
                       CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONINFORMATION);
    }
    ForceFolder(boot);
    std::vector<std::string> files;
    for (const auto& job : FLsApp)
        files.push_back(std::string("DataFiles/") + job->AppInfo().NameDataFile());
    files.push_back(FContext->CommandLine.IsCreateMaster() ? OfflinePackageMarkName(master->IdRilascio())
                                                           : std::string(OfflinePackageSetupName));
    for (const auto& [name, bytes] : SignedDescriptionFilesForPackage(FContext->IsWebCDAvailable))
        files.push_back("DataFiles/" + name);
    // The record is written before the jobs run.
    WritePackageRecord(boot, files);
}

void TAppManager::Suspend()
{
    // Suspend and Stop do nothing without a current job.
    WhileInterrupting([this] { FCurrentApp->Suspend(); });
}

void TAppManager::Stop()
{
    WhileInterrupting([this] { FCurrentApp->Stop(); });
}

void TAppManager::WhileInterrupting(const std::function<void()>& AInterrupt)
{
    if (!FCurrentApp)
        return;
    // While a job's Stop or Suspend waits for its worker, the job's notifications are not
    // handled one by one: the handler runs once, when the job has ended in its final state
    // (so a front end sees the end of a suspended job exactly once).
    FInterrupting = true;
    // On an exception the flag is reset, so callbacks are not muted for good, and JobFinished is
    // not called.
    try {
        AInterrupt();
    } catch (...) {
        FInterrupting = false;
        throw;
    }
    FInterrupting = false;
    // The one JobFinished call that the muted notifications stood for.
    JobFinished();
}

// ---- Update handler ----

void TAppManager::CallOnUpdate()
{
    if (FOnUpdate)
        FOnUpdate();
}

void TAppManager::AppUpdate()
{
    // Muted while jobs are marked done or an interruption waits.
    if (FInterrupting.load())
        return;
    // While a job downloads, its running byte count is kept apart from the totals until the job
    // ends.
    if (!FInLoading && InRunning()) {
        TApp* current = FCurrentApp;
        if (current && current->InDownloading())
            FBytesInDown = current->BytesValue();
    }
    CallOnUpdate();
}

void TAppManager::JobFinished()
{
    if (FInterrupting.load())
        return;
    // During loading, state changes are only forwarded to the front end.
    if (FInLoading) {
        CallOnUpdate();
        return;
    }
    TApp* current = FCurrentApp;
    const bool running = InRunning();
    const bool error = InError();
    // The end tick is taken only for a run that completed without error.
    if ((IsUpdated() || IsBootCreated() || IsUnistalled()) && !running && !error)
        FTickEndRun = TickNow();
    if (running) {
        if (current && current->InDownloading())
            FBytesInDown = current->BytesValue();
    } else if (error || IsStateSuspended()) {
        FTickEndRun = TickNow();
        FBytesDownLoad += FBytesInDown;
        FBytesInDown = 0;
        if (current)
            FDurataDownLoad += current->DurataDwn();
    }
    const bool currentDone = current && (current->IsUpdated() || current->IsBootCreated());
    // A job that ended well adds its bytes and download time to the totals.
    if (currentDone && !running && !error) {
        FBytesDownLoad += FBytesInDown;
        FBytesInDown = 0;
        FDurataDownLoad += current->DurataDwn();
    }
    // FSendLogEndSetup keeps the end notification and log to one; the destructor checks it as
    // well.
    if (IsUpdated() && !running && !FSendLogEndSetup) {
        Notify(TSetupNotifyEvent::snComplete);
        LogEndSetup();
        FSendLogEndSetup = true;
    }
    if (FSyncOp == TSyncOp::sncopCreateBoot && IsBootCreated() && !running)
        FinishOfflinePackage();
    // An offline setup runs its utilities once every job is updated.
    if (FContext->IsSetupOffLine && IsUpdated() && !running)
        RunUtilities();
    CallOnUpdate();
    // The next job in the list becomes current and runs; with jobs A, B, M, A ending starts B, and
    // the master, as the last job, ends the chain.
    if (currentDone && !running && current != FLsApp.back().get()) {
        for (std::size_t i = 0; i + 1 < FLsApp.size(); ++i)
            if (FLsApp[i].get() == current) {
                FCurrentApp = FLsApp[i + 1].get();
                break;
            }
        FCurrentApp->Run();
        CallOnUpdate();
    }
}

void TAppManager::LogEndSetup()
{
    WriteLog(stlgEndSetup, "", "", 0, SyncOperationOfMaster(), Durata(), FDurataDownLoad, FBytesDownLoad);
}

int TAppManager::SyncOperationOfMaster() const
{
    TApp* master = MasterApp();
    // 0 when there is no master job.
    return master ? static_cast<int>(master->Engine().SyncOp()) : 0;
}

void TAppManager::FinishOfflinePackage()
{
    TApp* master = MasterApp();
    std::string failed;
    if (FContext->CommandLine.IsCreateMaster()) {
        // The mark file holds one line with the master's name and version; a failed write shows in
        // the stream's state after close.
        const std::string mark = master->BootPath() + OfflinePackageMarkName(master->IdRilascio());
        std::ofstream out(mark, std::ios::binary | std::ios::trunc);
        out << master->NameVers(true, true, false) << "\r\n";
        out.close();
        if (!out)
            failed = mark;
    } else {
        std::error_code ec;
        const std::string copy = master->BootPath() + OfflinePackageSetupName;
        // The running setup is copied into the boot folder, replacing any older copy, then made
        // executable with mode 0755.
        if (!fs::copy_file(FContext->ExecutableFile, copy, fs::copy_options::overwrite_existing, ec))
            failed = copy + ": " + ec.message();
        else
            fs::permissions(copy, fs::perms(0755), ec);
    }
    // The signed description of the web data the package was made from goes with it.
    for (const auto& [name, bytes] : SignedDescriptionFilesForPackage(FContext->IsWebCDAvailable)) {
        try {
            Platform::ReplaceFileAtomically(master->BootPath() + "DataFiles/" + name, bytes, 0644);
        } catch (const std::exception& e) {
            // Several failures are joined with "; " into one log line.
            failed += (failed.empty() ? "" : "; ") + std::string(e.what());
        }
    }
    if (!failed.empty())
        WriteLogError(master->ProgramName(), "Scrittura non riuscita: " + failed, 0, static_cast<int>(FSyncOp));
}

void TAppManager::RunUtilities()
{
    // One name per line, relative to the utility folder: blank lines and names that are not
    // regular files are skipped, and a missing list runs nothing.
    std::ifstream in(GetUtilityInfoFile(*FContext));
    if (!in)
        return;
    for (std::string line; std::getline(in, line);) {
        line = Trim(line);
        if (line.empty())
            continue;
        const std::string file = GetUtilityDir(*FContext) + line;
        std::error_code ec;
        if (!fs::is_regular_file(file, ec))
            continue;
        RunProcess(file, {}, true);
    }
}

// ---- Paths, proxy, connection ----

void TAppManager::SetInstallPath(const std::string& APath)
{
    if (TApp* master = MasterApp())
        master->SetAppPath(IncludeTrailingPathDelimiter(APath));
}

void TAppManager::SetBootPath(const std::string& APath)
{
    // Acts only for boot creation or an offline setup; an empty path gives the default boot path.
    if (!FContext->CommandLine.IsCreateBoot() && !FContext->IsSetupOffLine)
        return;
    const std::string path = IncludeTrailingPathDelimiter(Trim(APath).empty() ? GetBootPath(*FContext) : APath);
    for (auto& job : FLsApp)
        job->SetBootPath(path);
}

void TAppManager::ImpostaProxy(int ACodError, bool ACanCloseApp)
{
    // Without an interface there is no dialog and nothing changes.
    if (!FUi)
        return;
    // The dialog edits a copy; when it is declined nothing is logged.
    TConfigProxy settings = FConfigProxy;
    if (!FUi->ShowProxyDialog(*this, settings, ACodError))
        return;
    WriteLog(stlgSetProxy, "");
    // When allowed, the program ends after the notice even if showing the notice failed.
    if (ACanCloseApp) {
        try {
            ShowMessageBox(Tr("Manager", TextProxyChanged), CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONINFORMATION);
        } catch (const std::exception& e) {
            // The settings are saved; only the notice failed, and the program ends as announced.
            WriteLogError(FContext->MasterApp.ProgramName, std::string("[PROXY] - ") + e.what(), 0);
        }
        FUi->Terminate();
    }
}

void TAppManager::SaveProxy(const TConfigProxy& AConfigProxy)
{
    // Each job gets the new settings before they are saved.
    FConfigProxy = AConfigProxy;
    for (auto& job : FLsApp)
        job->ImpostaProxy(FConfigProxy);
    SaveConfigProxy(FConfigProxy);
}

bool TAppManager::CheckConnection(std::string& AInfoError, int& ACodError)
{
    // AInfoError starts empty; without a master the answer is false.
    AInfoError.clear();
    TApp* master = MasterApp();
    return master && master->CheckConnection(AInfoError, ACodError);
}

// ---- Options menu ----

void TAppManager::VerificaConnessine()
{
    // The check runs only after the user agrees.
    if (ShowMessageBox(Tr("Manager", TextAskCheckConnection), CaptionInformazione,
                       Platform::MB_YESNO | Platform::MB_ICONINFORMATION) != Platform::IDYES)
        return;
    std::string text;
    {
        TWaitCursor cursor;
        // part1 is empty when connected; Trim drops the separator when only one part has text, and
        // both empty gives the success message.
        const std::string part1 = IsInternetConnected() ? std::string() : Tr("Manager", TextNoInternet);
        std::string infoError;
        int code = 0;
        std::string part2;
        if (!CheckConnection(infoError, code))
            part2 = code == -10 ? infoError : "[" + std::to_string(code) + "] " + SvnErrorText(code);
        text = Trim(part1 + "\r\n\r\n" + part2);
    }
    if (!text.empty())
        ShowMessageBox(text, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
    else
        ShowMessageBox(Tr("Manager", TextConnectionOk), CaptionInformazione, Platform::MB_OK | Platform::MB_ICONINFORMATION);
}

namespace {

// The working copies kept for the next update of these applications are cache too.
void DiscardKeptWorkingCopies(const std::vector<std::unique_ptr<TApp>>& AJobs)
{
    for (const auto& job : AJobs) {
        try {
            // Each job's kept working copy sits in the temporary root under its install folder; a
            // failure is logged and the other jobs are still tried.
            TKeptWorkingCopy(GetOrvoTempRoot() + "WorkingCopies/", job->InstallDir()).Discard();
        } catch (const std::exception& e) {
            WriteLogError(job->AppName(), std::string("Copia di lavoro conservata non rimossa: ") + e.what(), 0);
        }
    }
}

} // namespace

void TAppManager::ClearCache()
{
    // Deleting is never the answer a key gives without a choice: No is the default.
    if (ShowMessageBox(Tr("Manager", TextAskClearCache), CaptionInformazione,
                       Platform::MB_YESNO | Platform::MB_ICONINFORMATION | Platform::MB_DEFBUTTON2) != Platform::IDYES)
        return;
    // The folder is taken before deletion, so the message can name it.
    const std::string folder = GetCacheSetupDir(*FContext);
    {
        TWaitCursor cursor;
        DeleteCacheSetupDir(*FContext);
        DiscardKeptWorkingCopies(FLsApp);
        WriteLog(stlgClearCache, "");
    }
    const std::string text = FormatText(Tr("Manager", TextCacheCleared), {folder});
    ShowMessageBox(text, CaptionInformazione, Platform::MB_OK | Platform::MB_ICONINFORMATION);
    // The program ends after the cache is cleared, when an interface exists.
    if (FUi)
        FUi->Terminate();
}

void TAppManager::VisualizzaFileLog()
{
    TApp* master = MasterApp();
    // Asks again until the export succeeds or the user cancels or picks nothing.
    for (;;) {
        std::string chosen;
        {
            TWaitCursor cursor;
            if (!Platform::CurrentFrontEnd().BrowseFolder(Tr("Manager", TextChooseLogFolder), chosen))
                return;
        }
        if (Trim(chosen).empty())
            return;
        std::error_code ec;
        // When the path cannot be made canonical, the trimmed choice is used as it is.
        fs::path longForm = fs::weakly_canonical(fs::path(Trim(chosen)), ec);
        const std::string folder = IncludeTrailingPathDelimiter(ec ? Trim(chosen) : longForm.string());
        // The logs go to "SetupLog <folder name>/" inside the chosen folder.
        const std::string target = folder + "SetupLog " + (master ? master->OnlyDirName() : std::string()) + "/";
        if (CopyFolderTree(GetLogDir(), target, nullptr, nullptr, nullptr, nullptr)) {
            // Said in words too: a desktop without a file manager shows nothing.
            ShowMessageBox(FormatText(Tr("Manager", "I file di log sono stati esportati nella cartella \"%s\"."), {target}),
                           CaptionInformazione, Platform::MB_OK | Platform::MB_ICONINFORMATION);
            ShellOpen(folder);
            return;
        }
        const std::string text =
            FormatText(Tr("Manager", "Impossibile esportare in \"%s\". Selezionare un'altra cartella."), {folder});
        ShowMessageBox(text, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
    }
}

// ---- Notifications and ticks ----

void TAppManager::Notify(TSetupNotifyEvent AEvent)
{
    // Only installs and updates with a master job notify.
    if (!IsRunInstallOrUpdate())
        return;
    TApp* master = MasterApp();
    if (!master)
        return;
    try {
        SendSetupNotify(*FContext, master->AppInfo().DatiApp, AEvent,
                        FCurrentApp ? FCurrentApp->MsgException() : std::string());
    } catch (const std::exception& e) {
        // The maker's notification is a courtesy: the setup goes on without it.
        WriteLogError(master->ProgramName(), std::string("[SETUP_NOTIFY] - ") + e.what(), 0);
    } catch (...) {
        WriteLogError(master->ProgramName(), "[SETUP_NOTIFY] - Unknown exception", 0);
    }
}

// Steady-clock milliseconds cut to 32 bits, so the value wraps every 2^32 ms, about 49.7 days.
std::uint32_t TAppManager::TickNow() const
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// ---- Texts and predicates ----

std::string TAppManager::StepInstall() const
{
    // A step text such as "Step 2 di 3" needs more than one job and a current job; the position
    // counts from 1.
    if (FLsApp.size() <= 1 || !FCurrentApp)
        return {};
    std::size_t position = 0;
    for (std::size_t i = 0; i < FLsApp.size(); ++i)
        if (FLsApp[i].get() == FCurrentApp)
            position = i + 1;
    return FormatText(Tr("Manager", "Step %s di %s"), {std::to_string(position), std::to_string(FLsApp.size())});
}

std::string TAppManager::StepName() const
{
    const std::string step = StepInstall();
    if (!FCurrentApp || step.empty())
        return {};
    return step + " - " + FCurrentApp->AppName();
}

bool TAppManager::IsRunInstallOrUpdate() const
{
    return FSyncOp == TSyncOp::sncopInstall || FSyncOp == TSyncOp::sncopUpdate;
}

// Each delegate answers a neutral value when there is no current job.
TAppState TAppManager::State() const { return FCurrentApp ? FCurrentApp->State() : TAppState::asNone; }
std::int32_t TAppManager::ProgressPerc() const { return FCurrentApp ? FCurrentApp->ProgressPerc() : 0; }
std::int64_t TAppManager::BytesValue() const { return FCurrentApp ? FCurrentApp->BytesValue() : 0; }
std::string TAppManager::BytesDisplay() const { return FCurrentApp ? FCurrentApp->BytesDisplay() : std::string(); }
std::string TAppManager::StateInfo() const
{
    // The job keeps the Italian text (its state file holds it); the window shows it translated.
    return FCurrentApp ? Tr("State", FCurrentApp->StateInfo().c_str()) : std::string();
}
std::string TAppManager::StateDetail() const { return FCurrentApp ? FCurrentApp->StateDetail() : std::string(); }
std::string TAppManager::InfoError() const { return FCurrentApp ? FCurrentApp->InfoError() : std::string(); }
std::string TAppManager::MsgException() const { return FCurrentApp ? FCurrentApp->MsgException() : std::string(); }
std::int64_t TAppManager::DimensioneDwn() const { return FCurrentApp ? FCurrentApp->DimensioneDwn() : 0; }
std::int64_t TAppManager::TimeDwnBytesSec() const { return FCurrentApp ? FCurrentApp->TimeDwnBytesSec() : 0; }
std::string TAppManager::TempoRimanenteDwn() const
{
    return FCurrentApp ? FCurrentApp->TempoRimanenteDwn() : std::string();
}
std::string TAppManager::VelocitaDwn() const { return FCurrentApp ? FCurrentApp->VelocitaDwn() : std::string(); }

bool TAppManager::InInstalling() const { return FCurrentApp && FCurrentApp->InInstalling(); }
bool TAppManager::InUpdating() const { return FCurrentApp && FCurrentApp->InUpdating(); }
bool TAppManager::InBootCreating() const { return FCurrentApp && FCurrentApp->InBootCreating(); }
bool TAppManager::InDownloading() const { return FCurrentApp && FCurrentApp->InDownloading(); }
bool TAppManager::IsSuspended() const { return FCurrentApp && FCurrentApp->IsSuspended(); }
bool TAppManager::IsUnistalled() const { return FCurrentApp && FCurrentApp->IsUnistalled(); }
bool TAppManager::InRunning() const { return FCurrentApp && FCurrentApp->InRunning(); }
// An error means the current job has a non-empty technical text.
bool TAppManager::InError() const { return FCurrentApp && !FCurrentApp->MsgException().empty(); }

// Over an empty list EveryJob answers true and AnyJob false.
bool TAppManager::EveryJob(bool (TApp::*APredicate)() const) const
{
    for (const auto& job : FLsApp)
        if (!((*job).*APredicate)())
            return false;
    return true;
}

bool TAppManager::AnyJob(bool (TApp::*APredicate)() const) const
{
    for (const auto& job : FLsApp)
        if (((*job).*APredicate)())
            return true;
    return false;
}

bool TAppManager::IsUpdated() const { return EveryJob(&TApp::IsUpdated); }
bool TAppManager::IsBootCreated() const { return EveryJob(&TApp::IsBootCreated); }
bool TAppManager::IsStateDefault() const { return EveryJob(&TApp::IsStateDefault); }
bool TAppManager::IsOneAppStateDefault() const { return AnyJob(&TApp::IsStateDefault); }
bool TAppManager::IsStateSuspended() const { return AnyJob(&TApp::IsSuspended); }

} // namespace OrvoStore
