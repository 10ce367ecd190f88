#pragma once
// Resumable download of one file over HTTP(S). The bytes go into a companion file named after the
// target plus ".parts"; a later call continues that file with a range request when the server
// allows it, and the file takes its final name only once it has exactly the announced size.
//
// Threading: one thread at a time calls Download (a worker thread); OnProgress runs on that
// thread. SetCancelDownload may be called from any thread and is read at every receive-data
// notification.
#include "Transfer/CurlHTTPClient.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace OrvoStore {

// Error codes of the EAcHTTPException raised by a download.
namespace HTTPErrorCode {
constexpr int Other = -2000;            // transport failure and anything unexpected; the partial file stays
constexpr int Rename = -2001;
constexpr int HeadStatus = -2003;       // the partial file stays
constexpr int ContentLength = -2004;    // the partial file stays
constexpr int RangeStatus = -2005;
constexpr int GetStatus = -2006;
constexpr int PartialTooLarge = -2007;
constexpr int EmptySrcUrl = -2009;
constexpr int EmptyDestFileName = -2010;
} // namespace HTTPErrorCode

class TAcHTTPClient;
class TPartFile; // the open ".parts" file of a running download
class TSha256;

// AStartPosition/AEndPosition: the part of the file being fetched; AContentLength and AReadCount
// belong to the running HTTP transfer (for a range: its length and the bytes of it read so far);
// ATimeStart and ATime are 32-bit millisecond ticks (start of the download, now). Setting Abort
// ends the transfer early; the partial file is kept.
using TAcHTTPProgress = std::function<void(TAcHTTPClient& Sender, std::int64_t AStartPosition,
                                           std::int64_t AEndPosition, std::int64_t AContentLength,
                                           std::int64_t AReadCount, std::int64_t ATimeStart,
                                           std::int64_t ATime, bool& Abort)>;

class TAcHTTPClient {
public:
    TAcHTTPClient();
    ~TAcHTTPClient();
    TAcHTTPClient(const TAcHTTPClient&) = delete;
    TAcHTTPClient& operator=(const TAcHTTPClient&) = delete;

    // True when ADestFileName exists at the end (already before, or completed now); false when
    // the transfer ended early without an error (aborted, or cut short without a transport error),
    // the partial file kept for a later call. Every failure raises EAcHTTPException whose message
    // names source and target.
    bool Download(const std::string& ASrcUrl, const std::string& ADestFileName);

    // The inner client: proxy, time-outs and trusted certificates are set on it.
    TCurlHTTPClient& HTTPClient() noexcept { return *FHTTPClient; }

    const TAcHTTPProgress& OnProgress() const noexcept { return FOnProgress; }
    void SetOnProgress(TAcHTTPProgress AHandler) { FOnProgress = std::move(AHandler); }
    bool CancelDownload() const noexcept { return FCancelDownload.load(); }
    void SetCancelDownload(bool AValue) noexcept { FCancelDownload.store(AValue); }

    // With AValue true, a Download that completes the file also gives its SHA-256, computed on
    // the way: over the kept partial file first, then over the bytes as they are written, so the
    // finished file need not be read again. DownloadDigest answers it (lower-case hexadecimal)
    // after such a Download; it is empty after any other (the target was there already, the
    // transfer ended early or failed, or the digest was not asked for).
    void SetDigestOnTheFly(bool AValue) noexcept { FDigestOnTheFly = AValue; }
    // The most a Download may fetch: a larger announced length is refused before any byte is
    // written (code ContentLength). 0: no limit beyond the announced length itself, which a
    // server can never exceed (code PartialTooLarge, and nothing more is written).
    void SetMaxContentLength(std::int64_t AValue) noexcept { FMaxContentLength = AValue; }
    // The status of the last download's HEAD answer; 0 when none came.
    int LastHeadStatus() const noexcept { return FLastHeadStatus; }
    const std::string& DownloadDigest() const noexcept { return FDownloadDigest; }

    // Positions of the current or last download; -1 before one.
    std::int64_t StartPosition() const noexcept { return FStartPosition; }
    std::int64_t EndPosition() const noexcept { return FEndPosition; }
    std::int64_t ContentLength() const noexcept { return FContentLength; }

private:
    bool DoDownload(const std::string& ASrcUrl, const std::string& ADestFileName, TPartFile& AFile);
    // The HEAD request: sets FContentLength; no value when it was stopped, else whether the
    // server serves ranges.
    std::optional<bool> AskLength(const std::string& ASrcUrl);
    // The body from FStartPosition to FContentLength, appended to the partial file.
    void TransferBody(const std::string& ASrcUrl, TPartFile& AFile);
    std::int64_t FMaxContentLength = 0;
    int FLastHeadStatus = 0;
    bool FBodyTooLong = false; // the server sent more than it announced
    bool RenamePartial(const std::string& APartsName, const std::string& ADestFileName);
    void ReceiveData(std::int64_t AContentLength, std::int64_t AReadCount, bool& AAbort);
    void StartDigest(const std::string& APartsName, std::int64_t AKeptSize);
    void FinishDigest();

    TAcHTTPProgress FOnProgress;
    std::unique_ptr<TCurlHTTPClient> FHTTPClient;
    std::uint32_t FTimeStart = 0;
    std::atomic<bool> FCancelDownload{false};
    std::int64_t FStartPosition = -1;
    std::int64_t FEndPosition = -1;
    std::int64_t FContentLength = -1;
    bool FInBodyTransfer = false; // progress is reported for GETs only, not for the HEAD
    bool FDigestOnTheFly = false;
    std::unique_ptr<TSha256> FDigest; // the running digest of the partial file, while asked for
    std::int64_t FDigestedBytes = 0;  // bytes of the partial file fed to FDigest so far
    std::string FDownloadDigest;
};

} // namespace OrvoStore
