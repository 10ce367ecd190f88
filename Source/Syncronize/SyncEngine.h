#pragma once
// The sync engine of one application: brings its cache working copy (a Subversion working copy
// in the cache folder of this setup) to the descriptor's revision and fills the install folder
// from it; updates, repairs and removes an installation. Its progress is a TSyncState that only
// grows during a run; every step skips itself when its state is reached already, so a paused or
// interrupted run continues where it stopped when the same operation is called again.
//
// The engine never shows anything but the one message box of a newer installed master, and never
// decides by itself to stop: it asks its owner through OnCancel (see DoCancel) and reports every
// failure there. The operations never throw.
//
// Threading: the owner (an application job) creates the engine with the context of its run, sets
// its events, and calls one
// operation at a time on its worker thread; every event is raised on that thread. Cancel, Empty,
// SaveStateXml, LoadStateXml and CanSaveState are called before or after an operation, never
// during one. DownLoadSvn, PercByBytes and DurataDwn may be read from another thread at any time.
#include "Descriptor/AppInfo.h"
#include "Session/JobContext.h"
#include "Syncronize/FileList.h"
#include "Syncronize/InstallHooks.h"
#include "Syncronize/OperationChoice.h"
#include "Syncronize/SyncFileLists.h"
#include "Transfer/CacheWorkingCopy.h"
#include "Utils/ConfigProxy.h"
#include "Utils/Enums.h"
#include "Utils/ProgressInfo.h"
#include "Utils/ZipHelpers.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace OrvoStore {

namespace Platform {
class TConfinedFolder;
}

class TSvnEngine;
class TInstallation;

// Error codes of the engine's steps (ESyncEngineException).
enum TSyncEngineError : int {
    secFileSvnSyncEmpty = 4,    // "FileSvnSync.Count = 0"
    secLastInfoMismatch = 5,    // "LastInfo ... diverso da CtrlInfo ..."
    secCheckoutFailed = 6,      // "SVN checkout fallito"
    secUpdateFailed = 7,        // "SVN update fallito"
    secRepairFailed = 8,        // "SVN repair fallito"
    secRelocateFailed = 9,      // "SVN relocate fallito"
    secUnzipUpdateInfo = 10,    // "ZIP UpdateInfoName unzip fallito"
    secInstallFailed = 20,      // the three errors of completing an installation
    secUninstallInfoDamaged = 21, // the installation information cannot be trusted to uninstall
    secInstallPlaceTaken = 22,  // something not of the application stands where its new release goes
};

// "sncopInstall", ... and "syncNone", ...: the texts of logs and messages ("" for other values).
std::string SyncOpName(TSyncOp AOp);
std::string SyncStateName(TSyncState AState);

class TSyncEngine {
public:
    // AContext: the run's start-up values (never null).
    TSyncEngine(const TAppInfo& AAppInfo, const TConfigProxy& AConfigProxy,
                std::shared_ptr<const TJobContext> AContext);
    virtual ~TSyncEngine();
    TSyncEngine(const TSyncEngine&) = delete;
    TSyncEngine& operator=(const TSyncEngine&) = delete;

    // ---- Operations (the owner's worker thread) ----
    // A fresh installation; turns itself into an update or a repair when the same application
    // is installed already.
    void Install();
    // Updates or repairs the installed application; installs when there is nothing to update.
    void Update();
    // Removes the installation the install folder's "Install.info" describes. AInInstalling:
    // the first step of copying a new installation over an old one (no operation change, no
    // "before" and "after" uninstall scripts).
    void Uninstall(bool AInInstalling);
    // Builds (or obtains) the application's data file of an offline package in its data folder:
    // from the web package when one is available, from the master cache of "-CREATEMASTER",
    // else from a fresh checkout of the cache working copy.
    void CreateBoot();
    // Installs from the application's data file (an offline package, or the web package's data
    // file, downloaded first).
    void InstallBoot();

