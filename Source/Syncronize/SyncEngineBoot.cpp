// The offline-package side of the sync engine: building an application's data file (a ZIP
// archive of its cache working copy) for an offline package, downloading and checking the data
// file of a web package, and installing from a data file.
#include "Syncronize/SyncEngine.h"

#include "Base/UiText.h"

#include "Session/SetupLog.h"
#include "Syncronize/DataFileEntries.h"
#include "Syncronize/ReleaseTrust.h"
#include "Syncronize/WebCDDispatch.h"
#include "Transfer/ProgressFileStream.h"
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Utils/MessageBox.h"
#include "Base/TextUtils.h"
#include "Utils/XmlText.h"
#include "Utils/ZipHelpers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <thread>
#include <utility>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Returns the steady clock in milliseconds, cut to 32 bits, so it wraps about every 49.7 days.
// DurataDwn subtracts in unsigned 32-bit arithmetic, so a wrap between start and end still gives
// the right span: start 4294967000 and end 704 give 1000 ms, or 1 second.
std::uint32_t TickCount()
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// Uses symlink_status, so a dangling link counts as existing and a link is never followed. When
// the status cannot be read, the type is none and the answer is false.
bool Exists(const std::string& APath)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(APath, ec));
}

// Without an error code it falls back to errno's text. This serves calls such as ForceFolder and
// DeleteFolderTree that report failure only by returning false.
std::string LastErrorText(const std::error_code& AError)
{
    return AError ? AError.message() : std::string(std::strerror(errno));
}

// Shows the master-cache failure to the user and raises it.
[[noreturn]] void FailWithMessage(const std::string& AText)
{
    // The message box comes first, then the exception, with code 0. CreateBoot's catch hands it to
    // ReportError.
    ShowMessageBox(AText, CaptionErrore, Platform::MB_OK | Platform::MB_ICONERROR);
    throw ESyncEngineException(AText, 0);
}

// Attempts in a row that bring no byte of a data file further before its download gives up.
constexpr int DataFileAttemptsWithoutProgress = 3;

// The job's own state file lives in the working copy while it is built; it is no part of it.
constexpr const char* JobStateFileName = "~State.Info";

} // namespace

// The path depends on whether the command line creates an offline package, whether web-CD data is
// available, and on the cache folder. CreateBoot, the download and the unpack all use it, so they
// agree on the file.
std::string TSyncEngine::BootFileData() const
{
    return FAppInfo.BootFileData(FContext->CommandLine.IsCreateBoot(), FContext->IsWebCDAvailable, CacheSetupDir());
}

// ---- CreateBoot ----

