/*
 * Runs one install, update, uninstall or boot-creation job of an application. TApp wires a sync
 * engine's callbacks back into itself and starts a worker holder that loops BeginOperation,
 * RunEngineOperation and EndOperation. After each pass it decides whether to resume, ask for a
 * retry or end. Texts, percentage and state are set from the worker and reach the main thread
 * through Notify. Progress is kept as XML in a state file plus a run marker, so a paused or
 * interrupted job can resume on a later start. EngineCancel is both the engine's per-step hook
 * that saves that state and the place where failures are analysed.
 */
#include "Apps/App.h"

#include "Apps/AppChecks.h"
#include "Apps/AppStates.h"
#include "Session/SetupLog.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/SyncEngine.h"
#include "Syncronize/VersionVerifier.h"
#include "Transfer/PlainHttpServers.h"
#include "Utils/CancelHelpers.h"
#include "Utils/FileTree.h"
#include "Utils/MessageBox.h"
#include "Utils/SafeFileName.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"
#include "Utils/XmlText.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// The wait before a lost connection is tried again, in slices a user's stop or pause can end.
constexpr auto ResumeDelaySlice = std::chrono::milliseconds(50);
// Ten slices of 50 ms give at most half a second of waiting before a resumed attempt.
constexpr int ResumeDelaySlices = 10;

bool PathExists(const std::string& APath)
{
    std::error_code ec;
    // Uses symlink_status with an error code. A dangling link still counts as existing, and a
    // failed query answers false instead of throwing.
    return fs::exists(fs::symlink_status(APath, ec));
}

std::string WithSlash(const std::string& AFolder)
{
    // For example, "/opt/app" becomes "/opt/app/", while an empty folder stays empty rather than
    // turning into "/".
    return (!AFolder.empty() && AFolder.back() != '/') ? AFolder + "/" : AFolder;
}

} // namespace

std::string RunMarkerFile(const TJobContext& AContext) { return GetCacheSetupDir(AContext) + RunMarkerFileName; }

// Not auto-released: the object lives as long as its owner keeps it, and the job starts in the
// operation's not-done state.
TApp::TApp(IAppJobManager* AManager, const TConfigProxy& AConfigProxy, const TAppInfo& AAppInfo, TSyncOp ASyncOp,
           std::shared_ptr<IMainThread> AMainThread, std::shared_ptr<const TJobContext> AContext)
    : TAcInterfacedObject(false),
      FManager(AManager),
      FContext(RequiredContext(std::move(AContext))),
      FAppInfo(AAppInfo),
      FConfigProxy(AConfigProxy),
      FSyncOp(ASyncOp),
      FState(StatesOf(ASyncOp).NotDone),
      FMainThread(AMainThread ? std::move(AMainThread) : CurrentMainThread())
{
    FSyncEngine = std::make_unique<TSyncEngine>(FAppInfo, FConfigProxy, FContext);
    TSyncEngine& e = *FSyncEngine;
    // Every engine callback captures this, so the engine must not outlive the object; the
    // destructor resets it last.
    e.OnCancel = [this](bool& c, TOpCancel& o, const std::exception* x) { EngineCancel(c, o, x); };
    e.OnBytes = [this](std::int64_t b) { EngineBytes(b); };
    e.OnProgress = [this](const TProgressInfo& i) { EngineProgress(i); };
    e.OnSetProgressPerc = [this](std::int64_t v) { EngineSetProgressPerc(v); };
    // The phase events differ only in the two flags passed to EnginePhase: the first marks the
    // Subversion sync, the second the start of a complete install.
    e.OnBeforeSvnSync = [this](std::int64_t m, const std::string& i) { EnginePhase(m, i, true, false); };
    e.OnInitCompleteInstall = [this](std::int64_t m, const std::string& i) { EnginePhase(m, i, false, true); };
    const TACstBeforeEvent phase = [this](std::int64_t m, const std::string& i) { EnginePhase(m, i, false, false); };
    e.OnInitInstallFile = phase;
    e.OnInitUninstall = phase;
    e.OnInitUninstallFile = phase;
    e.OnInitProgressBar = phase;
    // The starting sync state is the baseline that EngineCancel compares with the last saved step.
    FSyncStateSeen = static_cast<std::uint8_t>(e.SyncState());
    // A half-second main-thread timer drives OnSpeedTimer; BeginOperation enables it and
    // EndOperation disables it.
    FSpeedTimer = std::make_unique<TMainThreadTimer>(std::chrono::milliseconds(500), [this] { OnSpeedTimer(); },
                                                     FMainThread);
}

