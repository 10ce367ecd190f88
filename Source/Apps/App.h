#pragma once
// The job of one application of a setup (the master or one of its dependencies): runs one
// operation at a time (install, update, uninstall, offline package) on its own worker thread
// through the application's sync engine, turns the engine's events into a state, texts for the
// user, a percentage, a speed and a remaining time, keeps that state in "~State.Info" so that a
// suspended or killed job is resumed at the next start, and recovers from some Subversion
// failures by adjusting the Subversion client configuration and running again.
//
// Threading contract:
// - The job, its engine and its worker read the start-up values only from the job's context
//   (TJobContext), handed to it when it is made; the worker names it as its thread's context.
// - Main thread: construction and destruction, Run, Stop, Suspend, every getter and predicate,
//   ImpostaProxy, CheckConnection, the pre-run checks, LoadState when the manager resumes a
//   setup, the speed timer (OnSpeedTimer) and every run of the update event.
// - Worker thread: the operation procedure with its LoadState and SaveState, every engine event
//   handler (the Engine* methods) and the retry ladder. Its changes reach the update event as
//   synchronised calls: the worker waits while the main thread runs the event.
// - Stop, Suspend and destruction wait for a running operation; they must not be called from
//   inside this job's own update event (the worker waits for that call to return), so an update
//   handler that wants to stop the job queues the call on the main thread.
// - Shared without a lock: the stop request (FCancel, FOpCancel) and the 64-bit progress values
//   the speed timer reads while the worker changes them; all are atomics. The texts are guarded
//   by a lock, so a timer-driven update may read them at any time.
#include "Apps/AcInterfacedObject.h"
#include "Apps/AppFailure.h"
#include "Apps/AuxThread.h"
#include "Session/MainThread.h"
#include "Apps/MainThreadTimer.h"
#include "Apps/RetryLadder.h"
#include "Base/UiText.h"
#include "Descriptor/AppInfo.h"
#include "Session/JobContext.h"
#include "Utils/ConfigProxy.h"
#include "Utils/Enums.h"
#include "Utils/ProgressInfo.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace OrvoStore {

class TSyncEngine;

// What a job asks of the manager that created it. Main thread.
class IAppJobManager {
public:
    virtual ~IAppJobManager() = default;
    // Shows the proxy dialog for a failure with this code.
    virtual void ImpostaProxy(int ACodError, bool ACanCloseApp) = 0;
};

// State texts of the job. The job keeps (and its state file holds) the Italian text; the
// manager's StateInfo answers it translated (context "State", like the engine's phase texts).
inline constexpr const char* TextPreparing = TrNoop("State", "Preparazione setup in corso attendere...");
inline constexpr const char* TextPreparingOffline = TrNoop("State", "Preparazione setup offline in corso attendere...");
inline constexpr const char* TextCompleted = TrNoop("State", "Operazione completata.");
inline constexpr const char* TextSuspended = TrNoop("State", "Operazione sospesa.");
// Shown in the progress detail while the server sends nothing (the transfer ends as a lost
// connection after a minute of that).
inline constexpr const char* TextWaitingForServer = TrNoop("Job", "In attesa di risposta dal server...");
inline constexpr std::int32_t SilentSamplesShown = 10; // 5 s of 500 ms speed samples

// Names of the job's files.
inline constexpr const char* StateFileName = "~State.Info";
inline constexpr const char* RunMarkerFileName = "~D7DA4B78-8ABD-43A6-BC49-FD768214C8F0";
// Cache folder of this setup + the run marker's name.
std::string RunMarkerFile(const TJobContext& AContext);

class TApp : public TAcInterfacedObject, private IRetryLadderHost {
public:
    // AManager may be null (no proxy dialog then). AMainThread null: the dispatcher in use.
    // AContext: the run's start-up values (the manager's; never null).
    TApp(IAppJobManager* AManager, const TConfigProxy& AConfigProxy, const TAppInfo& AAppInfo, TSyncOp ASyncOp,
         std::shared_ptr<IMainThread> AMainThread, std::shared_ptr<const TJobContext> AContext);
    // Waits for a running operation to end (without asking it to stop).
    ~TApp() override;

