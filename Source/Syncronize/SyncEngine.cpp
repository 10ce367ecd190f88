#include "Syncronize/SyncEngine.h"

#include "Descriptor/DownloadSettings.h"

#include "Base/UiText.h"

#include "Session/SetupLog.h"
#include "Session/SetupType.h"
#include "Session/WorkingFolders.h"
#include "Platform/AtomicFile.h"
#include "Platform/TestStopPoint.h"
#include "Platform/UniqueFd.h"
#include "Syncronize/FilesInfo.h"
#include "Syncronize/UninstallInfo.h"
#include "Transfer/CacheWorkingCopy.h"
#include "Syncronize/WebCDDispatch.h"
#include "Transfer/SvnEngine.h"
#include "Transfer/SvnError.h"
#include "Transfer/SvnVersion.h"
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Utils/SystemQueries.h"
#include "Base/TextUtils.h"
#include "Utils/XmlText.h"
#include "Utils/ZipHelpers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

std::uint32_t TickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// The part after the last separator, trimmed and in upper case.
std::string NamePart(const std::string& text)
{
    const std::size_t at = text.find_last_of("/\\");
    return TextUpperCase(Trim(at == std::string::npos ? text : text.substr(at + 1)));
}

// The notification actions of an item a transfer wrote into the working copy (restored,
// deleted, added, updated, replaced), in the library's numbering.
constexpr int LandingActions[] = {3, 8, 9, 10, 31};

// A failure that says nothing about the working copy: the server could not be reached, the
// connection was lost, or the credentials were refused (the repository's or the proxy's).
bool IsAccessFailure(TOpCancel AOpCancel, const std::exception* AE)
{
    if (AOpCancel == TOpCancel::opcNoConnected || AOpCancel == TOpCancel::opcConnectionTimedOut ||
        AOpCancel == TOpCancel::opcConnectionError)
        return true;
    const auto* svn = dynamic_cast<const ESvnError*>(AE);
    return svn && (svn->HasCode(170001) || svn->HasCode(215004));
}

// Ends a transfer however it leaves the step.
struct TTransferEnd {
    std::unique_ptr<TSvnEngine>& Engine;
    std::atomic<bool>& DownLoad;
    std::atomic<bool>& PercByBytes;
    std::atomic<std::uint32_t>& TickEnd;
    std::string& SetupDir;
    ~TTransferEnd()
    {
        SetupDir.clear();
        Engine.reset();
        DownLoad = false;
        PercByBytes = false;
        TickEnd = TickCount();
    }
};

} // namespace

std::string SyncOpName(TSyncOp AOp) { return GetSyncOperationName(static_cast<int>(AOp)); }

std::string SyncStateName(TSyncState AState)
{
    static const char* const names[] = {"syncNone", "syncCreateSetupDir", "syncCreateSvnDir", "syncSvnRepair",
                                        "syncDownload", "syncSaveSvnDir", "syncPrepareInstallDir", "syncInstalled"};
    const auto index = static_cast<std::size_t>(AState);
    return index < std::size(names) ? names[index] : "";
}

TSyncEngine::TSyncEngine(const TAppInfo& AAppInfo, const TConfigProxy& AConfigProxy,
                         std::shared_ptr<const TJobContext> AContext)
    : FContext(RequiredContext(std::move(AContext))),
      FAppInfo(AAppInfo),
      FConfigProxy(AConfigProxy),
      FLists([this](TFileList& AList) { FillFileList(AList); },
             [this](std::vector<std::string>& AList) { FillFileUpdate(AList); })
{
    // The working copy format is the loaded library's; "Install.info" records it so that a
    // later run with a newer library upgrades the saved working copy first.
    FAppInfo.DllVerSvn = SvnLibraryVersion();
    FDoCancel = [this](bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE) {
        DoCancel(ACancel, AOpCancel, AE);
    };
    WebCDConnectionCheck = [this](std::string& AInfoError, int& ACodError) {
        return DownloadServerTest(FConfigProxy, AInfoError, ACodError);
    };
    WebCDDataFileSize = [this] { return DataFileSize(FAppInfo.NameDataFile()); };
}