TApp::~TApp()
{
    // The worker is stopped first, while the timer and engine its job uses still exist; only then
    // do they go.
    FreeHolder();
    FSpeedTimer.reset();
    FSyncEngine.reset();
}

void TApp::FreeHolder()
{
    if (!FThread)
        return;
    // The holder stays reachable until the worker has ended: its notifications keep going to
    // the main thread while this thread waits (and serves them).
    try {
        // Only a living worker is stopped. An error while stopping is logged, and the holder is
        // dropped regardless.
        if (FThread->ThreadAlive())
            FThread->Stop();
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[STOP] - ") + e.what(), 0);
    }
    FThread.reset();
}

// ---- Texts and notification ----

void TApp::SetText(std::string& AField, const std::string& AValue, bool ANotify)
{
    {
        // The lock covers only the assignment, so Notify, which may block on the main thread, runs
        // unlocked.
        std::lock_guard lock(FTextLock);
        AField = AValue;
    }
    if (ANotify)
        Notify();
}

std::string TApp::GetText(const std::string& AField) const
{
    // Answers a copy taken under the lock, since the worker writes these texts while the main
    // thread reads them.
    std::lock_guard lock(FTextLock);
    return AField;
}

std::string TApp::StateInfo() const { return GetText(FStateInfo); }
void TApp::SetStateInfo(const std::string& AValue) { SetText(FStateInfo, AValue); }
std::string TApp::InfoError() const { return GetText(FInfoError); }
void TApp::SetInfoError(const std::string& AValue) { SetText(FInfoError, AValue); }
std::string TApp::MsgException() const { return GetText(FMsgException); }
void TApp::SetMsgException(const std::string& AValue) { SetText(FMsgException, AValue); }

void TApp::SetState(TAppState AValue)
{
    FState = AValue;
    Notify();
}

void TApp::SetProgressPerc(std::int32_t AValue)
{
    // Byte events come many times a second: only a changed percentage is worth a call to the
    // main thread.
    if (FProgressPerc.exchange(AValue) != AValue)
        Notify();
}

void TApp::SetOnUpdate(TACstUpdateEvent AValue) { FOnUpdate = std::move(AValue); }

void TApp::SetOnFinished(TACstUpdateEvent AValue) { FOnFinished = std::move(AValue); }

void TApp::Notify()
{
    // With no update handler nothing is sent at all, not even through the worker.
    if (!FOnUpdate)
        return;
    try {
        // While a worker holder exists, the handler is routed through its DoSynchronize; without
        // one, it is called directly on the calling thread.
        if (FThread)
            FThread->DoSynchronize();
        else
            FOnUpdate();
    } catch (...) {
        // The update event only shows the job; a failure there must not stop the job.
    }
}

void TApp::RunOnMainThread(const std::function<void()>& AFn) { FMainThread->Synchronize(AFn); }

void TApp::SetAppPath(const std::string& AValue)
{
    // The local copy and the engine's copy are both updated, so the two sides keep the same path.
    FAppInfo.AppPath = AValue;
    FSyncEngine->SetAppPath(AValue);
}

void TApp::SetBootPath(const std::string& AValue)
{
    FAppInfo.BootPath = AValue;
    FSyncEngine->SetBootPath(AValue);
}

// ---- Predicates and properties ----

bool TApp::IsStateDefault() const { return IsDefaultState(State()); }
bool TApp::IsSuspended() const { return IsSuspendedState(State()); }

bool TApp::InDownloading() const
{
    // True while the engine has not yet reached the download state, syncs through Subversion, and
    // the setup is not offline.
    return SyncState() < TSyncState::syncDownload && EngineDownLoadSvn() && !FContext->IsSetupOffLine;
}

bool TApp::InRunning() const { return FThread && FThread->ThreadAlive(); }

std::uint32_t TApp::DurataDwn() const { return FSyncEngine->DurataDwn(); }

bool TApp::EngineDownLoadSvn() const { return FSyncEngine->DownLoadSvn(); }
bool TApp::EnginePercByBytes() const { return FSyncEngine->PercByBytes(); }
std::int64_t TApp::EngineFileSizeByName(const std::string& APath) const { return FSyncEngine->FileSizeByName(APath); }

