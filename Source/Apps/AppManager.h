#pragma once
// The whole setup as the front end sees it: the ordered jobs of one operation (dependencies
// first, the master last), the job that is current, the checks made before a run, the run's
// duration and byte counts, the resumption of a setup an earlier run left suspended, the
// setup's start, end and cancellation in the setup log and the setup notifications, and the
// commands of the options menu.
//
// The manager takes the start-up values of its run (TJobContext) when it is made, decides repair
// mode into that copy before it makes its jobs, and hands the copy to every job.
//
// Threading contract: every operation runs on the main thread. The update handler is called by
// the current job's worker through a synchronised call (the worker waits while it runs) and may
// start the next job. The destructor waits for a running job to end.
#include "Apps/App.h"
#include "Apps/SetupNotify.h"
#include "Base/UiText.h"
#include "Platform/Power.h"
#include "Utils/ConfigProxy.h"
#include "Utils/Enums.h"
#include "Utils/ProgressInfo.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

// What the manager asks of the front end besides message boxes, the folder browser and the
// cursor (Platform::IFrontEnd). Main thread.
class IAppManagerUi {
public:
    virtual ~IAppManagerUi() = default;
    // Shows the proxy dialog on the settings; true when the user confirmed new settings (then
    // AConfigProxy holds them and the dialog has saved them through SaveProxy).
    virtual bool ShowProxyDialog(class TAppManager& AManager, TConfigProxy& AConfigProxy, int ACodError) = 0;
    // Ends the program (after ClearCache or a proxy change that needs a restart).
    virtual void Terminate() = 0;
};

// The path file: the install folder (or the offline package folder) of the run, one line.
inline constexpr const char* PathFileName = "~B9730C3E-3A92-4ACB-9A7B-0BA523EFFFB5";
std::string PathFile(const TJobContext& AContext);
// The same for the start-up values of the moment (main thread).

// Texts of the manager (shown through Tr with the context "Manager").
inline constexpr const char* TextAskCheckConnection =
    TrNoop("Manager", "Vuoi eseguire la verifica della connessione internet?");
inline constexpr const char* TextNoInternet =
    TrNoop("Manager", "Windows non ha trovato nessuna connessione ad internet.");
inline constexpr const char* TextConnectionOk = TrNoop("Manager", "La connessione internet funziona correttamente.");
// No file of the cache is held open while the program waits for a command: the cache goes at
// once and no restart of the computer is needed (the question drops its restart sentence).
inline constexpr const char* TextAskClearCache = TrNoop("Manager", "Vuoi eliminare i file memorizzati nella cache?");
inline constexpr const char* TextCacheCleared =
    TrNoop("Manager", "I file memorizzati nella cache sono stati eliminati:\r\n%s");
inline constexpr const char* TextChooseLogFolder =
    TrNoop("Manager", "Seleziona la cartella in cui esportare i file di log.");
inline constexpr const char* TextProxyChanged = TrNoop("Manager",
    "Le Impostazioni del server proxy http sono state modificate.\r\nPer applicare le nuove impostazioni il "
    "programma di installazione verrà chiuso.\r\n\r\nRiavvia il programma e procedi con l'installazione.");

// need (bytes) as the text of the disk-space messages: MB rounded to two decimals, shortest form.
std::string DiskNeedText(std::int64_t ANeedBytes);

class TAppManager : public IAppJobManager {
public:
    // Loads the jobs of the operation and resumes a suspended setup. AUi may be null (no proxy
    // dialog, no termination). AMainThread null: the dispatcher in use. AContext: the run's
    // start-up values (never null; the front end takes them when the start-up is over).
    TAppManager(TSyncOp ASyncOp, TACstUpdateEvent AOnUpdate, IAppManagerUi* AUi,
                std::shared_ptr<IMainThread> AMainThread, std::shared_ptr<const TJobContext> AContext);
    // Logs the end or the cancellation, notifies, deletes the cache of a setup that is not
    // suspended, and frees the jobs (each waits for its running operation).
    ~TAppManager() override;
    TAppManager(const TAppManager&) = delete;
    TAppManager& operator=(const TAppManager&) = delete;

    // Starts or resumes the setup; false when a pre-run check failed and nothing started.
    bool Run();
    void Suspend();
    void Stop();

    TApp* GetApp(int AIndex) const { return FLsApp.at(static_cast<std::size_t>(AIndex)).get(); }
    int Count() const { return static_cast<int>(FLsApp.size()); }
    TApp* MasterApp() const { return FLsApp.empty() ? nullptr : FLsApp.back().get(); }
    TApp* CurrentApp() const { return FCurrentApp; }
    TSyncOp SyncOp() const { return FSyncOp; }
    // The values of this run, with the repair mode the manager decided.
    const TJobContext& Context() const { return *FContext; }
    bool IsModify() const { return FContext->IsModify(); }
    bool IsSameInstallation() const { return FContext->IsSameInstallation; }

