#include "Syncronize/WebCDDispatch.h"

#include "Descriptor/DownloadSettings.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/ReleaseTrust.h"
#include "Base/Exceptions.h"
#include "Utils/FileTree.h"
#include "Base/TextUtils.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

struct TDispatchState {
    std::unique_ptr<TFilesDispatcher> Description;
    TWebCDFlags Flags;
};

TDispatchState& State()
{
    static TDispatchState state;
    return state;
}

// One path segment of an address: unreserved characters as they are, every other byte as %XX.
std::string EncodeSegment(const std::string& AText)
{
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : AText) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A listed path that stays a path on the download server.
bool IsPlainServerPath(const std::string& APath)
{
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
    return description ? description->FindDataFile(AName) : nullptr;
}

void LogWebCDFlags()
{
    const TWebCDFlags& f = State().Flags;
    if (IsWebCDAvailable())
        WriteLog(stlgExistsWebCD, std::string(f.IsInstallByWebCD ? "-InstallByWebCD" : "") +
                                      (f.IsUpdateByWebCD ? "-UpdateByWebCD" : ""));
    if (IsWebFilesAvailable())
        WriteLog(stlgExistsWebCD, std::string(f.IsInstallByWebFiles ? "-InstallByWebFiles" : "") +
                                      (f.IsUpdateByWebFiles ? "-UpdateByWebFiles" : ""));
}

} // namespace

TWebCDFlags TWebCDFlags::FromOptions(const TDispOptions& AOptions)
{
    TWebCDFlags flags;
    flags.IsInstallByWebCD = AOptions.InstallByDataFiles && AOptions.ExistsDataFiles;
    flags.IsUpdateByWebCD = AOptions.UpdateByDataFiles && AOptions.ExistsDataFiles;
    flags.IsInstallByWebFiles = !flags.IsInstallByWebCD && AOptions.ExistsSetupFiles;
    flags.IsUpdateByWebFiles = !flags.IsUpdateByWebCD && AOptions.ExistsSetupFiles;
    return flags;
}

const TWebCDFlags& WebCDFlags() { return State().Flags; }

bool IsWebCDAvailable()
{
    const TWebCDFlags& f = State().Flags;
    return !Startup().IsSetupOffLine && (f.IsInstallByWebCD || f.IsUpdateByWebCD);
}

bool IsWebFilesAvailable()
{
    const TWebCDFlags& f = State().Flags;
    return !Startup().IsSetupOffLine && (f.IsInstallByWebFiles || f.IsUpdateByWebFiles);
}

const TFilesDispatcher* PackageDescription() { return State().Description.get(); }

void SetPackageDescription(std::unique_ptr<TFilesDispatcher> ADescription, const TWebCDFlags& AFlags)
{
    State().Description = std::move(ADescription);
    State().Flags = AFlags;
    // The rest of the program reads the availability from the start-up context.
    Startup().IsWebCDAvailable = IsWebCDAvailable();
    Startup().IsUpdateByWebCD = AFlags.IsUpdateByWebCD;
}

std::string PackageDescriptionAddress(const TDatiApp& AMaster)
{
    TAppInfo info;
    info.DatiApp = AMaster;
    const double major = std::trunc(AMaster.Versione);
    const std::string version = std::isfinite(major) ? std::to_string(static_cast<long long>(major)) : "0";
    return TDownloadSettings::Load().Base + "/OrvoStore/Info/" + EncodeSegment(AMaster.ProgramName) + "/" +
           EncodeSegment(version) + "/" + EncodeSegment(info.PacchettoSetup()) + "/" +
           std::to_string(AMaster.Id_RilascioOrvoStore) + ".info";
}

// A package description names a handful of data files: a few kilobytes.
constexpr std::int64_t MaxPackageDescriptionBytes = 1024 * 1024;

