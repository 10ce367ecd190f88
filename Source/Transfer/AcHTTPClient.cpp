/*
 * Downloads a URL to a file through a ".parts" file that survives failed calls and is continued by
 * a byte range on the next call. Download resets the per-call state and turns every failure into
 * EAcHTTPException. DoDownload asks the length by HEAD, opens the partial file, resumes or
 * restarts it, streams the body through TransferBody and renames the complete file. The optional
 * SHA-256 gets the kept bytes once from StartDigest and each new block from the body sink;
 * FinishDigest keeps it only when exactly the announced length was digested.
 */
#include "Transfer/AcHTTPClient.h"

#include "Platform/FileStream.h"
#include "Transfer/Sha256.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Utils/Ticks.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// Pause taken before removing a partial file and before and after each rename.
constexpr auto cSettleDelay = std::chrono::milliseconds(200);

// A file, not a folder of that name.
bool FileExists(const std::string& APath)
{
    std::error_code ec;
    const auto status = fs::status(APath, ec);
    // Any error reading the status counts as absent.
    return !ec && fs::exists(status) && !fs::is_directory(status);
}

// The address as it may appear in a message: a password in its user part is masked.
std::string UrlForMessage(const std::string& AUrl)
{
    const auto schemeEnd = AUrl.find("://");
    if (schemeEnd == std::string::npos)
        return AUrl;
    const auto authorityStart = schemeEnd + 3;
    const auto authorityEnd = AUrl.find_first_of("/?#", authorityStart);
    const auto at = AUrl.rfind('@', authorityEnd == std::string::npos ? AUrl.size() : authorityEnd);
    if (at == std::string::npos || at < authorityStart)
        return AUrl;
    const auto colon = AUrl.find(':', authorityStart);
    if (colon == std::string::npos || colon > at)
        return AUrl;
    return AUrl.substr(0, colon + 1) + "***" + AUrl.substr(at);
}

std::string WrapMessage(const std::string& ASrcUrl, const std::string& ADestFileName, const std::string& AMessage)
{
    return "SrcUrl: " + UrlForMessage(ASrcUrl) + " - " + "DestFileName: " + ADestFileName + "; " + AMessage;
}

void RemovePartial(const std::string& APartsName)
{
    std::this_thread::sleep_for(cSettleDelay);
    std::error_code ec;
    // symlink_status: only a regular file itself is removed, never a link's target or a folder.
    if (fs::is_regular_file(fs::symlink_status(APartsName, ec)))
        fs::remove(APartsName, ec);
}

} // namespace

// The open partial file. Written sequentially from the HTTP stream; closed on every way out.
class TPartFile {
public:
    // Opens an existing file at its end, or creates an empty one.
    void OpenForAppend(const std::string& APath)
    {
        // fmCreate only when the file is missing, so the bytes of an earlier call are kept to be
        // continued.
        FFile = std::make_unique<Platform::TFileStream>(
            APath, FileExists(APath) ? TFileMode::fmOpenReadWrite : TFileMode::fmCreate);
        // Position then equals the kept size, which DoDownload reads as the resume point.
        FFile->Seek(0, TSeekOrigin::soEnd);
    }
    // Empties the file: a new whole-file transfer must not leave stale bytes behind its end.
    void Truncate() { FFile->SetSize(0); }
    std::int64_t Position() { return FFile->Position(); }
    // False when the bytes could not be written (the transfer then stops).
    bool Write(const char* AData, std::size_t ASize) noexcept
    {
        try {
            FFile->Write(AData, ASize);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    std::int64_t FlushedSize() { return FFile->Size(); }
    void Close() { FFile.reset(); }

private:
    std::unique_ptr<Platform::TFileStream> FFile;
};

TAcHTTPClient::TAcHTTPClient() : FHTTPClient(std::make_unique<TCurlHTTPClient>())
{
    // Every notification of the transfer passes through ReceiveData, which applies FCancelDownload
    // and calls the progress handler.
    FHTTPClient->OnReceiveData = [this](std::int64_t AContentLength, std::int64_t AReadCount, bool& AAbort) {
        ReceiveData(AContentLength, AReadCount, AAbort);
    };
}

TAcHTTPClient::~TAcHTTPClient() = default;

void TAcHTTPClient::StartDigest(const std::string& APartsName, std::int64_t AKeptSize)
{
    // Reset on every call, so a digest never mixes two transfers.
    FDigest.reset();
    FDigestedBytes = 0;
    if (!FDigestOnTheFly)
        return;
    FDigest = std::make_unique<TSha256>();
    if (AKeptSize <= 0)
        return;
    // The bytes a previous call left: read back once, before the rest arrives.
    std::ifstream in(APartsName, std::ios::binary);
    std::vector<char> block(1 << 20);
    // Reads in 1 MiB blocks up to AKeptSize. If the file is shorter, FDigestedBytes stays below
    // the length and FinishDigest keeps no digest.
    while (in && FDigestedBytes < AKeptSize) {
        const std::int64_t want = std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), AKeptSize - FDigestedBytes);
        in.read(block.data(), static_cast<std::streamsize>(want));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        FDigest->Update(block.data(), static_cast<std::size_t>(got));
        FDigestedBytes += got;
    }
}