std::uint32_t TApp::TickNow() const
{
    // Milliseconds of the steady clock cut to 32 bits. The value wraps about every 49.7 days, so
    // only differences between ticks mean anything.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// Kept as one byte so EngineCancel can compare it with FSyncStateSaved, where 0xFF means that no
// step has been saved yet.
void TApp::NoteEngineState() { FSyncStateSeen = static_cast<std::uint8_t>(FSyncEngine->SyncState()); }

std::string TApp::NameVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const
{
    return FAppInfo.AppNameVers(AFull, AWithVersRilascio, AWithVersSviluppo);
}

std::string TApp::ProductVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const
{
    return FAppInfo.ProductVers(AFull, AWithVersRilascio, AWithVersSviluppo, false);
}

// ---- Files ----

std::string TApp::StateFile() const
{
    // Once installed, the state file sits in the install folder; before that, it sits in the
    // application's folder under the cache setup folder.
    const std::string folder =
        SyncState() == TSyncState::syncInstalled ? FAppInfo.InstallDir() : FAppInfo.SetupDir(GetCacheSetupDir(*FContext));
    return folder + StateFileName;
}

std::string TApp::DwnInfoFile() const
{
    return GetLogDir() + CheckedFileName(FAppInfo.DatiApp.ProgramName + "_DwnInfo.aclog", "AppProgramName");
}

std::string TApp::SvnConfigDir() const
{
    // The folder the job's Subversion engines read: the library folder's ".config".
    return FAppInfo.DllDirSvn.empty() ? GetSvnConfigDir(*FContext) : WithSlash(FAppInfo.DllDirSvn) + ".config/";
}

std::string TApp::ServersFile() const { return SvnConfigDir() + "servers"; }

// Uninstall and offline runs write no state file, archive nothing and keep no run marker.
bool TApp::UsesJobFiles() const { return FSyncOp != TSyncOp::sncopUninstall && !FContext->IsSetupOffLine; }

void TApp::ArchiveStateFile()
{
    if (!UsesJobFiles())
        return;
    const std::string stateFile = StateFile();
    if (!PathExists(stateFile))
        return;
    std::error_code ec;
    // The state file is copied over the download-info log and then removed, so a later start finds
    // nothing to resume. Errors are swallowed through the error code.
    fs::copy_file(stateFile, DwnInfoFile(), fs::copy_options::overwrite_existing, ec);
    fs::remove(stateFile, ec);
}

void TApp::WriteRunMarker()
{
    try {
        // The marker holds the application info. A failure is logged and the job goes on without
        // it.
        ForceFolder(GetCacheSetupDir(*FContext));
        FAppInfo.SaveToFile(RunMarkerFile(*FContext));
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[RUN_MARKER] - ") + e.what(), 3);
    }
}

void TApp::DeleteRunMarker()
{
    if (!UsesJobFiles())
        return;
    std::error_code ec;
    fs::remove(RunMarkerFile(*FContext), ec);
}

// ---- Operations ----

void TApp::Run()
{
    std::string info = NameVers(true, true, true) + " [InstallDir: " + InstallDir() + "]";
    if (!Trim(FAppInfo.OldPath).empty())
        info += " [OldPath: " + FAppInfo.OldPath + "]";
    WriteLog(stlgAppRun, info);
    // Only job operations start a worker; any other operation just logs the run.
    if (!IsJobOperation(FSyncOp))
        return;
    // The holder is reused by a later Run; FreeHolder drops it on Stop and Suspend.
    if (!FThread)
        FThread = std::make_unique<TAuxThread>(FMainThread);
    // Cleared so that an earlier stop or pause does not end the new run's loop at once.
    FUserInterrupt = false;
    // The worker's notifications, and its last one once the operation has ended.
    FThread->Run([this] { ExecuteOperation(); },
                 [this] {
                     // The final notification comes once the worker is no longer alive, so ended
                     // tells it apart from progress notifications, and FOnFinished runs only after
                     // the job has ended.
                     const bool ended = FThread && !FThread->ThreadAlive();
                     if (FOnUpdate)
                         FOnUpdate();
                     if (ended && FOnFinished)
                         FOnFinished();
                 });
}

void TApp::Stop()
{
    // The flags are set before the worker is stopped, so the engine's next cancel query sees a
    // stop. Without a worker, the job is closed here directly.
    FCancel = true;
    FOpCancel = TOpCancel::opcStop;
    FUserInterrupt = true;
    if (FThread)
        FreeHolder();
    else
        EndOperation();
}

void TApp::Suspend()
{
    FCancel = true;
    FOpCancel = TOpCancel::opcPause;
    FUserInterrupt = true;
    if (FThread)
        FreeHolder();
    else
        EndOperation();
    // Logged after the worker has ended, so the percentage is the one the job stopped at.
    WriteLog(stlgSuspended, NameVers(true, true, true) + " [" + std::to_string(ProgressPerc()) + "%]");
}

void TApp::ExecuteOperation()
{
    // The setup log and everything else on this worker take the run's values from the job.
    const TJobContextScope scope(FContext);
    try {
        for (;;) {
            BeginOperation();
            // The transfer advance before the pass, compared afterwards to tell a lost connection
            // that still moved bytes from one that moved none.
            const std::int64_t advanceBefore = FSyncEngine->TransferAdvance();
            try {
                RunEngineOperation();
            } catch (const std::exception& e) {
                // Any exception becomes a cancel through the engine's own OnCancel, so it is
                // analysed like a failure the engine reported.
                CancelWithError(e, FSyncEngine->OnCancel);
            } catch (...) {
                const std::runtime_error unknown("Unknown exception");
                CancelWithError(unknown, FSyncEngine->OnCancel);
            }
            NoteEngineState();
            EndOperation();
            // A stop or pause the user asked for is never undone by a retry.
            if (FSyncOp == TSyncOp::sncopUninstall || FUserInterrupt)
                break;
            // A connection lost after the transfer moved forward is continued at once; only
            // attempts that moved nothing climb the ladder.
            if (FConnectionLost && FSyncEngine->TransferAdvance() > advanceBefore) {
                if (!ResumeAfterLostConnection())
                    break;
                continue;
            }
            // AskRetry climbs the retry ladder. False ends the loop and leaves the job in the
            // state EndOperation set.
            if (!AskRetry())
                break;
        }
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.ProgramName, e.what(), -1);
    } catch (...) {
        WriteLogError(FAppInfo.DatiApp.ProgramName, "Unknown exception", -1);
    }
}