TSyncEngine::~TSyncEngine()
{
    try {
        Empty();
    } catch (const std::exception& e) {
        // A destructor goes on: what is left in the temporary area is removed by a later run.
        WriteLogError(FAppInfo.DatiApp.AppName(), std::string("Pulizia della cache non completata: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    } catch (...) {
        WriteLogError(FAppInfo.DatiApp.AppName(), "Pulizia della cache non completata: Unknown exception", 0,
                      static_cast<int>(FSyncOp));
    }
}

void TSyncEngine::SyncronizeAppInfo(const TAppInfo& AAppInfo)
{
    FAppInfo = AAppInfo;
    FAppInfo.DllVerSvn = SvnLibraryVersion();
    FCacheCopy.reset(); // another release or installation: another working copy
}

std::string TSyncEngine::CacheSetupDir() const { return GetCacheSetupDir(*FContext); }
std::string TSyncEngine::SetupDir() const { return FAppInfo.SetupDir(CacheSetupDir()); }
std::string TSyncEngine::SetupDirUpdater() const { return FAppInfo.SetupDirUpdater(CacheSetupDir()); }
std::string TSyncEngine::TransferMarkName() const { return SetupDir() + "~Transfer.start"; }

void TSyncEngine::Log(int AStep, const std::string& AInfo) const
{
    WriteLog(AStep, AInfo, {}, 0, static_cast<int>(FSyncOp));
}

// ---- Cancel protocol ----

void TSyncEngine::DoCancel(bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE)
{
    if (ACancel)
        FLastFailure = IsAccessFailure(AOpCancel, AE) ? TFailureKind::Access : TFailureKind::Other;
    if (OnCancel) {
        try {
            OnCancel(ACancel, AOpCancel, AE);
        } catch (...) {
            return;
        }
    }
    FOpCancel = AOpCancel;
}

bool TSyncEngine::Cancelled() { return AskCancel(FDoCancel); }
bool TSyncEngine::Connected() { return ConnectedOrCancel(FDoCancel); }
void TSyncEngine::ReportError(const std::exception& E) { CancelWithError(E, FDoCancel); }

void TSyncEngine::ForwardProgress(const TProgressInfo& AInfo)
{
    if (!OnProgress)
        return;
    try {
        OnProgress(AInfo);
    } catch (...) {
        // A display problem of the owner never ends a step.
    }
}

bool TSyncEngine::WorkingCopyFailed()
{
    return FLastFailure == TFailureKind::Other || (FLastFailure == TFailureKind::None && !Cancelled());
}

void TSyncEngine::NoteLanded(const TProgressInfo& AInfo)
{
    if (std::find(std::begin(LandingActions), std::end(LandingActions), AInfo.Action) == std::end(LandingActions))
        return;
    // The same path written again (a directory the library sends anew) is nothing new.
    if (FLandedPaths.insert(std::hash<std::string>{}(AInfo.Path)).second)
        ++FTransferAdvance;
}

void TSyncEngine::NoteDataFilePosition(std::int64_t APosition, std::int64_t& AReached)
{
    AReached = std::max(AReached, APosition);
    if (APosition > FDataFileReached) {
        FTransferAdvance += APosition - FDataFileReached;
        FDataFileReached = APosition;
    }
}

void TSyncEngine::ForwardBytes(std::int64_t ABytes)
{
    if (!OnBytes)
        return;
    try {
        OnBytes(ABytes);
    } catch (...) {
        // The owner's byte count only feeds the speed shown; it never stops a transfer.
    }
}

void TSyncEngine::RaiseBefore(const TACstBeforeEvent& AEvent, std::int64_t AMax, const std::string& AInfo)
{
    if (AEvent)
        AEvent(AMax, AInfo);
}

void TSyncEngine::SetProgressPerc(std::int64_t AValue)
{
    if (OnSetProgressPerc)
        OnSetProgressPerc(AValue);
}

std::unique_ptr<TSvnEngine> TSyncEngine::NewSvnEngine()
{
    const std::string dllDir = FAppInfo.DllDirSvn.empty() ? GetResourceSetupDir(*FContext) : FAppInfo.DllDirSvn;
    const TDatiApp& dati = FAppInfo.DatiApp;
    // A private certificate authority named for the download server is trusted by Subversion too.
    auto engine = std::make_unique<TSvnEngine>(dllDir, dati.SvnUser, dati.SvnPwd, dati.SvnURL, SetupDir(), FConfigProxy,
                                               TDownloadSettings::Load().CaFile);
    engine->OnCancel = FDoCancel;
    return engine;
}

TScriptContext TSyncEngine::ScriptContext(const TAppInfo& AAppInfo) const
{
    return TScriptContext{AAppInfo, FSyncOp, CacheSetupDir()};
}

// ---- Owner's calls ----

void TSyncEngine::Cancel()
{
    DeleteSetupDir(false);
    Empty();
}

void TSyncEngine::Empty()
{
    FLists.Empty();
    ClearFileSvnSync();
    ClearSvnTmp();
    FSvnEngine.reset();
    FOpCancel = TOpCancel::opcNone;
    FSyncState = TSyncState::syncNone;
    FDownLoadSvn = false;
    FPercByBytes = false;
    FTickStartDown = 0;
    FTickEndDown = 0;
}

// Every step is recorded, also those after the transfer: a run killed while it zips the working
// copy, fills the install folder or writes the registry continues that step from the cache. A
// finished installation has nothing left to resume.
bool TSyncEngine::CanSaveState() const { return FSyncState != TSyncState::syncInstalled && !FIsInstallBoot; }

std::uint32_t TSyncEngine::DurataDwn() const
{
    const std::uint32_t elapsed = FTickEndDown.load() - FTickStartDown.load();
    return elapsed / 1000u;
}

void TSyncEngine::SaveStateXml(std::string& AXml) const
{
    XmlAddText(AXml, "<SyncEngine ");
    XmlAddAttribute(AXml, "SyncState", std::to_string(static_cast<int>(FSyncState)));
    XmlAddAttribute(AXml, "CheckoutSize", std::to_string(FLists.CheckoutSize()));
    XmlAddAttribute(AXml, "UpdateSize", std::to_string(FLists.UpdateSize()));
    XmlAddAttribute(AXml, "FileSvnSync", FFileSvnSyncCount > 0 ? "\r\n" + FLastFileSvnSync + "\r\n" : "\r\n");
    XmlAddText(AXml, "/>");
}

void TSyncEngine::AddFileSvnSync(const std::string& AText)
{
    ++FFileSvnSyncCount;
    FLastFileSvnSync = AText;
}

void TSyncEngine::ClearFileSvnSync()
{
    FFileSvnSyncCount = 0;
    FLastFileSvnSync.clear();
}

void TSyncEngine::LoadStateXml(const std::string& AXml)
{
    ClearFileSvnSync();
    TXmlElement element;
    if (!XmlFindElement("SyncEngine", AXml, 1, static_cast<int>(AXml.size()), element))
        return;
    const int start = element.AttrStart, limit = element.AttrEnd;
    const std::int32_t state = XmlReadInteger("SyncState", AXml, 0, start, limit);
    const std::int64_t checkoutSize = XmlReadInt64("CheckoutSize", AXml, 0, start, limit);
    const std::int64_t updateSize = XmlReadInt64("UpdateSize", AXml, 0, start, limit);
    const std::string lines = Trim(XmlReadString("FileSvnSync", AXml, "", start, limit));
    // A state from outside the known range counts as nothing done.
    FSyncState = state >= 0 && state <= static_cast<int>(TSyncState::syncInstalled) ? static_cast<TSyncState>(state)
                                                                                    : TSyncState::syncNone;
    FLists.RestoreSizes(checkoutSize, updateSize);
    std::size_t from = 0;
    while (!lines.empty() && from <= lines.size()) {
        std::size_t to = lines.find('\n', from);
        if (to == std::string::npos)
            to = lines.size();
        std::string line = lines.substr(from, to - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        AddFileSvnSync(line);
        from = to + 1;
    }
}

bool TSyncEngine::CheckConnection(std::string& AInfoError, int& ACodError)
{
    AInfoError.clear();
    ACodError = 0;
    if (IsTypeSetupWebCD(FContext->TypeSetup) && WebCDConnectionCheck)
        return WebCDConnectionCheck(AInfoError, ACodError);
    try {
        const std::string dllDir = FAppInfo.DllDirSvn.empty() ? GetResourceSetupDir(*FContext) : FAppInfo.DllDirSvn;
        const TDatiApp& dati = FAppInfo.DatiApp;
        TSvnEngine engine(dllDir, dati.SvnUser, dati.SvnPwd, dati.SvnURL, SetupDir(), FConfigProxy);
        return engine.CheckConnection(AInfoError, ACodError);
    } catch (const std::exception& e) {
        AInfoError = e.what();
        ACodError = -10;
        return false;
    }
}

// ---- File lists and sizes ----

bool TSyncEngine::ListWorkingCopyEntries(TFileList& AList)
{
    AList.Clear();
    const auto entries = CacheCopy().Entries();
    if (!entries)
        return false;
    for (const TWorkingCopyEntry& entry : *entries)
        if (IsSafeFileListKey(entry.Path)) // a path leading outside the folder is left out
            AList.Add(entry.Path, entry.Size, entry.IsDir, true);
    return !AList.IsEmpty();
}

void TSyncEngine::FillFileList(TFileList& AList)
{
    // Once the working copy is zipped the cache holds the list that was saved with it.
    if (FIsInstallBoot || FSyncState >= TSyncState::syncSaveSvnDir) {
        LoadFileList(AList, true);
        if (FIsInstallBoot || AList.Count() > 0)
            return;
    }
    // An update needs no listing from the server: before its transfer the installed list
    // describes the working copy, afterwards the working copy's own database does.
    if (FSyncOp == TSyncOp::sncopUpdate || FSyncOp == TSyncOp::sncopRepair) {
        if (FSyncState >= TSyncState::syncDownload) {
            if (ListWorkingCopyEntries(AList))
                return;
        } else {
            try {
                LoadFileList(AList, false);
            } catch (const std::exception&) {
                AList.Clear();
            }
            if (!AList.IsEmpty())
                return;
        }
    }
    auto engine = NewSvnEngine();
    engine->OnProgress = [&AList](const TProgressInfo& AInfo) {
        try {
            AList.Add(AInfo.Path, AInfo);
        } catch (...) {
            // An entry the list refuses (a path leading outside the folder) is left out.
        }
    };
    engine->ServerList(FAppInfo.DatiApp.SvnRev);
}

void TSyncEngine::FillFileUpdate(std::vector<std::string>& AList)
{
    auto engine = NewSvnEngine();
    const int installed = engine->WCMaxRevision();
    if (installed < 0)
        return;
    // The files the revisions since the installed one added or changed, from the repository's
    // log: one short answer, where a comparison of the two trees costs a request per file.
    TChangedFiles changed;
    if (!engine->ChangedPaths(installed, FAppInfo.DatiApp.SvnRev,
                              [&changed](const std::string& APath, char AAction, int ANodeKind) {
                                  changed.Add(APath, AAction, ANodeKind);
                              }))
        return;
    const std::vector<std::string> files = changed.Files();
    AList = FileUpdateFromDiff(files, SetupDir());
}

TFileList& TSyncEngine::FileList() { return FLists.FileList(); }
const std::vector<std::string>& TSyncEngine::FileUpdate() { return FLists.FileUpdate(); }
std::int64_t TSyncEngine::FileSizeByName(const std::string& AFileName)
{
    // Asked once per notification of a transfer: the folder's name is worked out (and its
    // folders checked) once for the transfer, not each time.
    return FLists.FileSizeByName(AFileName, FTransferSetupDir.empty() ? SetupDir() : FTransferSetupDir);
}

TSyncSizeSource TSyncEngine::SizeSource() const
{
    const TJobContext& startup = *FContext;
    TSyncSizeSource source;
    source.CreateMaster = startup.CommandLine.IsCreateMaster();
    source.WebCDAvailable = startup.IsWebCDAvailable;
    source.UpdateByWebCD = startup.IsUpdateByWebCD;
    source.WebCDDataFileSize = WebCDDataFileSize;
    return source;
}

std::int64_t TSyncEngine::FilesCheckoutSize() { return FLists.FilesCheckoutSize(SizeSource()); }
std::int64_t TSyncEngine::FilesUpdateSize() { return FLists.FilesUpdateSize(SizeSource(), FSyncOp, SetupDir()); }

void TSyncEngine::LoadFileList(TFileList& AList, bool ACacheSide) const
{
    LoadAppFileList(FAppInfo, ACacheSide, CacheSetupDir(), AList);
}

void TSyncEngine::SaveFileList() { SaveAppFileList(FAppInfo, CacheSetupDir(), FileList()); }

// ---- Steps of the cache working copy ----

void TSyncEngine::CreateSetupDir()
{
    if (FIsInstallBoot) {
        if (FSyncState < TSyncState::syncCreateSetupDir)
            FSyncState = TSyncState::syncCreateSetupDir;
        return;
    }
    if (Cancelled() || FSyncState != TSyncState::syncNone)
        return;
    if (!ForceFolder(SetupDir()))
        throw EOSError("Impossibile creare la cartella \"" + SetupDir() + "\".");
    FSyncState = TSyncState::syncCreateSetupDir;
    Platform::TestStopPoint("cache-made");
    Log(stlgSyncCreateSetupDir);
}

bool TSyncEngine::CreateSvnDir()
{
    if (Cancelled())
        return false;
    if (FSyncState >= TSyncState::syncCreateSvnDir)
        return true;
    // The pristine copies make most of the archive, and most of them are, byte for byte, files
    // the installation holds unchanged: those get a second name instead of being unpacked. The
    // rest of the folder first (its database says which files are unchanged), then the pristine
    // copies still missing.
    RestoreInterruptedAppend(); // a kill mid-append left the installed archive unreadable
    if (TakeKeptWorkingCopy()) {
        Platform::TestStopPoint("kept-taken");
        FSyncState = TSyncState::syncCreateSvnDir;
        Log(stlgSyncCreateSvnDir, "[Zip:0 - UnZip:0]");
        return true;
    }
    const std::string archive = FAppInfo.AppUpdateInfoName(false);
    const std::string setupDir = SetupDir();
    // What an interrupted run left here (part of an archive, or a kept copy it had taken, whose
    // files may have been changed since) is not built on. The run's own files ("~" names: the
    // job's state) stay.
    std::error_code ec;
    std::vector<fs::path> leftovers;
    for (auto entry = fs::directory_iterator(setupDir, ec); !ec && entry != fs::directory_iterator();
         entry.increment(ec))
        if (entry->path().filename().string().rfind('~', 0) != 0)
            leftovers.push_back(entry->path());
    for (const fs::path& entry : leftovers) {
        const bool folder = fs::is_directory(fs::symlink_status(entry, ec));
        if (!(folder ? DeleteFolderTree(entry.string() + "/") : fs::remove(entry, ec)))
            throw EOSError("Impossibile svuotare la cartella \"" + setupDir + "\".");
    }
    const auto onBefore = [this](std::int64_t AMax, const std::string& AInfo) {
        RaiseBefore(OnInitProgressBar, AMax, AInfo);
    };
    const auto onFile = [this](const std::string&, std::int64_t) { ForwardProgress(TProgressInfo{}); };
    int entries = 0, unzipped = 0, linked = 0;
    const Platform::TUniqueFd setupFolder(open(setupDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const std::vector<TUnzipPass> passes{
        {[](const std::string& AName) { return !TCacheWorkingCopy::IsPristineEntry(AName); },
         [&] {
             linked = CacheCopy().LinkPristinesFromInstallation([this] {
                 Platform::TestStopPoint("linking-pristines");
                 ForwardProgress(TProgressInfo{});
             });
         }},
        {[&setupFolder](const std::string& AName) {
             struct stat st {};
             return TCacheWorkingCopy::IsPristineEntry(AName) && fstatat(setupFolder.Get(), AName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
         },
         nullptr},
    };
    FLastFailure = TFailureKind::None;
    const bool ok = UnzipWanted(archive, setupDir, passes, entries, onBefore, FDoCancel, unzipped, onFile);
    unzipped += linked;
    if (ok && unzipped > 0) {
        FSyncState = TSyncState::syncCreateSvnDir;
        Log(stlgSyncCreateSvnDir, "[Zip:" + std::to_string(entries) + " - UnZip:" + std::to_string(unzipped) + "]");
        return true;
    }
    // An archive that cannot be unpacked is no good for the next run either; one whose
    // unpacking the user paused is.
    if (WorkingCopyFailed())
        DeleteUpdateInfo(false);
    if (!Cancelled())
        throw ESyncEngineException("ZIP UpdateInfoName unzip fallito", secUnzipUpdateInfo);
    return false;
}

bool TSyncEngine::UpgradeSvnDir()
{
    TAppInfo installed;
    bool read = false;
    try {
        read = installed.LoadFromFile(FAppInfo.AppInstallInfoName(false));
    } catch (const std::exception&) {
        read = false;
    }
    if (!read || TextUpperCase(installed.DllVerSvn) == TextUpperCase(FAppInfo.DllVerSvn))
        return true;
    if (Cancelled())
        return false;
    auto engine = NewSvnEngine();
    return engine->Upgrade();
}

bool TSyncEngine::CleanupSvnDir()
{
    if (Cancelled())
        return false;
    auto engine = NewSvnEngine();
    bool result = true;
    if (ClearSvnTmp())
        result = engine->Cleanup();
    return result;
}

bool TSyncEngine::ClearSvnTmp()
{
    const std::string tmp = FAppInfo.SetupDirSvn(CacheSetupDir()) + "tmp/";
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(tmp, ec)))
        return true;
    return DeleteFiles(tmp, "*.*");
}

bool TSyncEngine::RelocateSvnDir()
{
    if (Cancelled())
        return false;
    auto engine = NewSvnEngine();
    const bool ok = engine->Relocate();
    if (!ok && !Cancelled())
        throw ESyncEngineException("SVN relocate fallito", secRelocateFailed);
    return ok;
}

bool TSyncEngine::SvnRepair()
{
    if (Cancelled())
        return false;
    if (FSyncState >= TSyncState::syncSvnRepair)
        return true;
    const int entries = FileList().Count();
    RaiseBefore(OnInitProgressBar, entries, TrNoop("State", "Ripristino file in corso..."));
    auto engine = NewSvnEngine();
    engine->OnProgress = [this](const TProgressInfo& AInfo) {
        Platform::TestStopPoint("repairing");
        ForwardProgress(AInfo);
    };
    if (Cancelled())
        return false;
    // Most working files are their pristine copies: they get a second name of it, and the
    // library's repair only rebuilds the files that need translating. A kept copy has its
    // working files already.
    if (!CacheCopy().WasTakenKept())
        CacheCopy().LinkPlainWorkingFiles([this] {
            Platform::TestStopPoint("linking");
            ForwardProgress(TProgressInfo{});
        });
    if (Cancelled())
        return false;
    // An update's transfer restores, from their pristine copies, the working files still
    // missing as it crawls the working copy: a repair beforehand would only ask the server the
    // same once more. The kept copy's working files are the installed ones under a second
    // name: one changed in place since gets its recorded text back first, so that the update
    // never merges into it.
    FLastFailure = TFailureKind::None;
    if (CacheCopy().Repair(*engine, FSyncOp == TSyncOp::sncopUpdate)) {
        SetProgressPerc(entries);
        FSyncState = TSyncState::syncSvnRepair;
        Log(stlgSyncSvnRepair);
        return true;
    }
    if (WorkingCopyFailed())
        DeleteUpdateInfo(false);
    if (!Cancelled())
        throw ESyncEngineException("SVN repair fallito", secRepairFailed);
    return false;
}

void TSyncEngine::RunTransfer(std::int64_t ATotal, bool AIsUpdate)
{
    FSvnEngine = NewSvnEngine();
    FSvnEngine->OnBytes = [this](std::int64_t ABytes) { ForwardBytes(ABytes); };
    FSvnEngine->OnProgress = [this](const TProgressInfo& AInfo) {
        AddFileSvnSync(AInfo.FileInfo);
        NoteLanded(AInfo);
        ForwardProgress(AInfo);
    };
    TTransferEnd end{FSvnEngine, FDownLoadSvn, FPercByBytes, FTickEndDown, FTransferSetupDir};
    FTransferSetupDir = SetupDir();
    FTickStartDown = TickCount();
    if (Cancelled())
        return;
    FLastFailure = TFailureKind::None;
    FDownLoadSvn = true;
    const int revision = FAppInfo.DatiApp.SvnRev;
    const bool ok = AIsUpdate ? CacheCopy().Update(*FSvnEngine, revision) : CacheCopy().Checkout(*FSvnEngine, revision);
    if (ok) {
        CheckSvnSync();
        FSyncState = TSyncState::syncDownload;
        if (AIsUpdate)
            FLists.ForgetFileList(); // the list of the new revision is read from the working copy
        FDownLoadSvn = false;
        FPercByBytes = false;
        SetProgressPerc(ATotal);
        Log(stlgSvnDownLoad);
        return;
    }
    // The installation's saved working copy goes only when the working copy itself failed: not
    // after a pause, a lost connection or refused credentials, which leave it as good as it was.
    if (AIsUpdate && WorkingCopyFailed())
        DeleteUpdateInfo(false);
    if (!Cancelled())
        throw ESyncEngineException(AIsUpdate ? "SVN update fallito" : "SVN checkout fallito",
                                   AIsUpdate ? secUpdateFailed : secCheckoutFailed);
}

void TSyncEngine::SvnCheckout()
{
    if (FIsInstallBoot) {
        if (FSyncState < TSyncState::syncDownload)
            FSyncState = TSyncState::syncDownload;
        return;
    }
    if (!Connected() || Cancelled())
        return;
    if (FSyncState < TSyncState::syncDownload && CleanupSvnDir()) {
        FileList();
        const std::int64_t total = FilesCheckoutSize();
        FPercByBytes = true;
        RaiseBefore(OnBeforeSvnSync, total, TrNoop("State", "Download in corso..."));
        RunTransfer(total, false);
    }
}

void TSyncEngine::SvnUpdate()
{
    if (!Connected() || Cancelled())
        return;
    if (FSyncState < TSyncState::syncDownload && UpgradeSvnDir() && CleanupSvnDir() && RelocateSvnDir() &&
        SvnRepair()) {
        if (FSyncOp == TSyncOp::sncopRepair) {
            FSyncState = TSyncState::syncDownload;
            FLists.ForgetFileList(); // from now on read from the repaired working copy
            Log(stlgSvnDownLoad);
            return;
        }
        FileList();
        FileUpdate();
        // Laid down once, before the first attempt of this transfer: a resumed transfer keeps
        // the first mark, so the files an interrupted attempt wrote still count as changed.
        std::error_code markError;
        if (!fs::exists(fs::symlink_status(TransferMarkName(), markError))) {
            Platform::TUniqueFd mark(open(TransferMarkName().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (!mark.Valid())
                throw EOSError("\"" + TransferMarkName() + "\": " + std::strerror(errno), errno);
        }
        const std::int64_t total = FilesUpdateSize();
        FPercByBytes = true;
        RaiseBefore(OnBeforeSvnSync, total, TrNoop("State", "Download in corso..."));
        RunTransfer(total, true);
    }
}

bool TSyncEngine::CheckSvnSync()
{
    if (FFileSvnSyncCount == 0) {
        DeleteUpdateInfo(false);
        throw ESyncEngineException("FileSvnSync.Count = 0", secFileSvnSyncEmpty);
    }
    const std::string last = FLastFileSvnSync;
    const std::string expected =
        TSvnEngine::NotifyText(ExcludeTrailingPathDelimiter(SetupDir()), 11 /* update completed */);
    if (NamePart(last) == NamePart(expected))
        return true;
    DeleteUpdateInfo(false);
    throw ESyncEngineException("LastInfo \"" + last + "\" diverso da CtrlInfo \"" + expected + "\"",
                               secLastInfoMismatch);
}

bool TSyncEngine::SaveSvnDir()
{
    if (Cancelled())
        return false;
    if (FSyncState >= TSyncState::syncSaveSvnDir)
        return true;
    const std::string svnDir = FAppInfo.SetupDirSvn(CacheSetupDir());
    const std::vector<std::string> files{svnDir, svnDir + "*.*"};
    DeleteUpdateInfo(true);
    // The folder holds about one pristine copy per file of the application: enough for the
    // progress bar, without walking the folder only to count it.
    RaiseBefore(OnInitProgressBar, 2 * static_cast<std::int64_t>(FileList().Count()),
        TrNoop("State", "Salvataggio informazioni di installazione in corso..."));
    int zipped = 0, reused = 0;
    const auto onEntry = [this](const std::string&, std::int64_t) {
        Platform::TestStopPoint("zipping");
        ForwardProgress(TProgressInfo{});
    };
    bool ok = false;
    TZipAppendResult appended = TZipAppendResult::NotPossible;
    if (FSyncOp == TSyncOp::sncopUpdate || FSyncOp == TSyncOp::sncopRepair)
        appended = AppendSvnDir(files, onEntry, zipped, reused);
    if (appended == TZipAppendResult::Appended) {
        ok = true;
    } else if (appended == TZipAppendResult::NotPossible) {
        // Written in full; an update still starts from the installed archive: its pristine
        // copies are named by their checksum, so an entry of the same name and size is taken
        // over as it is stored, and only what the transfer brought is read and packed.
        const std::string archive = FAppInfo.AppUpdateInfoName(true, CacheSetupDir());
        if (FSyncOp == TSyncOp::sncopUpdate || FSyncOp == TSyncOp::sncopRepair)
            ok = ZipFilesReusing(archive, FAppInfo.AppUpdateInfoName(false), TCacheWorkingCopy::IsPristineEntry, files, SetupDir(),
                                 onEntry, nullptr, FDoCancel, zipped, reused);
        else
            ok = ZipFilesAnew(archive, files, SetupDir(), onEntry, nullptr, FDoCancel, zipped);
    }
    if (!ok)
        return false;
    // Recorded before the administrative folder goes: a run killed while it is deleted must not
    // zip what is left of it again.
    FSyncState = TSyncState::syncSaveSvnDir;
    Cancelled();
    // A working copy kept for the next update keeps its administrative folder.
    if (!KeepsWorkingCopy())
        DeleteFolderTree(svnDir);
    // Every file of the folder has its entry: the folder's count is the archive's.
    Log(stlgSyncSaveSvnDir, "[Dir:" + std::to_string(zipped) + " - Zip:" + std::to_string(zipped) + "]");
    return true;
}

std::string TSyncEngine::AppendMarkName() const { return SetupDir() + "~UpdateInfo.size"; }

TZipAppendResult TSyncEngine::AppendSvnDir(const std::vector<std::string>& AFiles, const TZipUpdateEvent& AOnEntry,
                                           int& AZipped, int& AReused)
{
    const std::string installed = FAppInfo.AppUpdateInfoName(false);
    const std::string cacheSide = FAppInfo.AppUpdateInfoName(true, CacheSetupDir());
    const std::string mark = AppendMarkName();
    if (!RestoreInterruptedAppend())
        return TZipAppendResult::NotPossible;
    std::error_code ec;
    // The cache takes the updated archive as a second name: both must be on one file system.
    const std::string cacheFolder = fs::path(cacheSide).parent_path().string();
    ForceFolder(cacheFolder);
    struct stat archiveStat {}, cacheStat {};
    if (lstat(installed.c_str(), &archiveStat) != 0 || !S_ISREG(archiveStat.st_mode) ||
        stat(cacheFolder.c_str(), &cacheStat) != 0 || archiveStat.st_dev != cacheStat.st_dev)
        return TZipAppendResult::NotPossible;
    const std::int64_t size = ZipAppendBaseSize(installed);
    Platform::ReplaceFileAtomically(mark, std::to_string(size) + "\n", 0600);
    const TZipAppendResult result = ZipFilesAppending(
        installed, TCacheWorkingCopy::IsPristineEntry, AFiles, SetupDir(), AOnEntry, FDoCancel, AZipped, AReused,
        [](const std::string&, std::int64_t) { Platform::TestStopPoint("appending"); });
    if (result == TZipAppendResult::Appended) {
        fs::remove(cacheSide, ec);
        fs::create_hard_link(installed, cacheSide, ec);
        if (ec) {
            RestoreZipAppendBase(installed, size);
            fs::remove(mark, ec);
            return TZipAppendResult::NotPossible;
        }
    }
    // Done, or given back whole: the record has served. A file left longer (its cutting back
    // failed) keeps the record for the next start.
    if (result == TZipAppendResult::Appended || ZipAppendBaseSize(installed) == size)
        fs::remove(mark, ec);
    return result;
}

bool TSyncEngine::RestoreInterruptedAppend()
{
    const std::string mark = AppendMarkName();
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(mark, ec)))
        return true;
    try {
        std::ifstream in(mark);
        std::string text;
        std::getline(in, text);
        if (!text.empty() && text.size() < 19 && text.find_first_not_of("0123456789") == std::string::npos)
            RestoreZipAppendBase(FAppInfo.AppUpdateInfoName(false), std::stoll(text));
    } catch (const std::exception& e) {
        WriteLogError(FAppInfo.DatiApp.AppName(), e.what(), 0, static_cast<int>(FSyncOp));
        return false;
    }
    fs::remove(mark, ec);
    return true;
}

void TSyncEngine::DeleteUpdateInfo(bool ACacheSide)
{
    std::error_code ec;
    fs::remove(FAppInfo.AppUpdateInfoName(ACacheSide, CacheSetupDir()), ec);
}

void TSyncEngine::DeleteSetupDir(bool AKeepWhenPaused)
{
    if (FBootCreating)
        return;
    if (AKeepWhenPaused && FOpCancel == TOpCancel::opcPause)
        return;
    // The record of an interrupted append goes with the cache: the installed archive gets its
    // former size back first.
    RestoreInterruptedAppend();
    const std::string folder = SetupDir();
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder, ec)))
        DeleteFolderTree(folder);
}

TCacheWorkingCopy& TSyncEngine::CacheCopy()
{
    if (!FCacheCopy || FCacheCopy->Folder() != SetupDir()) {
        CacheSetupDir(); // checks the temporary area from its top
        FCacheCopy = std::make_unique<TCacheWorkingCopy>(SetupDir(), GetOrvoTempRoot() + "WorkingCopies/",
                                                         FAppInfo.InstallDir());
    }
    return *FCacheCopy;
}

bool TSyncEngine::KeepsWorkingCopy() const
{
    return !FBootCreating && !FIsInstallBoot &&
           (FSyncOp == TSyncOp::sncopInstall || FSyncOp == TSyncOp::sncopUpdate || FSyncOp == TSyncOp::sncopRepair);
}

bool TSyncEngine::TakeKeptWorkingCopy()
{
    try {
        TAppInfo installed;
        const bool sameApplication = FSyncOp == TSyncOp::sncopUpdate || FSyncOp == TSyncOp::sncopRepair;
        if (!sameApplication || !installed.LoadFromFile(FAppInfo.AppInstallInfoName(false))) {
            CacheCopy().DiscardKept();
            return false;
        }
        if (CacheCopy().TakeKept(FAppInfo.AppUpdateInfoName(false), installed.DatiApp.SvnRev))
            return true;
        if (!CacheCopy().KeptRefusal().empty())
            WriteLogError(FAppInfo.DatiApp.AppName(),
                          "Copia di lavoro conservata non usata: " + CacheCopy().KeptRefusal(), 0,
                          static_cast<int>(FSyncOp));
        return false;
    } catch (const std::exception& e) {
        // The installation's archive is the way there is always.
        WriteLogError(FAppInfo.DatiApp.AppName(), std::string("Copia di lavoro conservata non usata: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
    return false;
}

void TSyncEngine::KeepWorkingCopy()
{
    std::error_code ec;
    if (!fs::is_regular_file(fs::symlink_status(FAppInfo.SetupDirSvn(CacheSetupDir()) + "wc.db", ec)))
        return;
    // A record of an append that did not complete is left to DeleteSetupDir, which gives the
    // installed archive its former size back: the copy does not match that archive.
    if (fs::exists(fs::symlink_status(AppendMarkName(), ec)))
        return;
    // What the engine wrote into the working copy is written anew by the next run; the files of
    // the repository stay.
    const std::string updater = SetupDirUpdater();
    std::vector<fs::path> runFiles;
    for (const std::string& file :
         {FAppInfo.AppFilesInfoName(true, CacheSetupDir()),
          FAppInfo.AppInstallInfoName(true, CacheSetupDir()), FAppInfo.AppUpdateInfoName(true, CacheSetupDir()),
          updater + InstallerCopyName(FAppInfo), updater + std::string(InstallerHelperEmpty)})
        fs::remove(file, ec);
    // The run's own files beside the working copy ("~" names: the job's state, the transfer's
    // mark) end with the run.
    for (auto entry = fs::directory_iterator(SetupDir(), ec); !ec && entry != fs::directory_iterator();
         entry.increment(ec))
        if (entry->path().filename().string().rfind('~', 0) == 0 && entry->is_regular_file(ec))
            runFiles.push_back(entry->path());
    for (const fs::path& file : runFiles)
        fs::remove(file, ec);
    ClearSvnTmp();
    CacheCopy().Keep(FAppInfo.AppUpdateInfoName(false), FAppInfo.DatiApp.SvnRev, FSyncOp == TSyncOp::sncopInstall);
}

void TSyncEngine::EndOfRun(int AEndStep)
{
    if (FOpCancel == TOpCancel::opcStop)
        FSyncState = TSyncState::syncNone;
    try {
        if (FSyncState == TSyncState::syncInstalled && KeepsWorkingCopy()) {
            try {
                KeepWorkingCopy();
            } catch (const std::exception& e) {
                // The next update starts from the installation's archive, as without a kept copy.
                WriteLogError(FAppInfo.DatiApp.AppName(),
                              std::string("Copia di lavoro non conservata: ") + e.what(), 0, static_cast<int>(FSyncOp));
            }
        }
        DeleteSetupDir(true);
    } catch (const std::exception& e) {
        // The run's result stands; the cache left behind is removed by the next run.
        WriteLogError(FAppInfo.DatiApp.AppName(), std::string("Cache non eliminata: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
    if (FSyncState == TSyncState::syncInstalled)
        Log(AEndStep);
}

} // namespace OrvoStore
