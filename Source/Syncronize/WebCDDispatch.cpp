/*
 * Holds the process-wide package description and its four flags in one function-local static,
 * filled by the fetch and read by the data-file lookups. The fetch runs in order: Prepare builds
 * the address and clears old local copies, DownloadPackageDescriptionAttempts downloads the
 * description with up to three tries (then its signature when the setup verifies releases), and
 * Finish verifies, loads and installs it. DataFileSize, DataFileHash, DataFilePath and
 * DataFileAddress all end in FindListed, so they answer empty until a description is set.
 * NewHTTPClient builds the clients of the attempts and of the server test.
 */
#include "Syncronize/WebCDDispatch.h"

#include "Descriptor/DownloadSettings.h"
#include "Session/SetupLog.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/ReleaseTrust.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Base/TextUtils.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// Description is null and Flags are all false until SetPackageDescription replaces both together.
struct TDispatchState {
    std::unique_ptr<TFilesDispatcher> Description;
    TWebCDFlags Flags;
};

TDispatchState& State()
{
    // Built on first use, so a caller that comes before the fetch still sees a valid empty state.
    static TDispatchState state;
    return state;
}

// One path segment of an address: unreserved characters as they are, every other byte as %XX.
std::string EncodeSegment(const std::string& AText)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : AText) {
        // Each byte is passed to isalnum as unsigned char. Anything else, such as a space or '/',
        // becomes %20 or %2F, so a name cannot add path levels to the address.
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // High nibble first: byte 0x2F gives '2' then 'F'.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A listed path that stays a path on the download server.
bool IsPlainServerPath(const std::string& APath)
{
    // A scheme anywhere or a leading "//" would lead away from the base. For example, a listed
    // "//other/x" is refused, while "a/b", made "/a/b" by the caller, passes.
    if (APath.empty() || APath.find("://") != std::string::npos || APath.rfind("//", 0) == 0)
        return false;
    for (const unsigned char c : APath)
        if (c <= ' ' || c == 0x7F || c == '\\')
            return false;
    return true;
}

const TDispFile* FindListed(const std::string& AName)
{
    const auto& description = State().Description;
    // Null before any description is installed, so every lookup below answers its empty value
    // then.
    return description ? description->FindDataFile(AName) : nullptr;
}

// Only a setup that is not offline fetches a description.
void LogWebCDFlags()
{
    const TWebCDFlags& f = State().Flags;
    // Each line is logged only when one of its pair of flags is set. For example, only
    // IsUpdateByWebCD set logs "-UpdateByWebCD".
    if (IsWebCDAvailable(false))
        WriteLog(stlgExistsWebCD, std::string(f.IsInstallByWebCD ? "-InstallByWebCD" : "") +
                                      (f.IsUpdateByWebCD ? "-UpdateByWebCD" : ""));
    if (IsWebFilesAvailable(false))
        WriteLog(stlgExistsWebCD, std::string(f.IsInstallByWebFiles ? "-InstallByWebFiles" : "") +
                                      (f.IsUpdateByWebFiles ? "-UpdateByWebFiles" : ""));
}

} // namespace

TWebCDFlags TWebCDFlags::FromOptions(const TDispOptions& AOptions)
{
    TWebCDFlags flags;
    flags.IsInstallByWebCD = AOptions.InstallByDataFiles && AOptions.ExistsDataFiles;
    flags.IsUpdateByWebCD = AOptions.UpdateByDataFiles && AOptions.ExistsDataFiles;
    // The web-files flags are the fallback. For example, InstallByDataFiles true but
    // ExistsDataFiles false, with ExistsSetupFiles true, gives IsInstallByWebCD false and
    // IsInstallByWebFiles true.
    flags.IsInstallByWebFiles = !flags.IsInstallByWebCD && AOptions.ExistsSetupFiles;
    flags.IsUpdateByWebFiles = !flags.IsUpdateByWebCD && AOptions.ExistsSetupFiles;
    return flags;
}

const TWebCDFlags& WebCDFlags() { return State().Flags; }

bool IsWebCDAvailable(bool AIsSetupOffLine)
{
    const TWebCDFlags& f = State().Flags;
    return !AIsSetupOffLine && (f.IsInstallByWebCD || f.IsUpdateByWebCD);
}