    // ---- Operations (main thread) ----
    void Run();
    void Stop();
    void Suspend();
    void SyncronizeInstallinfo();
    // Resumes a persisted state; false (after a full reset) when there is none usable.
    bool LoadState();
    void SaveState();
    void ImpostaProxy(const TConfigProxy& AConfigProxy);
    bool CheckConnection(std::string& AInfoError, int& ACodError);
    bool CheckWinMinVersion();
    bool CheckApplicationExecution();
    bool RegIsUpdated() const;
    bool IsBootFileExists() const;
    // Worker thread (after a run): one question to the retry ladder with the job's last failure;
    // true when a correction was applied and the operation is to run again.
    bool AskRetry();
    std::string NameVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const;
    std::string ProductVers(bool AFull, bool AWithVersRilascio, bool AWithVersSviluppo) const;

    // ---- State predicates ----
    bool InInstalling() const { return State() == TAppState::asInstalling; }
    bool InUpdating() const { return State() == TAppState::asUpdating; }
    bool InBootCreating() const { return State() == TAppState::asBootCreating; }
    bool IsUpdated() const { return State() == TAppState::asUpdated; }
    bool IsBootCreated() const { return State() == TAppState::asBootCreated; }
    bool IsUnistalled() const { return State() == TAppState::asUninstalled; }
    bool IsStateDefault() const;
    bool IsSuspended() const;
    // The engine transfers data (below syncDownload, DownLoadSvn set) and the setup is online.
    bool InDownloading() const;

    // ---- Properties ----
    TAppState State() const { return FState.load(); }
    void SetState(TAppState AValue);
    std::int32_t ProgressPerc() const { return FProgressPerc.load(); }
    void SetProgressPerc(std::int32_t AValue);
    std::string StateInfo() const;
    void SetStateInfo(const std::string& AValue);
    std::string InfoError() const;
    void SetInfoError(const std::string& AValue);
    std::string MsgException() const;
    void SetMsgException(const std::string& AValue);
    std::int64_t BytesValue() const { return FBytesValue.load(); }
    void SetBytesValue(std::int64_t AValue) { FBytesValue.store(AValue); }
    std::string AppPath() const { return FAppInfo.AppPath; }
    void SetAppPath(const std::string& AValue);
    std::string BootPath() const { return FAppInfo.BootPath; }
    void SetBootPath(const std::string& AValue);
    // Main thread: a change of the job's state or progress, to be shown.
    void SetOnUpdate(TACstUpdateEvent AValue);
    // Main thread: the job's worker has ended its operation; the job is in its final state.
    void SetOnFinished(TACstUpdateEvent AValue);

    const TAppInfo& AppInfo() const { return FAppInfo; }
    std::string ProgramName() const { return FAppInfo.DatiApp.ProgramName; }
    std::string VersioneStr() const { return FAppInfo.DatiApp.VersioneStr; }
    std::string LngExt() const { return FAppInfo.DatiApp.LngExt; }
    std::string LngStr() const { return FAppInfo.DatiApp.LngStr; }
    std::string IdProvider() const { return FAppInfo.DatiApp.IdProvider; }
    std::string UrlLicenza() const { return FAppInfo.DatiApp.UrlLicenza; }
    std::int32_t DirSizeMByte() const { return FAppInfo.DatiApp.DirSizeMByte; }
    bool ShutdownSO() const { return FAppInfo.DatiApp.ShutdownSO; }
    bool Is64bit() const { return FAppInfo.DatiApp.Is64bit; }
    std::int64_t IdRilascio() const { return FAppInfo.DatiApp.Id_RilascioOrvoStore; }
    std::string AppName() const { return FAppInfo.DatiApp.AppName(); }
    std::string ExeName() const { return FAppInfo.ShareAppExeName(); }
    std::string InstallDir() const { return FAppInfo.InstallDir(); }
    std::string InstallDirUpdater() const { return FAppInfo.InstallDirUpdater(); }
    std::string OnlyDirName() const { return FAppInfo.DatiApp.OnlyDirName(); }
    bool ExistsShortcut() const { return FAppInfo.ExistsShortcut(); }
    std::string TipoSistema() const { return TAppInfo::BitnessText(Is64bit()); }
    // The engine's state as last seen on the worker (or the engine's own when no worker runs).
    TSyncState SyncState() const { return static_cast<TSyncState>(FSyncStateSeen.load()); }
    TSyncOp SyncOp() const { return FSyncOp; }
    bool InRunning() const;
    std::int32_t CodError() const { return FCodError.load(); }
    bool IsSvnError() const { return FIsSvnError.load(); }
    TRetryType RetryLast() const { return FRetryLadder.Last; }
    bool Cancelled() const { return FCancel.load(); }
    TOpCancel OpCancel() const { return FOpCancel.load(); }
    bool SyncSuspended() const { return FSyncSuspended.load(); }
    // The last run failed for a full disk: not done, but its cache and state stay for the next run.
    bool KeepsCache() const { return FKeepCache.load(); }
    // The interruption the engine is told of (a stop that keeps the cache is a pause to it).
    TOpCancel EngineOpCancel(TOpCancel AOpCancel) const;
    std::uint32_t DurataDwn() const;
    TSyncEngine& Engine() { return *FSyncEngine; }
    const TJobContext& Context() const { return *FContext; }