void TSyncEngine::CreateBoot()
{
    // Stays true until the try block below has finished, whatever its outcome. The package is
    // built as an install operation.
    FBootCreating = true;
    FSyncOp = TSyncOp::sncopInstall;
    try {
        const TJobContext& startup = *FContext;
        const bool createMaster = startup.CommandLine.IsCreateMaster();
        const std::string dataFile = BootFileData();
        const std::string dataDir = FAppInfo.BootDirDataFiles(startup.CommandLine.IsCreateBoot(),
                                                              startup.IsWebCDAvailable, CacheSetupDir());
        const std::string masterCopy = startup.DirCacheDataFilesMaster.empty()
                                           ? std::string()
                                           : startup.DirCacheDataFilesMaster + FAppInfo.NameDataFile();
        // Exactly one source is chosen. Without -CREATEMASTER and with web data, the web package's
        // data file is downloaded. With -CREATEMASTER and an existing master copy, that copy is
        // taken. Otherwise the package is built from a fresh install of the cache working copy.
        if (!createMaster && startup.IsWebCDAvailable) {
            DownLoadFileBoot();
        } else if (createMaster && !masterCopy.empty() && Exists(masterCopy)) {
            if (!ForceFolder(dataDir))
                FailWithMessage(dataDir + "\r\nAcCreateAllDir FALLITA!!!\r\n" + LastErrorText({}));
            Sleep(200);
            std::error_code ec;
            // overwrite_existing replaces a data file left by an earlier run.
            if (!fs::copy_file(masterCopy, dataFile, fs::copy_options::overwrite_existing, ec))
                FailWithMessage("DA:- " + masterCopy + "\r\nA:- " + dataFile + "\r\nCopyFile FALLITA!!!\r\n" +
                                LastErrorText(ec));
        } else {
            // The && chain short-circuits. Zipping runs only when Install reached syncInstalled,
            // and checking runs only after a successful zip. A paused or failed install therefore
            // never produces a package or a master copy.
            Install();
            // Only a complete working copy makes a package.
            const bool built = FSyncState == TSyncState::syncInstalled && ZipBootFile() && CheckBootFile();
            // The master cache is filled only when it has no copy yet, so an existing master copy
            // is never replaced.
            if (createMaster && !masterCopy.empty() && built && Exists(dataFile) && !Exists(masterCopy)) {
                std::error_code ec;
                // The result is not checked here; a folder that could not be made shows up as the
                // copy's failure.
                ForceFolder(startup.DirCacheDataFilesMaster);
                if (!fs::copy_file(dataFile, masterCopy, fs::copy_options::none, ec))
                    FailWithMessage(dataFile + "\r\nCOPIA NELLA CACHE FALLITA!!!\r\n" + LastErrorText(ec));
            }
        }
    } catch (const std::exception& e) {
        // Every failure, including FailWithMessage, goes to the owner through ReportError, so
        // CreateBoot itself never throws.
        ReportError(e);
    }
    FBootCreating = false;
    try {
        // Runs after every outcome. Its argument asks to keep the cache when the run was paused,
        // so a later call can resume.
        DeleteSetupDir(true);
    } catch (const std::exception& e) {
        // The package is made; the cache left behind is removed by the next run.
        WriteLogError(FAppInfo.DatiApp.AppName(), std::string("Cache non eliminata: ") + e.what(), 0,
                      static_cast<int>(FSyncOp));
    }
}

// The ZIP is given the working copy folder itself, each top-level file, and each top-level
// subfolder twice: as the folder and as its "*.*" pattern. The job's state file is left out at the
// top level only.
bool TSyncEngine::ZipBootFile()
{
    if (Cancelled())
        return false;
    const std::string dataFile = BootFileData();
    ForceFolder(fs::path(dataFile).parent_path().string());
    const std::string setupDir = SetupDir();
    // The working copy folder and everything below it but the job's state file.
    std::vector<std::string> files{setupDir};
    std::error_code ec;
    for (fs::directory_iterator it(setupDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == JobStateFileName)
            continue;
        // symlink_status keeps a link to a folder as a single file entry; the link is not
        // followed.
        if (it->symlink_status(ec).type() == fs::file_type::directory) {
            files.push_back(setupDir + name + "/");
            files.push_back(setupDir + name + "/*.*");
        } else {
            files.push_back(setupDir + name);
        }
    }
    // The previous data file is removed so the archive is written anew; a missing file is not an
    // error.
    fs::remove(dataFile, ec);
    int count = 0;
    // The count skips every file named like the job's state file, at any depth, and sizes the
    // progress bar at twice that count.
    WalkFiles(setupDir, nullptr, [&count](const std::string&, void*, const fs::directory_entry& AEntry) {
        count += AEntry.path().filename() != JobStateFileName;
    });
    RaiseBefore(OnInitProgressBar, 2 * static_cast<std::int64_t>(count),
        TrNoop("State", "Generazione del setup offline in corso..."));
    int zipped = 0;
    const bool ok = ZipFiles(
        dataFile, files, CacheSetupDir(), [this](const std::string&, std::int64_t) { ForwardProgress(TProgressInfo{}); },
        nullptr, FDoCancel, zipped);
    if (ok)
        Log(stlgSyncSaveDataFile, "[Dir:" + std::to_string(count) + " - Zip:" + std::to_string(zipped) + "]");
    return ok;
}