bool TApp::ResumeAfterLostConnection()
{
    // The ladder counts attempts without progress: this one moved bytes forward.
    FRetryLadder = TRetryLadderState{};
    LogRetry("rtResume:" + std::to_string(FCodError.load()) + " " + LadderNameVers());
    // A moment for the line to settle; a stop or pause of the user ends the wait.
    for (int slice = 0; slice < ResumeDelaySlices && !FUserInterrupt; ++slice)
        std::this_thread::sleep_for(ResumeDelaySlice);
    // Answers false when the user stopped or paused during the wait, so the loop ends without a
    // new pass.
    return !FUserInterrupt;
}

void TApp::BeginOperation()
{
    // LoadState runs first and may restore a suspended job's counters and state; the steps below
    // then switch that state to running.
    LoadState();
    SetInfoError("");
    SetMsgException("");
    FCodError = 0;
    FIsSvnError = false;
    FKeepCache = false;
    FConnectionLost = false;
    // 0xFF means no sync step has been saved, so the first nonzero step EngineCancel sees gets
    // written.
    FSyncStateSaved = 0xFF;
    SetState(StatesOf(FSyncOp).Running);
    SetStateInfo(FSyncOp == TSyncOp::sncopCreateBoot ? TextPreparingOffline : TextPreparing);
    FSpeedTimer->SetEnabled(true);
    if (UsesJobFiles())
        WriteRunMarker();
}

void TApp::RunEngineOperation()
{
    TSyncEngine& e = *FSyncEngine;
    switch (FSyncOp) {
    case TSyncOp::sncopInstall:
        // An offline setup or an available boot medium installs from the boot data instead of the
        // repository.
        if (FContext->IsSetupOffLine || FContext->IsWebCDAvailable)
            e.InstallBoot();
        else
            e.Install();
        break;
    case TSyncOp::sncopUpdate:
        e.Update();
        break;
    case TSyncOp::sncopUninstall:
        e.Uninstall(false);
        break;
    case TSyncOp::sncopCreateBoot:
        e.CreateBoot();
        break;
    // Other operations leave the engine untouched.
    default:
        break;
    }
}