    // Deletes the cache working copy (also when paused) and empties the engine.
    void Cancel();
    // Frees the lists, clears FileSvnSync and the administrative temp folder, resets the state,
    // the reason, sizes, flags and ticks. Keeps the operation and the cache working copy.
    void Empty();
    // The owner may save its resumable state: below syncDownload and not from an offline package.
    bool CanSaveState() const;
    // Appends the element <SyncEngine SyncState=".." CheckoutSize=".." UpdateSize=".." FileSvnSync=".." />;
    // FileSvnSync holds the last notification's text (CR LF before and after it), or only CR LF.
    void SaveStateXml(std::string& AXml) const;
    // Reads that element back (of several lines in FileSvnSync each counts, the last is kept);
    // without it only FileSvnSync is cleared.
    void LoadStateXml(const std::string& AXml);

    void SetSvnURL(const std::string& ANewUrl) { FAppInfo.DatiApp.SvnURL = ANewUrl; }
    void ImpostaProxy(const TConfigProxy& AConfigProxy) { FConfigProxy = AConfigProxy; }
    // Replaces the application; the library version stays the loaded library's.
    void SyncronizeAppInfo(const TAppInfo& AAppInfo);
    // Whether the application's source answers: for the web-CD setup types the download
    // server's availability test (WebCDConnectionCheck), otherwise the repository.
    bool CheckConnection(std::string& AInfoError, int& ACodError);

    // From the setup package description (web-CD data): the download server's availability
    // test and the size of the application's data file (0 when not listed); the engine sets
    // both to the web-CD dispatch, an owner may replace them. Unassigned: the repository is
    // tested and the size is 0.
    std::function<bool(std::string& AInfoError, int& ACodError)> WebCDConnectionCheck;
    std::function<std::int64_t()> WebCDDataFileSize;

    // ---- File lists and sizes ----
    TFileList& FileList();
    const std::vector<std::string>& FileUpdate();
    std::int64_t FileSizeByName(const std::string& AFileName);
    std::int64_t FilesCheckoutSize();
    std::int64_t FilesUpdateSize();
    // Fills AList from "Files.info" of the cache side (true) or of the install folder (false).
    void LoadFileList(TFileList& AList, bool ACacheSide) const;
    void SaveFileList();

    // ---- Properties ----
    // The notifications of the current checkout or update: how many came and the last one's text
    // (what CheckSvnSync verifies). The texts before the last are not kept: an application of
    // hundreds of thousands of files would hold and save them all for nothing.
    std::size_t FileSvnSyncCount() const { return FFileSvnSyncCount; }
    const std::string& LastFileSvnSync() const { return FLastFileSvnSync; }
    TSyncState SyncState() const { return FSyncState; }
    TSyncOp SyncOp() const { return FSyncOp; }
    TOpCancel OpCancel() const { return FOpCancel; }
    bool DownLoadSvn() const { return FDownLoadSvn.load(); }
    bool PercByBytes() const { return FPercByBytes.load(); }
    // Seconds of the last transfer ((end - start) div 1000 in 32-bit unsigned arithmetic).
    std::uint32_t DurataDwn() const;
    const std::string& BootPath() const { return FAppInfo.BootPath; }
    void SetBootPath(const std::string& APath) { FAppInfo.BootPath = APath; }
    const std::string& AppPath() const { return FAppInfo.AppPath; }
    void SetAppPath(const std::string& APath) { FAppInfo.AppPath = APath; }
    const TAppInfo& AppInfo() const { return FAppInfo; }
    // Grows whenever a transfer keeps something it had not kept before in the life of the
    // engine: a file or folder a checkout or update wrote into the cache working copy, bytes of
    // the data file beyond the furthest any attempt reached. An attempt that leaves it unchanged
    // moved nothing forward. (Owner's worker thread.)
    std::int64_t TransferAdvance() const { return FTransferAdvance; }
    // The cache working copy and its installation information.
    std::string SetupDir() const;
    std::string SetupDirUpdater() const;