// Never answers false. When cancelled it answers true without checking anything. Otherwise every
// file-list entry that is not a folder and has a non-blank FileInfo must be in the archive,
// compared without regard to case. The first missing one raises, with a message box too under
// -CREATEMASTER.
bool TSyncEngine::CheckBootFile()
{
    if (Cancelled())
        return true;
    const std::string dataFile = BootFileData();
    const std::string folder = fs::path(ExcludeTrailingPathDelimiter(SetupDir())).filename().string() + "/";
    std::vector<std::string> entries;
    ListZipEntries(dataFile, "", entries);
    std::set<std::string> names;
    for (std::string entry : entries) {
        // Removes the working copy folder's name from each entry name. For example,
        // "Copy/bin/a.dll" becomes "bin/a.dll", matching the file list's relative keys.
        ReplaceText(entry, folder, "");
        names.insert(TextUpperCase(entry));
    }
    for (const TFileListEntry& entry : FileList()) {
        if (entry.Info.IsDir || Trim(entry.Info.FileInfo).empty())
            continue;
        // Folder keys may end in a slash, so the slash is dropped to match the names built from
        // ZIP entries.
        const std::string name = WithoutTrailingSlashes(entry.Key);
        if (names.count(TextUpperCase(name)))
            continue;
        const std::string text = "Verifica del file " + dataFile + ":\r\n\"" + name + "\" - MANCANTE";
        if (FContext->CommandLine.IsCreateMaster())
            ShowMessageBox(text, CaptionErrore, Platform::MB_OK | Platform::MB_ICONERROR);
        throw ESyncEngineException(text, 0);
    }
    return true;
}

// ---- InstallBoot ----

void TSyncEngine::InstallBoot()
{
    // LoadFileBoot reads this flag. Install does not throw, so the flag is always reset.
    FIsInstallBoot = true;
    Install();
    FIsInstallBoot = false;
}

// The generic error text and code are set first, so a failure that recorded nothing more specific
// still raises something. Once the state is syncDownload, the step is skipped, so a resumed run
// does not download again. There are at most two rounds of download and check: a failed download
// ends them, while a hash mismatch deletes the file and allows one more round.
bool TSyncEngine::DownLoadFileBoot()
{
    FDataFileErrorText = "DownLoadFileBoot fallito";
    FDataFileErrorCode = -2011;
    if (!Connected() || Cancelled() || FSyncState >= TSyncState::syncDownload)
        return false;
    const std::string target = BootFileData();
    ForceFolder(fs::path(target).parent_path().string());
    ForceFolder(SetupDir());
    const std::string source = DataFileAddress(FAppInfo);
    Log(stlgStartDataDownLoad);
    bool ok = false;
    for (int attempt = 1; attempt <= 2 && !ok; ++attempt) {
        if (attempt > 1)
            Sleep(500);
        if (!DownloadDataFile(source, target))
            break;
        ok = CheckDataFile(source, target, attempt);
    }
    if (ok) {
        FSyncState = TSyncState::syncDownload;
        Log(stlgEndDataDownLoad);
        return true;
    }
    // A pause or stop is not a failure; only an uncancelled run raises, so the owner gets the
    // recorded error.
    if (!Cancelled())
        throw EAcHTTPException(FDataFileErrorText, FDataFileErrorCode);
    return false;
}