// The bytes of a downloaded file (bounded by its download); empty when it is missing.
std::string ReadFileBytes(const std::string& AFile, std::int64_t AMax)
{
    std::error_code ec;
    if (!fs::is_regular_file(AFile, ec) || static_cast<std::int64_t>(fs::file_size(AFile, ec)) > AMax || ec)
        return {};
    std::ifstream in(AFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::unique_ptr<TAcHTTPClient> NewHTTPClient(const TConfigProxy& AConfigProxy)
{
    auto client = std::make_unique<TAcHTTPClient>();
    if (AConfigProxy.ExistProxy)
        client->HTTPClient().SetProxy(AConfigProxy);
    client->HTTPClient().CAFile = TDownloadSettings::Load().CaFile;
    return client;
}

bool DownloadPackageDescription(const std::string& AAddress, const std::string& ALocalFile, int AAttempt,
                                const TConfigProxy& AConfigProxy)
{
    const std::string prefix = Startup().MasterAppAtStart.AppName();
    auto logFailure = [&](int ACode, const std::string& AMessage) {
        WriteLogError(prefix,
                      "[_DowloadInfo: " + std::to_string(AAttempt) + "] [-2012] [" + std::to_string(ACode) + "] " +
                          AMessage,
                      -2012);
    };
    try {
        auto client = NewHTTPClient(AConfigProxy);
        client->SetMaxContentLength(MaxPackageDescriptionBytes);
        if (!client->Download(AAddress, ALocalFile))
            throw EAcHTTPException("Download fallito", -2008);
        return true;
    } catch (const EAcHTTPException& e) {
        logFailure(e.ErrorCode(), e.what());
    } catch (const std::exception& e) {
        // The proxy settings could not be used: the attempt fails like a download.
        logFailure(-2000, e.what());
    }
    return false;
}

// The signature published beside the description ("<address>.sig"), checked against the
// description's bytes with the setup's keys. A signature that cannot be fetched counts as none.
static bool VerifyFetchedDescription(const std::string& AAddress, const std::string& ALocalFile,
                              const TConfigProxy& AConfigProxy)
{
    const std::string signatureFile = ALocalFile + SignatureFileSuffix;
    std::error_code ec;
    fs::remove(signatureFile, ec);
    for (int attempt = 1; attempt <= 3; ++attempt) {
        if (attempt > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (DownloadPackageDescription(AAddress + SignatureFileSuffix, signatureFile, attempt, AConfigProxy))
            break;
    }
    const std::string bytes = ReadFileBytes(ALocalFile, MaxPackageDescriptionBytes);
    const std::string signature = ReadFileBytes(signatureFile, MaxPackageDescriptionBytes);
    fs::remove(signatureFile, ec);
    if (!VerifyPackageDescription(bytes, signature, AAddress))
        return false;
    KeepSignedDescription(bytes, signature);
    return true;
}

void FetchPackageDescription(const TConfigProxy& AConfigProxy)
{
    const TDatiApp& master = Startup().MasterAppAtStart;
    const std::string name = master.Nome + "_" + std::to_string(master.Id_RilascioOrvoStore);
    std::string address;
    try {
        address = PackageDescriptionAddress(master);
        // The local name is fixed now: the setup type (part of the cache folder's name) changes
        // once the flags are set.
        const std::string localFile = GetPackageDescriptionFile();
        ForceFolder(fs::path(localFile).parent_path().string());
        std::error_code ec;
        fs::remove(localFile, ec);
        for (int attempt = 1; attempt <= 3; ++attempt) {
            if (attempt > 1)
                std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (DownloadPackageDescription(address, localFile, attempt, AConfigProxy))
                break;
        }
        if (!fs::is_regular_file(localFile, ec))
            return;
        if (SetupVerifiesReleases() && !VerifyFetchedDescription(address, localFile, AConfigProxy)) {
            fs::remove(localFile, ec);
            return;
        }
        auto description = std::make_unique<TFilesDispatcher>();
        const bool recognised = description->Load(localFile) && description->IsEqualNome(name);
        const TWebCDFlags flags = recognised ? TWebCDFlags::FromOptions(description->Options()) : TWebCDFlags{};
        SetPackageDescription(std::move(description), flags);
        if (recognised) {
            fs::remove(localFile, ec);
            // The setup type, and with it the cache folder's name, may have changed: an empty
            // folder of the old name is not left behind.
            fs::remove(fs::path(localFile).parent_path(), ec);
        }
    } catch (const std::exception& e) {
        WriteLogError(address, e.what(), -3001);
    }
    LogWebCDFlags();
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