    void SetInstallPath(const std::string& APath);
    void SetBootPath(const std::string& APath);
    void ImpostaProxy(int ACodError, bool ACanCloseApp) override;
    void SaveProxy(const TConfigProxy& AConfigProxy);
    const TConfigProxy& ConfigProxy() const { return FConfigProxy; }
    bool CheckConnection(std::string& AInfoError, int& ACodError);

    // Options menu. ClearCache removes this setup's cache, says what it removed and ends the
    // program (its jobs' saved states went with the cache).
    void VerificaConnessine();
    void ClearCache();
    void VisualizzaFileLog();

    std::uint32_t Durata() const { return (FTickEndRun - FTickStartRun) / 1000u; }
    std::int64_t BytesDownLoad() const { return FBytesDownLoad; }
    std::uint32_t DurataDownLoad() const { return FDurataDownLoad; }
    std::string StepInstall() const;
    std::string StepName() const;
    bool IsRunInstallOrUpdate() const;

    // Forwarded to the current job (0 or empty without one).
    TAppState State() const;
    std::int32_t ProgressPerc() const;
    std::int64_t BytesValue() const;
    std::string BytesDisplay() const;
    std::string StateInfo() const; // translated for the window
    std::string StateDetail() const;
    std::string InfoError() const;
    std::string MsgException() const;
    std::int64_t DimensioneDwn() const;
    std::int64_t TimeDwnBytesSec() const;
    std::string TempoRimanenteDwn() const;
    std::string VelocitaDwn() const;

    // Predicates on the current job (false without one).
    bool InInstalling() const;
    bool InUpdating() const;
    bool InBootCreating() const;
    bool InDownloading() const;
    bool IsSuspended() const;
    bool IsUnistalled() const;
    bool InRunning() const;
    bool InError() const;
    // Predicates on all jobs ("every": true for no job; "at least one": false).
    bool IsUpdated() const;
    bool IsBootCreated() const;
    bool IsStateDefault() const;
    bool IsOneAppStateDefault() const;
    bool IsStateSuspended() const;

protected:
    // The setup notification; a test may record it instead.
    virtual void Notify(TSetupNotifyEvent AEvent);
    virtual std::uint32_t TickNow() const;

private:
    TAppInfo MakeAppInfo(const TDatiApp& ADatiApp, bool AIsMaster) const;
    std::unique_ptr<TApp> MakeJob(const TDatiApp& ADatiApp, bool AIsMaster);
    void AddJob(std::unique_ptr<TApp> AJob);
    void LoadJobs();
    bool DetectRepairMode(TAppInfo& ABeside);
    void ResumeSuspended();
    TApp* FirstJobToRun();
    bool PreRunChecks();
    bool CheckDiskSpace();
    void PrepareSetupDataFolder();
    void WritePathFile();
    // A job's state or progress changed: the bytes of the running download, then the front end.
    void AppUpdate();
    // The current job's worker has ended: the run's accounts, the end of the setup, the offline
    // package, the utilities, and the next job.
    void JobFinished();
    void WhileInterrupting(const std::function<void()>& AInterrupt);
    void CallOnUpdate();
    void LogEndSetup();
    void FinishOfflinePackage();
    void RunUtilities();
    bool EveryJob(bool (TApp::*APredicate)() const) const;
    bool AnyJob(bool (TApp::*APredicate)() const) const;
    int SyncOperationOfMaster() const;

    // Replaced only while the jobs are made (repair mode), never while one runs.
    std::shared_ptr<const TJobContext> FContext;
    std::vector<std::unique_ptr<TApp>> FLsApp;
    TConfigProxy FConfigProxy;
    const TSyncOp FSyncOp;
    TACstUpdateEvent FOnUpdate;
    TApp* FCurrentApp = nullptr;
    bool FSendLogEndSetup = false;
    std::uint32_t FTickStartRun = 0;
    std::uint32_t FTickEndRun = 0;
    std::int64_t FBytesDownLoad = 0;
    std::int64_t FBytesInDown = 0;
    std::uint32_t FDurataDownLoad = 0;
    bool FInLoading = false;
    std::atomic<bool> FInterrupting{false}; // a job's Stop or Suspend waits for its worker, or Run marks done jobs

    IAppManagerUi* const FUi;
    const std::shared_ptr<IMainThread> FMainThread;
    std::unique_ptr<Platform::TKeepAwake> FKeepAwake;
};

} // namespace OrvoStore