// Progress is counted in bytes against FilesCheckoutSize. DownLoadSvn and PercByBytes are set for
// readers on other threads, and the two ticks bracket the transfer for DurataDwn.
bool TSyncEngine::DownloadDataFile(const std::string& ASource, const std::string& ATarget)
{
    const std::int64_t total = FilesCheckoutSize();
    FPercByBytes = true;
    RaiseBefore(OnBeforeSvnSync, total, TrNoop("State", "Download in corso..."));
    FTickStartDown = TickCount();
    FDownLoadSvn = true;
    FDataFileDigest.clear();
    const std::string appName = FAppInfo.DatiApp.AppName();
    // What earlier attempts (also of earlier runs) kept of the file: a continued transfer starts there.
    std::error_code sizeError;
    // A ".parts" file kept by earlier attempts or runs sets the starting position. When it cannot
    // be measured, the start is 0.
    const auto kept = fs::file_size(ATarget + ".parts", sizeError);
    std::int64_t reached = sizeError ? 0 : static_cast<std::int64_t>(kept);
    // FDataFileReached lasts for the engine's life, so TransferAdvance grows only with bytes
    // beyond any earlier attempt.
    FDataFileReached = std::max(FDataFileReached, reached);
    bool result = false;
    try {
        bool done = false;
        bool aborted = false;
        // A cut connection is tried again for as long as each attempt takes the file further;
        // only attempts in a row that moved nothing end the download.
        int attemptsWithoutProgress = 0;
        // Each attempt that moves the file further resets the counter, so only three attempts in a
        // row without progress end the loop. For example, attempts reaching 40 MB and then 70 MB,
        // followed by three stuck attempts, stop after the fifth attempt.
        for (int attempt = 1; attemptsWithoutProgress < DataFileAttemptsWithoutProgress && !done && !aborted;
             ++attempt) {
            if (attemptsWithoutProgress > 0)
                Sleep(1000);
            const std::int64_t reachedBefore = reached;
            try {
                auto client = NewHTTPClient(FConfigProxy);
                // Every progress report asks DoCancel first. An abort sets the flag that ends the
                // loop without raising "Download fallito".
                client->SetOnProgress([this, &aborted, &reached](TAcHTTPClient&, std::int64_t AStart, std::int64_t,
                                                                 std::int64_t, std::int64_t ARead, std::int64_t,
                                                                 std::int64_t, bool& AAbort) {
                    TOpCancel reason = TOpCancel::opcNone;
                    DoCancel(AAbort, reason, nullptr);
                    if (AAbort) {
                        aborted = true;
                        return;
                    }
                    NoteDataFilePosition(AStart + ARead, reached);
                    ForwardBytes(AStart + ARead);
                });
                client->SetDigestOnTheFly(true);
                // The package description announces the data file's size: nothing larger is fetched.
                client->SetMaxContentLength(DataFileSize(FAppInfo.NameDataFile()));
                done = client->Download(ASource, ATarget);
                // Read after every attempt, so CheckDataFile sees the digest of the last attempt
                // only.
                FDataFileDigest = client->DownloadDigest();
                if (!done && !aborted)
                    WriteLogError(appName, "[_DownLoadFalse: " + std::to_string(attempt) + "] [-2008] Download fallito",
                                  -2008);
            } catch (const EAcHTTPException& e) {
                WriteLogError(appName,
                              "[_DownloadException: " + std::to_string(attempt) + "] [" +
                                  std::to_string(e.ErrorCode()) + "] " + e.what(),
                              e.ErrorCode());
            }
            attemptsWithoutProgress = reached > reachedBefore ? 0 : attemptsWithoutProgress + 1;
        }
        if (done) {
            // A finished download invalidates the file lists and notifications of any earlier
            // transfer.
            FLists.Empty();
            ClearFileSvnSync();
            result = true;
        } else if (!aborted) {
            throw EAcHTTPException("Download fallito", -2008);
        }
    } catch (const std::exception& e) {
        // Every failure, including the one thrown just above, is reported as a connection error;
        // the owner decides through OnCancel.
        bool cancel = true;
        TOpCancel reason = TOpCancel::opcConnectionError;
        DoCancel(cancel, reason, &e);
        result = false;
    }
    // Reset after every outcome that reaches here, so other threads see the transfer has ended;
    // the end tick closes DurataDwn's span.
    FDownLoadSvn = false;
    FPercByBytes = false;
    FTickEndDown = TickCount();
    return result;
}