void TAcHTTPClient::FinishDigest()
{
    // Only a digest of exactly the announced bytes describes the file.
    if (FDigest && FDigestedBytes == FContentLength)
        FDownloadDigest = FDigest->FinalHex();
    FDigest.reset();
}

void TAcHTTPClient::ReceiveData(std::int64_t AContentLength, std::int64_t AReadCount, bool& AAbort)
{
    // Only ever turns AAbort on; a handler that ran before may already have asked to abort.
    AAbort = AAbort || FCancelDownload.load();
    // Progress is reported only during the body transfer, not during the HEAD.
    if (!FInBodyTransfer || !FOnProgress)
        return;
    try {
        FOnProgress(*this, FStartPosition, FEndPosition, AContentLength, AReadCount, FTimeStart, TickCount32(), AAbort);
    } catch (...) {
        // A faulty progress handler must not break the transfer.
    }
}

bool TAcHTTPClient::Download(const std::string& ASrcUrl, const std::string& ADestFileName)
{
    // Reset before the argument checks, so a failed call leaves no values from the previous one;
    // FDownloadDigest stays empty unless this call completes a digest.
    FStartPosition = -1;
    FEndPosition = -1;
    FContentLength = -1;
    FDownloadDigest.clear();
    FDigest.reset();
    // Bad arguments touch no file: with an empty target the partial file's name is meaningless.
    if (Trim(ASrcUrl).empty())
        throw EAcHTTPException(WrapMessage(ASrcUrl, ADestFileName, "SrcUrl VUOTO"), HTTPErrorCode::EmptySrcUrl);
    if (Trim(ADestFileName).empty())
        throw EAcHTTPException(WrapMessage(ASrcUrl, ADestFileName, "DestFileName VUOTO"),
                               HTTPErrorCode::EmptyDestFileName);

    // The same name DoDownload uses, needed here to remove the partial file on failure.
    const std::string partsName = ADestFileName + ".parts";
    TPartFile file;
    try {
        return DoDownload(ASrcUrl, ADestFileName, file);
    } catch (const EAcHTTPException& E) {
        FInBodyTransfer = false;
        file.Close();
        // A refused HEAD says nothing about the bytes already here; every other protocol failure
        // makes the next call start from zero.
        if (E.ErrorCode() != HTTPErrorCode::HeadStatus && E.ErrorCode() != HTTPErrorCode::ContentLength)
            RemovePartial(partsName);
        // Rethrown with the same code, the text prefixed by the masked address and the target.
        throw EAcHTTPException(WrapMessage(ASrcUrl, ADestFileName, E.what()), E.ErrorCode());
    } catch (const std::exception& E) {
        // Broken connection, time-out, disk trouble: the partial file stays for the next call.
        FInBodyTransfer = false;
        file.Close();
        throw EAcHTTPException(WrapMessage(ASrcUrl, ADestFileName, E.what()), HTTPErrorCode::Other);
    } catch (...) {
        FInBodyTransfer = false;
        file.Close();
        throw EAcHTTPException(WrapMessage(ASrcUrl, ADestFileName, "errore sconosciuto"), HTTPErrorCode::Other);
    }
}

std::optional<bool> TAcHTTPClient::AskLength(const std::string& ASrcUrl)
{
    FLastHeadStatus = 0;
    // An aborted HEAD gives no answer, which DoDownload turns into false rather than an error.
    const THTTPHeadResponse head = FHTTPClient->Head(ASrcUrl);
    if (head.Aborted)
        return std::nullopt;
    // Set only when HEAD answered, so a 404 stays readable through LastHeadStatus after the throw
    // below.
    FLastHeadStatus = head.StatusCode;
    if (head.StatusCode != 200)
        throw EAcHTTPException("Head con status code " + std::to_string(head.StatusCode) + ": " + head.StatusText,
                               HTTPErrorCode::HeadStatus);
    FContentLength = head.ContentLength;
    if (FContentLength <= 0)
        throw EAcHTTPException("ContentLength \"" + std::to_string(FContentLength) + "\" non è un valore valido",
                               HTTPErrorCode::ContentLength);
    // A limit of 0 or less means no limit.
    if (FMaxContentLength > 0 && FContentLength > FMaxContentLength)
        throw EAcHTTPException("ContentLength " + std::to_string(FContentLength) + " oltre i " +
                                   std::to_string(FMaxContentLength) + " byte attesi",
                               HTTPErrorCode::ContentLength);
    // Only "bytes", letter case ignored, allows a range; a missing header gives false.
    return SameText(head.Header("Accept-Ranges"), "bytes");
}