void TApp::EndOperation()
{
    FSpeedTimer->SetEnabled(false);
    const TOperationStates states = StatesOf(FSyncOp);
    // There are three outcomes. Not cancelled is done, a pause is suspended, and any other cancel,
    // whether a stop or a failure, is not done.
    if (!FCancel) {
        SetState(states.Done);
        SetStateInfo(TextCompleted);
    } else if (FOpCancel == TOpCancel::opcPause) {
        SetState(states.Suspended);
        SetStateInfo(TextSuspended);
    } else {
        SetState(states.NotDone);
    }
    NoteEngineState();
    // A full disk or refused credentials keep what a suspension keeps (state file, run marker,
    // cache), so that the next start resumes; the job itself ends not done.
    const bool keep = FOpCancel == TOpCancel::opcPause || (FCancel && FKeepCache);
    if (!keep) {
        // Without keep, the state file is archived and the run marker removed before SaveState
        // runs.
        ArchiveStateFile();
        DeleteRunMarker();
    }
    SaveState();
    // Only a stop that keeps nothing resets the whole job. A kept job instead empties the engine
    // and clears its cancel flags.
    if (FOpCancel == TOpCancel::opcStop && !keep) {
        FullReset();
    } else if (keep) {
        try {
            FSyncEngine->Empty();
        } catch (const std::exception& e) {
            // What is kept stays usable; the engine's leftovers go with a later run.
            WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[EMPTY] - ") + e.what(), 0,
                          static_cast<int>(FSyncOp));
        }
        NoteEngineState();
        // Cleared so the next Run is not seen as cancelled from its first step.
        FCancel = false;
        FOpCancel = TOpCancel::opcNone;
    }
    ZeroSpeedStatistics();
    ZeroProgressTimeStatistics();
}