// Compares the data file's SHA-256 with the hash the description lists. An empty listed hash never
// matches, so the file is then deleted as invalid.
bool TSyncEngine::CheckDataFile(const std::string& ASource, const std::string& ATarget, int AAttempt)
{
    const std::string expected = TextLowerCase(DataFileHash(FAppInfo.NameDataFile()));
    // The download computes the digest of the bytes it writes (a resumed one over the kept part
    // first); the file is read again only when the download found it complete already.
    std::string actual = std::exchange(FDataFileDigest, std::string());
    if (!actual.empty()) {
        RaiseBefore(OnInitProgressBar, 0, TrNoop("State", "Verifica file in corso..."));
    } else {
        // When no digest came from the download, the file is read again. The progress bar counts
        // its digest blocks.
        TProgressFileStream stream(ATarget, TFileMode::fmOpenRead);
        stream.SetTimeDiff(0);
        RaiseBefore(OnInitProgressBar, stream.Size() / TProgressFileStream::DigestBlockSize,
            TrNoop("State", "Verifica file in corso..."));
        stream.SetOnProgress([this](TProgressFileStream&, std::int64_t, std::int64_t, std::int64_t, std::uint32_t,
                                    std::uint32_t) { ForwardProgress(TProgressInfo{}); });
        try {
            actual = TextLowerCase(stream.Digest(FDoCancel));
        } catch (const EDigestCancelled&) {
            // A cancelled digest leaves the file in place and records no error text.
            return false;
        }
    }
    if (!expected.empty() && actual == expected)
        return true;
    Sleep(500);
    std::error_code ec;
    // A mismatched file is deleted so the next round or run downloads it again; the error text and
    // code are what DownLoadFileBoot raises.
    fs::remove(ATarget, ec);
    FDataFileErrorText = "hash: " + actual + " del file (" + ASource + "): " + ATarget + " NON VALIDO";
    FDataFileErrorCode = -2002;
    WriteLogError(FAppInfo.DatiApp.AppName(),
                  "[CheckDataFile: " + std::to_string(AAttempt) + "] [-2002] " + FDataFileErrorText, -2002);
    return false;
}

// Acts only for InstallBoot; other flows get true. The data file is unpacked into the cache
// folder, and its entries are checked before anything is written.
bool TSyncEngine::LoadFileBoot()
{
    if (!FIsInstallBoot)
        return true;
    const std::string dataFile = BootFileData();
    const std::string release = std::to_string(FAppInfo.DatiApp.Id_RilascioOrvoStore);
    // For example, Nome "Gest" and release 57 give "~Gest_57", the second top-level name the
    // archive may hold besides "~57".
    const std::string oldName = "~" + FAppInfo.DatiApp.Nome + "_" + release;
    // An offline package's data file is only unpacked when it is the one the maker signed.
    if (FContext->IsSetupOffLine)
        CheckOfflineDataFile(FAppInfo.NameDataFile(), dataFile);
    // Every entry must stay inside the application's working copy before anything is written.
    std::error_code sizeError;
    const auto dataFileBytes = static_cast<std::int64_t>(fs::file_size(dataFile, sizeError));
    CheckDataFileEntries(dataFile, {"~" + release, oldName},
                         DataFileUnpackLimit(FAppInfo.DatiApp.DirSizeMByte, sizeError ? 0 : dataFileBytes));
    int entries = 0, unzipped = 0;
    const bool ok = UnzipAll(
        dataFile, CacheSetupDir(), entries,
        [this](std::int64_t AMax, const std::string&) { RaiseBefore(OnInitProgressBar, AMax, ""); }, nullptr,
        FDoCancel, unzipped, [this](const std::string&, std::int64_t) { ForwardProgress(TProgressInfo{}); });
    if (!ok)
        return false;
    const std::string setupDir = SetupDir();
    const std::string oldDir = CacheSetupDir() + oldName + "/";
    Sleep(200);
    std::error_code ec;
    // When the archive held the "~Nome_release" folder, it becomes the working copy. Any existing
    // SetupDir is deleted first, so the rename has a free target.
    if (fs::is_directory(fs::symlink_status(ExcludeTrailingPathDelimiter(oldDir), ec))) {
        if (Exists(ExcludeTrailingPathDelimiter(setupDir))) {
            if (!DeleteFolderTree(setupDir))
                throw ESyncEngineException("LoadFileBoot: Delete " + setupDir + " " + LastErrorText({}), 11);
            Sleep(500);
        }
        // Up to three renames, 1 second apart; the third failure raises with code 13.
        for (int attempt = 1;; ++attempt) {
            fs::rename(ExcludeTrailingPathDelimiter(oldDir), ExcludeTrailingPathDelimiter(setupDir), ec);
            if (!ec)
                break;
            if (attempt == 3)
                throw ESyncEngineException("LoadFileBoot: Rename from " + oldDir + " to " + setupDir + " " + ec.message(),
                                           13);
            Sleep(1000);
        }
        Sleep(200);
    }
    Log(stlgSyncLoadDataFile, "[Zip:" + std::to_string(entries) + " - UnZip:" + std::to_string(unzipped) + "]");
    return true;
}

} // namespace OrvoStore