bool IsWebFilesAvailable(bool AIsSetupOffLine)
{
    const TWebCDFlags& f = State().Flags;
    return !AIsSetupOffLine && (f.IsInstallByWebFiles || f.IsUpdateByWebFiles);
}

const TFilesDispatcher* PackageDescription() { return State().Description.get(); }

void SetPackageDescription(std::unique_ptr<TFilesDispatcher> ADescription, const TWebCDFlags& AFlags)
{
    // The previous description is destroyed here, so a pointer taken earlier from
    // PackageDescription or FindListed no longer points to a live object.
    State().Description = std::move(ADescription);
    State().Flags = AFlags;
}

std::string PackageDescriptionAddress(const TDatiApp& AMaster)
{
    TAppInfo info;
    // TAppInfo is built only to reach PacchettoSetup for the master's data.
    info.DatiApp = AMaster;
    const double major = std::trunc(AMaster.Versione);
    // Keeps only the integer part: Versione 12.5 gives "12". NaN or infinity cannot be cast to an
    // integer and gives "0".
    const std::string version = std::isfinite(major) ? std::to_string(static_cast<long long>(major)) : "0";
    return TDownloadSettings::Load().Base + "/OrvoStore/Info/" + EncodeSegment(AMaster.ProgramName) + "/" +
           EncodeSegment(version) + "/" + EncodeSegment(info.PacchettoSetup()) + "/" +
           std::to_string(AMaster.Id_RilascioOrvoStore) + ".info";
}

// A package description names a handful of data files: a few kilobytes.
constexpr std::int64_t MaxPackageDescriptionBytes = 1024 * 1024;

std::unique_ptr<TAcHTTPClient> NewHTTPClient(const TConfigProxy& AConfigProxy)
{
    auto client = std::make_unique<TAcHTTPClient>();
    // Without a proxy the client's default connection settings stay.
    if (AConfigProxy.ExistProxy)
        client->HTTPClient().SetProxy(AConfigProxy);
    client->HTTPClient().CAFile = TDownloadSettings::Load().CaFile;
    return client;
}

namespace {

// How one attempt ended. A server that answers that it has no such file (404, 410) has said
// all there is to say: asking again would only make every start wait.
enum class TAttemptEnd { Fetched, Failed, NotPublished };

// One attempt; failures are logged under APrefix. Any thread.
TAttemptEnd DownloadAttempt(const std::string& AAddress, const std::string& ALocalFile, int AAttempt,
                            const TConfigProxy& AConfigProxy, const std::string& APrefix, const std::atomic<bool>* AStop)
{
    // Every failure line carries the attempt number, -2012 and the specific code, e.g.
    // "[_DowloadInfo: 2] [-2012] [-2008] ..." for the second try.
    auto logFailure = [&](int ACode, const std::string& AMessage) {
        WriteLogError(APrefix,
                      "[_DowloadInfo: " + std::to_string(AAttempt) + "] [-2012] [" + std::to_string(ACode) + "] " +
                          AMessage,
                      -2012);
    };
    std::unique_ptr<TAcHTTPClient> client;
    try {
        client = NewHTTPClient(AConfigProxy);
        // A HEAD that announces more than 1 MiB is refused before any body byte is written.
        client->SetMaxContentLength(MaxPackageDescriptionBytes);
        if (AStop) {
            // Checked at every notification of the transfer, which comes about once a second
            // also while the server says nothing.
            auto& transfer = client->HTTPClient();
            // The client's own handler is captured and still runs first, so the stop flag only
            // adds one more reason to abort.
            transfer.OnReceiveData = [inner = transfer.OnReceiveData, AStop](std::int64_t ALength, std::int64_t ARead,
                                                                            bool& AAbort) {
                if (inner)
                    inner(ALength, ARead, AAbort);
                AAbort = AAbort || AStop->load();
            };
        }
        if (!client->Download(AAddress, ALocalFile)) {
            // Download answers false, not an exception, when the transfer was aborted or came out
            // short. Only with the stop set is that logged as the user's interruption; otherwise
            // it is raised and logged as -2008 below.
            if (AStop && AStop->load()) {
                logFailure(-2008, "Attesa interrotta dall'utente");
                return TAttemptEnd::Failed;
            }
            throw EAcHTTPException("Download fallito", -2008);
        }
        return TAttemptEnd::Fetched;
    } catch (const EAcHTTPException& e) {
        logFailure(e.ErrorCode(), e.what());
        // The status of this attempt's HEAD, 0 when no HEAD answered or the client could not be
        // built. Only 404 and 410 end the retries; other statuses still retry.
        const int status = client ? client->LastHeadStatus() : 0;
        if (status == 404 || status == 410)
            return TAttemptEnd::NotPublished;
    } catch (const std::exception& e) {
        // The proxy settings could not be used: the attempt fails like a download.
        logFailure(-2000, e.what());
    }
    return TAttemptEnd::Failed;
}

// Checks the description against the signature published beside it ("<address>.sig", fetched
// with it) with the setup's keys; a signature that could not be fetched counts as none. Main thread.
bool VerifyFetchedDescription(const TPackageDescriptionFetch& AFetch)
{
    const std::string signatureFile = AFetch.LocalFile + SignatureFileSuffix;
    // Both files are read with the same 1 MiB ceiling as the download.
    const std::string bytes = ReadSmallFile(AFetch.LocalFile, static_cast<std::size_t>(MaxPackageDescriptionBytes));
    const std::string signature = ReadSmallFile(signatureFile, static_cast<std::size_t>(MaxPackageDescriptionBytes));
    std::error_code ec;
    // The signature file is deleted before the check, so it does not outlive this call whatever
    // the result.
    fs::remove(signatureFile, ec);
    if (!VerifyPackageDescription(bytes, signature, AFetch.Address))
        return false;
    KeepSignedDescription(bytes, signature);
    return true;
}

} // namespace