void TApp::FullReset()
{
    // Counters, texts and cancel flags go back to zero before the engine cancels its work. Then
    // the state file is archived and the marker removed.
    FMaxStep = 0;
    FnStep = 0;
    SetProgressPerc(0);
    SetBytesValue(0);
    FDwnFilesSize = 0;
    FOldBytesValue = 0;
    FDwnBytes = 0;
    SetStateInfo("");
    FCancel = false;
    FOpCancel = TOpCancel::opcNone;
    FSyncSuspended = false;
    try {
        FSyncEngine->Cancel();
    } catch (const std::exception& e) {
        // The job is reset all the same; a cache that could not go is removed by a later run.
        WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[CANCEL] - ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
    NoteEngineState();
    ArchiveStateFile();
    DeleteRunMarker();
}

// ---- Persisted state ----

void TApp::SaveState()
{
    // An uninstall keeps no resumable state.
    if (FSyncOp == TSyncOp::sncopUninstall)
        return;
    try {
        NoteEngineState();
        std::string xml;
        XmlAddText(xml, "<App ");
        XmlAddAttribute(xml, "State", std::to_string(static_cast<int>(State())));
        XmlAddAttribute(xml, "StateInfo", StateInfo());
        XmlAddAttribute(xml, "MaxStep", std::to_string(FMaxStep.load()));
        XmlAddAttribute(xml, "nStep", std::to_string(FnStep.load()));
        XmlAddAttribute(xml, "ProgressPerc", std::to_string(ProgressPerc()));
        XmlAddAttribute(xml, "DwnFilesSize", std::to_string(FDwnFilesSize.load()));
        XmlAddAttribute(xml, "DwnBytes", std::to_string(FDwnBytes.load()));
        XmlAddText(xml, "/>");
        // The engine appends its own state after the App element.
        FSyncEngine->SaveStateXml(xml);
        // The resumable state file is written only when the engine allows it, while the
        // download-info log always gets a copy.
        if (FSyncEngine->CanSaveState())
            XmlSaveToFile(StateFile(), xml);
        XmlSaveToFile(DwnInfoFile(), xml);
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[SAVE_STATE] - ") + e.what(), 2);
    }
}

bool TApp::LoadState()
{
    // There is nothing to resume for an uninstall or an offline run.
    if (FSyncOp == TSyncOp::sncopUninstall || FContext->IsSetupOffLine)
        return false;
    NoteEngineState();
    const std::string stateFile = StateFile();
    // A missing state file, or one without its setup folder, cannot be resumed, so the job is
    // reset instead.
    if (!PathExists(stateFile) || !PathExists(FAppInfo.SetupDir(GetCacheSetupDir(*FContext)))) {
        FullReset();
        return false;
    }
    bool result = false;
    try {
        std::string text;
        XmlLoadFromFile(stateFile, text);
        TXmlElement element;
        if (XmlFindElement("App", text, 1, static_cast<int>(text.size()), element)) {
            // Attributes are read only within the App element's attribute span, AttrStart to
            // AttrEnd.
            const int a = element.AttrStart;
            const int b = element.AttrEnd;
            // Counters from outside are never negative, nor a percentage above 100.
            FMaxStep = std::max<std::int64_t>(0, XmlReadInt64("MaxStep", text, 0, a, b));
            FnStep = std::max<std::int64_t>(0, XmlReadInt64("nStep", text, 0, a, b));
            FDwnFilesSize = std::max<std::int64_t>(0, XmlReadInt64("DwnFilesSize", text, 0, a, b));
            FDwnBytes = std::max<std::int64_t>(0, XmlReadInt64("DwnBytes", text, 0, a, b));
            const std::int32_t perc = XmlReadInteger("ProgressPerc", text, 0, a, b);
            XmlReadInteger("State", text, 0, a, b); // checked: the state is the suspended one
            // For example, a stored 130 becomes 100 and -5 becomes 0.
            SetProgressPerc(std::clamp<std::int32_t>(perc, 0, 100));
            SetStateInfo(XmlReadString("StateInfo", text, "", a, b));
        }
        FSyncEngine->LoadStateXml(text);
        NoteEngineState();
        // A loaded state puts the job in the operation's suspended state. FSyncSuspended then
        // marks whether that is the installing, updating or boot-creating suspended state.
        SetState(StatesOf(FSyncOp).Suspended);
        SetStateInfo(TextSuspended);
        const TAppState s = State();
        FSyncSuspended = s == TAppState::asInstallingSuspended || s == TAppState::asUpdatingSuspended ||
                         s == TAppState::asBootCreatingSuspended;
        result = true;
    } catch (const std::exception& e) {
        // A state that cannot be read resets the job rather than resuming half of it.
        FullReset();
        WriteLogError(FAppInfo.DatiApp.ProgramName, std::string("[LOAD_STATE] - ") + e.what(), 1);
    }
    // Sent on success and on failure alike, so the shown state matches what was loaded or reset.
    Notify();
    return result;
}

// ---- Other operations ----

void TApp::SyncronizeInstallinfo()
{
    TAppInfo installed;
    try {
        // An install info that is missing, unreadable, or not of a newer release than this one is
        // ignored.
        if (!installed.LoadFromFile(FAppInfo.AppInstallInfoName(false)))
            return;
    } catch (const std::exception&) {
        return;
    }
    if (installed.DatiApp.Id_RilascioOrvoStore <= FAppInfo.DatiApp.Id_RilascioOrvoStore)
        return;
    // The library folder and master flag belong to this run, not to the installed record, so they
    // are carried over.
    installed.DllDirSvn = FAppInfo.DllDirSvn;
    installed.IsMaster = FAppInfo.IsMaster;
    FAppInfo = installed;
    FSyncEngine->SyncronizeAppInfo(FAppInfo);
}

void TApp::ImpostaProxy(const TConfigProxy& AConfigProxy)
{
    FConfigProxy = AConfigProxy;
    FSyncEngine->ImpostaProxy(AConfigProxy);
}

bool TApp::CheckConnection(std::string& AInfoError, int& ACodError)
{
    AInfoError.clear();
    if (!FSyncEngine)
        return false;
    return FSyncEngine->CheckConnection(AInfoError, ACodError);
}

bool TApp::CheckWinMinVersion()
{
    const std::string problem =
        WinMinVersionProblem(FAppInfo, WindowsVersionIndex(), ServicePackNumber(), Is64BitWindowsText() == "TRUE");
    if (problem.empty())
        return true;
    ShowMessageBox(problem, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
    return false;
}

bool TApp::CheckApplicationExecution()
{
    const std::string problem = ApplicationInUseProblem(FAppInfo);
    if (problem.empty())
        return true;
    ShowMessageBox(problem, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONWARNING);
    return false;
}

bool TApp::RegIsUpdated() const
{
    if (!TVersionVerifier().IsUpdated(FAppInfo.RegkeyName(), FAppInfo.RegProductVers()))
        return false;
    // Registry values outlive a deleted folder: the release counts as installed only while its
    // folder still holds the installation information of that release.
    TAppInfo installed;
    try {
        if (!installed.LoadFromFile(FAppInfo.AppInstallInfoName(false)))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // For example, if the registry says updated but the folder's info holds release 40201 while
    // this application is 40202, the answer is false.
    return installed.DatiApp.Id_RilascioOrvoStore == FAppInfo.DatiApp.Id_RilascioOrvoStore;
}

bool TApp::IsBootFileExists() const
{
    if (FSyncOp != TSyncOp::sncopCreateBoot)
        return false;
    return PathExists(FAppInfo.BootFileData(true, FContext->IsWebCDAvailable, GetCacheSetupDir(*FContext)));
}

// ---- The OnCancel handler and the retry ladder's host ----

void TApp::EngineCancel(bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE)
{
    NoteEngineState();
    if (!ACancel) {
        // The engine asks at every step: a step it reached is on disk before it goes on.
        if (FSyncStateSeen.load() != FSyncStateSaved && UsesJobFiles() && FSyncStateSeen.load() != 0) {
            SaveState();
            FSyncStateSaved = FSyncStateSeen.load();
        }
        // On a normal step the engine only learns whether the job is cancelled, with a stop turned
        // into a pause when the cache is kept.
        ACancel = FCancel;
        AOpCancel = EngineOpCancel(FOpCancel);
        return;
    }
    // Only timeouts and connection errors mark a lost connection, which ExecuteOperation may
    // resume at once.
    if (AOpCancel == TOpCancel::opcConnectionTimedOut || AOpCancel == TOpCancel::opcConnectionError)
        FConnectionLost = true;
    TFailureRecord record;
    record.InfoError = InfoError();
    record.MsgException = MsgException();
    record.CodError = FCodError;
    record.IsSvnError = FIsSvnError;
    // AnalyseFailure may rewrite the record, and it chooses the final cancel kind, whether to log
    // and whether to keep the cache.
    const TFailureOutcome outcome = AnalyseFailure(record, AOpCancel, AE, SyncStateName(SyncState()), FConfigProxy.ExistProxy);
    FCodError = record.CodError;
    FIsSvnError = record.IsSvnError;
    SetInfoError(record.InfoError);
    SetMsgException(record.MsgException);
    if (outcome.Log)
        WriteLogError(FAppInfo.DatiApp.ProgramName, record.MsgException, record.CodError);
    if (outcome.KeepCache)
        FKeepCache = true;
    FOpCancel = outcome.OpCancel;
    AOpCancel = EngineOpCancel(FOpCancel);
    // From here on, every later query of the engine answers cancelled.
    FCancel = true;
}

// For example, with FKeepCache set, opcStop becomes opcPause; opcError, or any kind without
// FKeepCache, is answered unchanged.
TOpCancel TApp::EngineOpCancel(TOpCancel AOpCancel) const
{
    // The engine keeps its cache working copy on a pause only: a job stopped by a full disk or
    // refused credentials keeps it too, for the next run.
    return FKeepCache && AOpCancel == TOpCancel::opcStop ? TOpCancel::opcPause : AOpCancel;
}

bool TApp::AskRetry() { return AskRetryLadder(FRetryLadder, FCodError, FIsSvnError, *this); }

bool TApp::AskProxy(int ACodError)
{
    // Without a manager there is nobody to ask. Otherwise the proxy dialog runs on the main thread
    // through a blocking call.
    if (!FManager)
        return false;
    RunOnMainThread([this, ACodError] { FManager->ImpostaProxy(ACodError, false); });
    return true;
}

bool TApp::PlainHttpAnsweredOnItsPort() const { return OrvoStore::PlainHttpAnsweredOnItsPort(SvnURL()); }

void TApp::SetSvnURL(const std::string& AUrl)
{
    FAppInfo.DatiApp.SvnURL = AUrl;
    FSyncEngine->SetSvnURL(AUrl);
}

void TApp::ShowError(const std::string& AText)
{
    // The text is captured by value, since the box runs on the main thread.
    RunOnMainThread([AText] { ShowMessageBox(AText, CaptionAttenzione, Platform::MB_OK | Platform::MB_ICONERROR); });
}

void TApp::LogRetry(const std::string& AInfo) { WriteLog(stlgRetryRun, AInfo); }

void TApp::ReportError(const std::exception& AE)
{
    // An exception raised outside the engine takes the same path as an engine failure, as an error
    // cancel.
    bool cancel = true;
    TOpCancel op = TOpCancel::opcError;
    EngineCancel(cancel, op, &AE);
}

} // namespace OrvoStore