    // ---- Events (optional; raised on the worker thread) ----
    TACstCancelEvent OnCancel;
    TACstBytesEvent OnBytes;
    TACstProgressEvent OnProgress;
    TACstBeforeEvent OnBeforeSvnSync;
    TACstBeforeEvent OnInitCompleteInstall;
    TACstBeforeEvent OnInitInstallFile;
    TACstBeforeEvent OnInitUninstall;
    TACstBeforeEvent OnInitUninstallFile;
    TACstBeforeEvent OnInitProgressBar;
    TACstProgressPercEvent OnSetProgressPerc;

protected:
    // ---- Cancel protocol ----
    // Calls OnCancel; records the reason it leaves unless the handler raised. A reported
    // failure is also classified (FLastFailure).
    void DoCancel(bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE);
    bool Cancelled();
    bool Connected();
    void ReportError(const std::exception& E);

    // ---- Steps of the cache working copy ----
    void CreateSetupDir();
    bool CreateSvnDir();
    bool UpgradeSvnDir();
    bool CleanupSvnDir();
    bool ClearSvnTmp();
    bool RelocateSvnDir();
    bool SvnRepair();
    void SvnCheckout();
    void SvnUpdate();
    bool CheckSvnSync();
    // The installed working-copy archive brought up to date in place, the cache's archive its
    // second name; NotPossible when it cannot be appended to (the caller writes it in full).
    TZipAppendResult AppendSvnDir(const std::vector<std::string>& AFiles, const TZipUpdateEvent& AOnEntry,
                                  int& AZipped, int& AReused);
    // Where an append records the installed archive's former size until it has completed.
    std::string AppendMarkName() const;
    // Gives the installed archive its recorded former size back when an append was interrupted
    // (and forgets the record); false when the record could not be applied.
    bool RestoreInterruptedAppend();
    bool SaveSvnDir();
    void DeleteUpdateInfo(bool ACacheSide);
    // ---- The cache working copy and the copy kept between runs (Transfer/CacheWorkingCopy.h) ----
    // The cache working copy of this run (SetupDir()).
    TCacheWorkingCopy& CacheCopy();
    // A finished run keeps its working copy for the next update: an online install, update or
    // repair (not a package being made or installed from).
    bool KeepsWorkingCopy() const;
    // The kept copy becomes the cache working copy when its stamp says it is whole (an update
    // or a repair of the installed application). True when it did.
    bool TakeKeptWorkingCopy();
    // At the end of a finished run: the cache working copy, without the files the engine wrote
    // into it, goes to be kept instead of being deleted.
    void KeepWorkingCopy();
    void DeleteSetupDir(bool AKeepWhenPaused);