TPackageDescriptionFetch PreparePackageDescriptionFetch(const TDatiApp& master)
{
    TPackageDescriptionFetch fetch;
    // The expected name joins Nome and the release id: Nome "Alfa" with release 57 gives
    // "Alfa_57", which Finish compares through IsEqualNome.
    fetch.Name = master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore);
    fetch.LogPrefix = master.AppName();
    // Decided once at preparation, so the attempts and Finish agree on whether a signature belongs
    // to this fetch.
    fetch.FetchSignature = SetupVerifiesReleases();
    try {
        fetch.Address = PackageDescriptionAddress(master);
        // The local name is fixed now: the setup type (part of the cache folder's name) changes
        // once the flags are set.
        fetch.LocalFile = GetPackageDescriptionFile();
        ForceFolder(fs::path(fetch.LocalFile).parent_path().string());
        std::error_code ec;
        // Old copies are removed, so a file Finish finds can only come from this run's attempts;
        // the error code makes a missing file harmless.
        fs::remove(fetch.LocalFile, ec);
        fs::remove(fetch.LocalFile + SignatureFileSuffix, ec);
    } catch (const std::exception& e) {
        WriteLogError(fetch.Address, e.what(), -3001);
        // An empty LocalFile is the mark that the attempts and Finish test to do nothing.
        fetch.LocalFile.clear();
    }
    return fetch;
}