void TAcHTTPClient::TransferBody(const std::string& ASrcUrl, TPartFile& AFile)
{
    FBodyTooLong = false;
    const THTTPBodySink sink = [this, &AFile](const char* AData, std::size_t ASize) {
        // Never more than announced reaches the disk: a body that goes on is refused.
        if (AFile.Position() + static_cast<std::int64_t>(ASize) > FContentLength) {
            // Lets a refusal of surplus bytes be told apart from a write failure once the transfer
            // returns or throws.
            FBodyTooLong = true;
            return false;
        }
        if (!AFile.Write(AData, ASize))
            return false;
        // Fed in arrival order, after the kept bytes StartDigest read back.
        if (FDigest) {
            FDigest->Update(AData, ASize);
            FDigestedBytes += static_cast<std::int64_t>(ASize);
        }
        return true;
    };
    const auto tooLong = [this] {
        return EAcHTTPException("Il server ha inviato più dei " + std::to_string(FContentLength) +
                                    " byte annunciati",
                                HTTPErrorCode::PartialTooLarge);
    };
    // A range continues what the partial file holds; HTTP ranges name their last byte, so the
    // range ends one before the length.
    const bool continues = FStartPosition > 0;
    FInBodyTransfer = true;
    try {
        // For example, 4000 bytes kept of 10000 asks for bytes 4000 to 9999 and expects 206; from
        // 0, a plain GET expects 200.
        const THTTPTransferResult result = continues
            ? FHTTPClient->GetRange(ASrcUrl, FStartPosition, FEndPosition - 1, sink)
            : FHTTPClient->Get(ASrcUrl, sink);
        FInBodyTransfer = false;
        const int expected = continues ? 206 : 200;
        // An abort with no status is no error here; the short file then makes DoDownload return
        // false.
        if (result.StatusCode != expected && !(result.Aborted && result.StatusCode == 0))
            throw EAcHTTPException(std::string(continues ? "Range" : "Get") + " request con status code \"" +
                                       std::to_string(result.StatusCode) + "\"",
                                   continues ? HTTPErrorCode::RangeStatus : HTTPErrorCode::GetStatus);
    } catch (const EAcHTTPException&) {
        throw;
    } catch (const std::exception&) {
        // A transfer broken because the sink refused surplus bytes is reported as too long, not as
        // the transport's error.
        if (FBodyTooLong)
            throw tooLong();
        throw;
    }
    if (FBodyTooLong)
        throw tooLong();
}

bool TAcHTTPClient::DoDownload(const std::string& ASrcUrl, const std::string& ADestFileName, TPartFile& AFile)
{
    // An existing target counts as already downloaded: no request is made and no digest is set.
    if (FileExists(ADestFileName))
        return true;

    // Clears a cancel left by an earlier call, so it does not abort this one.
    FCancelDownload.store(false);
    FTimeStart = TickCount32();
    const std::string partsName = ADestFileName + ".parts";

    const std::optional<bool> ranges = AskLength(ASrcUrl);
    if (!ranges)
        return false;

    AFile.OpenForAppend(partsName);
    std::int64_t position = AFile.Position();
    // The partial file is already complete: it is digested from disk and renamed without a body
    // request.
    if (position > 0 && position == FContentLength) {
        AFile.Close();
        StartDigest(partsName, position);
        FinishDigest();
        return RenamePartial(partsName, ADestFileName);
    }
    // Without range support a partial file cannot be continued, so it is emptied and the whole
    // body is fetched.
    if (!*ranges && position != 0) {
        AFile.Truncate();
        position = 0;
    }
    FStartPosition = position;
    FEndPosition = FContentLength;
    StartDigest(partsName, position);
    // A position above the length skips the transfer, and the size check below then throws
    // PartialTooLarge, which makes Download remove the partial file.
    if (FStartPosition < FContentLength)
        TransferBody(ASrcUrl, AFile);

    const std::int64_t size = AFile.FlushedSize();
    if (size > 0 && FContentLength > 0) {
        if (size == FContentLength) {
            AFile.Close();
            FinishDigest();
            return RenamePartial(partsName, ADestFileName);
        }
        if (size > FContentLength)
            throw EAcHTTPException("Size " + std::to_string(size) + " maggiore di ContentLength " +
                                       std::to_string(FContentLength),
                                   HTTPErrorCode::PartialTooLarge);
    }
    // A short file stays on disk as the next call's resume point, and this call answers false.
    AFile.Close();
    return false;
}

bool TAcHTTPClient::RenamePartial(const std::string& APartsName, const std::string& ADestFileName)
{
    std::this_thread::sleep_for(cSettleDelay);
    std::error_code ec;
    // Renaming never replaces a file that appeared meanwhile.
    if (fs::exists(fs::symlink_status(ADestFileName, ec)))
        ec = std::make_error_code(std::errc::file_exists);
    else
        fs::rename(APartsName, ADestFileName, ec);
    // An existing target or a failed rename throws Rename, after which Download removes the
    // partial file.
    if (ec)
        throw EAcHTTPException("RenameFile da " + APartsName + " a " + ADestFileName + ": " + ec.message(),
                               HTTPErrorCode::Rename);
    std::this_thread::sleep_for(cSettleDelay);
    return true;
}

} // namespace OrvoStore