    // ---- Install-folder steps ----
    bool IsSameAppInstalled() const;
    // An install or update request: gathers what the decision needs, decides once
    // (DecideOperation) and runs the flow it names; no flow calls another.
    void Run(TSyncOp ARequested);
    TWantedRun WantedRun(TSyncOp ARequested) const;
    TInstalledFacts InstalledFacts(const TWantedRun& AWanted) const;
    void RunInstallFlow();
    void RunUpdateFlow();
    // Tells the user that the installed master is newer and stops the job.
    void RefuseNewerInstalled(const std::string& AInstalledVersion);
    // Installs the cache working copy as the named steps of a TInstallation (SyncEngineSteps.cpp):
    // a run killed between two steps is taken up at the next one by the following run.
    void CompleteInstall();
    // What the steps of one installation share: the folder's preparation and the copy's work.
    struct TInstallFolderRun;
    void AddInstallSteps(TInstallation& AInstallation, TInstallFolderRun& ARun);
    // Where the steps' progress is saved (it goes with the cache) and what identifies the run.
    std::string InstallStateName() const;
    std::string InstallRunKey() const;
    // The steps. "records": the installer's copy, "Install.info", the file list and the working
    // copy's archive on the cache side; false when the archive was not written (reported).
    bool SaveInstallRecords();
    void SaveInstallerCopy(const std::string& AUpdater);
    // "hooks": the installer helper's settings with the run's values.
    void PrepareInstallerHelper();
    // "prepare-folder": true when the application installed here gets the new release switched
    // in; else the folder is made ready for a fresh copy (its old installation removed).
    bool PrepareInstallFolder();
    // "copy": the files, the installation information, the after-install hook.
    void CopyIntoInstallFolder(bool ASwitchIn, TInstallFolderRun& ARun);
    // "registry", "entries" (uninstall entry, share), "links" (menu and desktop).
    void WriteRegistration();
    void WriteUninstallEntryAndShare();
    void CreateAppLinks();
    void NoteInstallationState(const TInstallation& AInstallation) const;
    // An update or repair of the application installed here: the new release is staged beside
    // the install folder, checked, and switched in by renames (or the switch an interrupted run
    // began is completed); the old registration goes between the program files and the
    // installation information.
    void SwitchInNewRelease();
    // Files of the installation information that the engine wrote itself and never writes
    // again: they may become second names of their cache copies.
    bool IsEngineWrittenInfo(const std::string& AName) const;
    // Puts the files of the cache working copy into ATarget (the install folder, or the stage
    // of a new release). ASameApp: an update or repair of the application installed here; an
    // update then puts only the files its transfer changed or that the install folder lacks,
    // and the installation information is left to the caller.
    // What a copy made in its target, as positions in the file list (an application may have
    // hundreds of thousands of entries), so that a copy that fails can be taken back; what stood
    // there before stays.
    struct TCopyMade {
        std::vector<int> Folders;
        std::vector<int> Files;
        void Clear();
        // Removes the files, then the folders, the last made first.
        void Remove(Platform::TConfinedFolder& ATarget, const TFileList& AList) const;
    };
    // AMade gets what the copy made, also when it raises: the caller decides what to take back.
    void CopyInstallFiles(Platform::TConfinedFolder& ATarget, bool ASameApp, TCopyMade& AMade);
    // The copy's parts: which files an update may leave alone (null: every file is written),
    // the folders, one file.
    struct TPutComparison;
    std::unique_ptr<TPutComparison> ChangedFilesOnly(bool ASameApp);
    void MakeInstallFolders(Platform::TConfinedFolder& ATarget, bool ASameApp, TCopyMade& AMade);
    // Puts one file (a second attempt after a pause unless the disk is full); false when it
    // stood there before.
    bool PutInstallFile(Platform::TConfinedFolder& ATarget, const std::string& ASource, const std::string& ARel);
    // The install folder holds this application (same program and family) with its file list,
    // and the operation is an update or a repair.
    bool SameAppFilesInstalled() const;
    // A file in the cache working copy laid down just before an update's transfer: the files the
    // transfer writes are not older than it.
    std::string TransferMarkName() const;
    // Removes the entries of `list` (read and checked beforehand) from the installation; with
    // AKeep, only those AKeep does not hold, and the installation information stays.
    void UninstallFiles(const TAppInfo& AInstalled, const TFileList& list, const TFileList* AKeep = nullptr);
    void EndOfRun(int AEndStep);

    // ---- Data files of offline packages and web packages ----
    // The data file of the application (offline package or downloaded web data).
    std::string BootFileData() const;
    bool ZipBootFile();
    bool CheckBootFile();
    bool DownLoadFileBoot();
    bool DownloadDataFile(const std::string& ASource, const std::string& ATarget);
    bool CheckDataFile(const std::string& ASource, const std::string& ATarget, int AAttempt);
    bool LoadFileBoot();
    // With the maker's key: the files a checkout or an update brought are the ones the signed
    // release manifest lists (SyncEngineManifest.cpp); raises EReleaseRefused otherwise.
    void VerifyReleaseManifest();
    // With the maker's key, an older release than the one installed (AInstalledRelease) goes in
    // only when its signed manifest allows the downgrade; otherwise the refusal is reported
    // (ReportError) and false answered.
    bool AllowSignedDowngrade(std::int64_t AInstalledRelease);