    // The job's files.
    std::string StateFile() const;
    std::string DwnInfoFile() const;
    // The Subversion configuration folder the job's engines use, and its "servers" file.
    std::string SvnConfigDir() const override;
    std::string ServersFile() const override;

    // ---- Progress and estimates ----
    std::int64_t MaxStep() const { return FMaxStep.load(); }
    std::int64_t nStep() const { return FnStep.load(); }
    std::int64_t FilesCheckoutSize() const;
    std::int64_t FilesUpdateSize() const;
    std::int64_t FilesSizeDwn() const;
    std::int64_t DimensioneDwn() const { return FilesSizeDwn(); }
    std::int64_t DwnBytes() const;
    std::int64_t DwnFilesSize() const { return FDwnFilesSize.load(); }
    // The amount done whether or not a transfer runs (DwnBytes answers 0 outside one).
    std::int64_t DwnBytesDone() const { return FDwnBytes.load(); }
    std::int64_t OldBytesValue() const { return FOldBytesValue.load(); }
    std::int64_t TimeDwnBytesSec() const { return FTimeDwnBytesSec.load(); }
    std::int64_t TimeDwnValue() const { return FTimeDwnValue.load(); }
    std::int64_t TimePrgValue() const { return FTimePrgValue.load(); }
    std::int32_t ValueAvg() const { return FValueAvg.load(); }
    std::int32_t TimeAverage() const { return FTimeAverage.load(); }
    std::string BytesDisplay() const;
    std::string VelocitaDwn() const;
    std::string TempoRimanenteDwn() const;
    std::string TempoRimanentePrg() const;
    // While the server has sent nothing for a few seconds it starts with TextWaitingForServer.
    std::string StateDetail() const;
    // The 500 ms speed sample (the timer's handler; main thread).
    void OnSpeedTimer();
    bool SpeedTimerEnabled() const { return FSpeedTimer->Enabled(); }

    // ---- Engine event handlers (worker thread) ----
    void EngineCancel(bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE);
    void EngineBytes(std::int64_t ABytes);
    void EngineProgress(const TProgressInfo& AInfo);
    void EngineSetProgressPerc(std::int64_t AValue);
    // A phase event; ABeforeSvnSync for OnBeforeSvnSync, ACompleteInstall for OnInitCompleteInstall.
    void EnginePhase(std::int64_t AMaxSteap, const std::string& AInfo, bool ABeforeSvnSync, bool ACompleteInstall);

protected:
    // The view of the engine the progress uses; a test may stand in for a transfer.
    virtual bool EngineDownLoadSvn() const;
    virtual bool EnginePercByBytes() const;
    virtual std::int64_t EngineFileSizeByName(const std::string& APath) const;
    // The millisecond tick (32-bit, wrapping).
    virtual std::uint32_t TickNow() const;
    // Step 3 of the operation procedure: the engine's operation.
    virtual void RunEngineOperation();
    // Records the engine's state for readers on the main thread.
    void NoteEngineState();

private:
    // The operation procedure (worker thread), its begin and end.
    void ExecuteOperation();
    // Before the next attempt after a connection lost while the transfer moved forward: resets
    // the ladder, logs the retry and waits a moment; false when the user stopped or paused.
    bool ResumeAfterLostConnection();
    void BeginOperation();
    void EndOperation();
    void FullReset();
    void ArchiveStateFile();
    void DeleteRunMarker();
    void WriteRunMarker();
    bool UsesJobFiles() const;
    void ZeroSpeedStatistics();
    void ZeroProgressTimeStatistics();
    void PercentageStep(std::int64_t AValue);
    void Notify();
    // Waits for the worker's end, then frees the holder (main thread).
    void FreeHolder();
    void RunOnMainThread(const std::function<void()>& AFn);
    // Stores the text and notifies (ANotify false: the caller notifies once it has changed more).
    void SetText(std::string& AField, const std::string& AValue, bool ANotify = true);
    std::string GetText(const std::string& AField) const;