void DownloadPackageDescriptionAttempts(const TPackageDescriptionFetch& AFetch, const TConfigProxy& AConfigProxy,
                                        const std::atomic<bool>* AStop)
{
    if (AFetch.LocalFile.empty())
        return;
    auto stopped = [AStop] { return AStop && AStop->load(); };
    auto fetch = [&](const std::string& AAddress, const std::string& ALocalFile) {
        // Up to three tries, 500 ms apart. The stop is checked before each try and again after the
        // pause, so a stop during the pause starts no new try.
        for (int attempt = 1; attempt <= 3 && !stopped(); ++attempt) {
            if (attempt > 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (stopped())
                return false;
            switch (DownloadAttempt(AAddress, ALocalFile, attempt, AConfigProxy, AFetch.LogPrefix, AStop)) {
            case TAttemptEnd::Fetched: return true;
            case TAttemptEnd::NotPublished: return false;
            case TAttemptEnd::Failed: break;
            }
        }
        return false;
    };
    // The signature is asked for only after the description itself arrived, with its own three
    // tries.
    if (fetch(AFetch.Address, AFetch.LocalFile) && AFetch.FetchSignature)
        fetch(AFetch.Address + SignatureFileSuffix, AFetch.LocalFile + SignatureFileSuffix);
}

void FinishPackageDescriptionFetch(const TPackageDescriptionFetch& AFetch)
{
    if (AFetch.LocalFile.empty())
        return;
    try {
        std::error_code ec;
        // No file means every attempt failed or was stopped: description and flags stay as they
        // were, and LogWebCDFlags is not reached.
        if (!fs::is_regular_file(AFetch.LocalFile, ec))
            return;
        if (AFetch.FetchSignature && !VerifyFetchedDescription(AFetch)) {
            // An unverified description is deleted and never loaded, and the installed description
            // and flags are left untouched.
            fs::remove(AFetch.LocalFile, ec);
            return;
        }
        auto description = std::make_unique<TFilesDispatcher>();
        const bool recognised = description->Load(AFetch.LocalFile) && description->IsEqualNome(AFetch.Name);
        // A description that fails to load or names another release is still installed, with all
        // flags false. The lookups may then answer from it while both availability checks say no.
        const TWebCDFlags flags = recognised ? TWebCDFlags::FromOptions(description->Options()) : TWebCDFlags{};
        SetPackageDescription(std::move(description), flags);
        if (recognised) {
            // Only a recognised description's file is removed; an unrecognised one stays on disk.
            fs::remove(AFetch.LocalFile, ec);
            // The setup type, and with it the cache folder's name, may have changed: an empty
            // folder of the old name is not left behind.
            fs::remove(fs::path(AFetch.LocalFile).parent_path(), ec);
        }
    } catch (const std::exception& e) {
        WriteLogError(AFetch.Address, e.what(), -3001);
    }
    // Reached also after a caught exception, logging whatever flags are installed by then.
    LogWebCDFlags();
}

void FetchPackageDescription(const TDatiApp& AMaster, const TConfigProxy& AConfigProxy)
{
    const TPackageDescriptionFetch fetch = PreparePackageDescriptionFetch(AMaster);
    // A null stop: nothing can interrupt the attempts on this single-thread path.
    DownloadPackageDescriptionAttempts(fetch, AConfigProxy, nullptr);
    FinishPackageDescriptionFetch(fetch);
}

std::int64_t DataFileSize(const std::string& ADataFileName)
{
    const TDispFile* file = FindListed(ADataFileName);
    return file && file->BytesSize > 0 ? file->BytesSize : 0;
}

std::string DataFileHash(const std::string& ADataFileName)
{
    const TDispFile* file = FindListed(ADataFileName);
    return file ? file->HashSha256 : std::string();
}

std::string DataFilePath(const std::string& ADataFileName)
{
    const TDispFile* file = FindListed(ADataFileName);
    return file ? file->Path : std::string();
}

std::string DataFileAddress(const TAppInfo& AAppInfo)
{
    // Spaces around the listed path are trimmed before the checks: " data/x.zip" becomes
    // "/data/x.zip", appended to the base.
    std::string path = Trim(DataFilePath(AAppInfo.NameDataFile()));
    if (path.empty())
        return {};
    if (path.front() != '/')
        path = "/" + path;
    if (!IsPlainServerPath(path))
        return {};
    return TDownloadSettings::Load().Base + path;
}

bool DownloadServerTest(const TConfigProxy& AConfigProxy, std::string& AInfoError, int& ACodError)
{
    ACodError = -10;
    AInfoError.clear();
    try {
        auto client = NewHTTPClient(AConfigProxy);
        const THTTPHeadResponse response = client->HTTPClient().Head(TDownloadSettings::Load().Base + "/OrvoStore/test.txt");
        if (response.StatusCode == 200)
            return true;
        // Status 0 means no HTTP answer came. Any other status reports its code and text, e.g.
        // "(403) Forbidden".
        if (response.StatusCode == 0) {
            AInfoError = "Response error";
            return false;
        }
        AInfoError = "(" + std::to_string(response.StatusCode) + ") " + response.StatusText;
        return false;
    } catch (const std::exception& e) {
        AInfoError = e.what();
        return false;
    }
}

} // namespace OrvoStore