    // A Subversion engine for the application, with DoCancel as its OnCancel.
    std::unique_ptr<TSvnEngine> NewSvnEngine();
    TScriptContext ScriptContext(const TAppInfo& AAppInfo) const;
    std::string CacheSetupDir() const;
    void ForwardProgress(const TProgressInfo& AInfo);
    void ForwardBytes(std::int64_t ABytes);
    void RaiseBefore(const TACstBeforeEvent& AEvent, std::int64_t AMax, const std::string& AInfo);
    void SetProgressPerc(std::int64_t AValue);
    void Log(int AStep, const std::string& AInfo = {}) const;
    // A checkout (or update) of the descriptor's revision with the notifications collected in
    // FileSvnSync and verified by CheckSvnSync.
    void RunTransfer(std::int64_t ATotal, bool AIsUpdate);
    void FillFileList(TFileList& AList);
    // The cache working copy's entries as its database records them, in the form and order of
    // a repository listing (key "" for its own folder); false, with AList cleared, when the
    // database cannot be read or records local changes.
    bool ListWorkingCopyEntries(TFileList& AList);
    void FillFileUpdate(std::vector<std::string>& AList);
    TSyncSizeSource SizeSource() const;
    bool InstallDirHasFiles() const;
    bool AllInfoFilesInstalled() const;
    void UninstallCore(bool AInInstalling, const TFileList* AKeep = nullptr);
    // The installed record and its file list, read and checked before anything is removed;
    // false when there is nothing to remove. Raises ESyncEngineException for a damaged record.
    bool ReadInstalledRecord(bool AInInstalling, TAppInfo& AInstalled, TFileList& AFiles);
    // The application's registration, uninstall entry, links and share; the hook before the
    // files go only when the application is uninstalled (not AInInstalling).
    void RemoveAppEntries(const TAppInfo& AInstalled, const TScriptContext& AContext, bool AInInstalling);

    std::unique_ptr<TSvnEngine> FSvnEngine;
    const std::shared_ptr<const TJobContext> FContext;
    TAppInfo FAppInfo;
    TConfigProxy FConfigProxy;
    TOpCancel FOpCancel = TOpCancel::opcNone;
    TSyncState FSyncState = TSyncState::syncNone;
    TSyncOp FSyncOp = TSyncOp::sncopNone;
    bool FBootCreating = false;
    bool FIsInstallBoot = false;
    std::atomic<bool> FDownLoadSvn{false};
    std::atomic<bool> FPercByBytes{false};
    std::atomic<std::uint32_t> FTickStartDown{0};
    std::atomic<std::uint32_t> FTickEndDown{0};
    TSyncFileLists FLists;
    void AddFileSvnSync(const std::string& AText);
    void ClearFileSvnSync();
    std::string FTransferSetupDir; // SetupDir() while a transfer runs
    std::size_t FFileSvnSyncCount = 0;
    std::string FLastFileSvnSync;
    TACstCancelEvent FDoCancel; // DoCancel as an event, for the helpers and the Subversion engines
    // The text and code a failed download of web data reports (DownLoadFileBoot).
    std::string FDataFileErrorText;
    int FDataFileErrorCode = 0;
    std::string FDataFileDigest; // SHA-256 of the data file as its download wrote it; empty when unknown

    // The last failure reported through DoCancel since a step cleared it. A server that could
    // not be reached, a connection lost, credentials refused say nothing about the working
    // copy: the saved one of the installation ("Update.info") stays trusted after them, as
    // after a pause. Other failures make it suspect.
    enum class TFailureKind { None, Access, Other };
    TFailureKind FLastFailure = TFailureKind::None;
    std::unique_ptr<TCacheWorkingCopy> FCacheCopy; // see CacheCopy()
    // After a step that did not succeed, with FLastFailure cleared when it began: it failed for a
    // reason of the working copy (a failure other than of access, or one nobody reported), not
    // for a pause or stop, a lost connection or refused credentials.
    bool WorkingCopyFailed();
    // See TransferAdvance: the paths of the cache working copy that transfers wrote (hashed),
    // and the furthest position of the data file any download reached.
    std::int64_t FTransferAdvance = 0;
    std::unordered_set<std::size_t> FLandedPaths;
    std::int64_t FDataFileReached = 0;
    void NoteLanded(const TProgressInfo& AInfo);
    // A data file position reached; AReached is the caller's own furthest one.
    void NoteDataFilePosition(std::int64_t APosition, std::int64_t& AReached);
};

} // namespace OrvoStore