    // IRetryLadderHost
    bool ExistProxy() const override { return FConfigProxy.ExistProxy; }
    bool AskProxy(int ACodError) override;
    std::string SvnURL() const override { return FAppInfo.DatiApp.SvnURL; }
    bool PlainHttpAnsweredOnItsPort() const override;
    void SetSvnURL(const std::string& AUrl) override;
    void ShowError(const std::string& AText) override;
    void LogRetry(const std::string& AInfo) override;
    void ReportError(const std::exception& AE) override;
    std::string LadderNameVers() const override { return NameVers(true, true, true); }

    IAppJobManager* const FManager;
    const std::shared_ptr<const TJobContext> FContext;
    TAppInfo FAppInfo;
    TConfigProxy FConfigProxy;
    std::unique_ptr<TSyncEngine> FSyncEngine;
    TACstUpdateEvent FOnUpdate;
    TACstUpdateEvent FOnFinished;
    std::atomic<std::int64_t> FMaxStep{0};
    std::atomic<std::int64_t> FnStep{0};
    const TSyncOp FSyncOp;
    std::atomic<TAppState> FState{TAppState::asNone};
    std::string FStateInfo;
    std::string FInfoError;
    std::string FMsgException;
    std::atomic<std::int32_t> FCodError{0};
    std::atomic<bool> FIsSvnError{false};
    TRetryLadderState FRetryLadder;
    std::atomic<bool> FCancel{false};
    std::atomic<TOpCancel> FOpCancel{TOpCancel::opcNone};
    std::atomic<std::int32_t> FProgressPerc{0};
    std::atomic<std::int64_t> FBytesValue{0};
    std::atomic<std::int64_t> FOldBytesValue{0};
    std::atomic<std::int64_t> FTimeDwnBytes{0};
    std::atomic<std::int32_t> FSilentSamples{0}; // speed samples in a row without a byte
    std::atomic<std::int64_t> FTimeDwnBytesSec{0};
    std::atomic<std::int32_t> FTimeAverage{0};
    std::atomic<std::int32_t> FValueAvg{0};
    std::atomic<std::int64_t> FTimeDwnBytesAvg{0};
    std::atomic<std::int64_t> FTimeDwnValue{0};
    std::atomic<std::int32_t> FTimePrgPerc{0};
    std::atomic<std::int64_t> FTimePrgValue{0};
    std::atomic<std::uint32_t> FTickStartPrg{0};
    std::unique_ptr<TAuxThread> FThread;
    std::atomic<bool> FSyncSuspended{false};
    std::unique_ptr<TMainThreadTimer> FSpeedTimer;
    std::atomic<std::int64_t> FDwnBytes{0};
    std::atomic<std::int64_t> FDwnFilesSize{0};

    const std::shared_ptr<IMainThread> FMainThread;
    mutable std::mutex FTextLock;
    // The engine's state, operation and expected transfer size as seen on the worker, for the
    // readers on the main thread (the engine's own fields are the worker's alone).
    std::atomic<std::uint8_t> FSyncStateSeen{0};
    std::uint8_t FSyncStateSaved = 0xFF; // the engine state last written to the state file (worker)
    std::atomic<TSyncOp> FDwnSyncOp{TSyncOp::sncopNone};
    std::atomic<std::int64_t> FDwnSize{0};
    // The user asked for a stop or a pause: no retry then.
    std::atomic<bool> FUserInterrupt{false};
    std::atomic<bool> FKeepCache{false};
    // The running attempt ended on a lost connection (or a server that stopped sending).
    std::atomic<bool> FConnectionLost{false};
    // Tick of the last write of the state file during a transfer.
    std::uint32_t FTickStateSaved = 0;
};

} // namespace OrvoStore
