/*
 * Runs single HTTP(S) requests over one reused libcurl handle. Head, Get and GetRange each build a
 * TRequest, and Perform applies the client's options, runs the transfer, and turns libcurl's
 * result into a normal return or an EHTTPClientError. TRequest is the per-request state handed to
 * libcurl's callbacks: OnHeader gathers the last response's status text and headers, and OnWrite
 * passes the body to the sink only for the accepted status. OnXferInfo forwards progress, honours
 * an abort, and enforces an idle limit and a minimum rate on the boot clock. Exceptions from
 * callbacks are stored and rethrown after the transfer, never thrown through libcurl.
 */
#include "Transfer/CurlHTTPClient.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Platform/BootClock.h"
#include "Transfer/StallWatch.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <exception>

#ifndef ORVOSTORE_VERSION
// Used only in the default user agent, for example "OrvoStore/0".
#define ORVOSTORE_VERSION "0"
#endif

namespace OrvoStore {
namespace {

// Digits only, no sign, no blanks; false on overflow.
bool ParseNonNegative(std::string_view AText, std::int64_t& AValue)
{
    if (AText.empty())
        return false;
    // "12a" stops at 'a' and fails the end check. "-5" parses but fails the sign check. A value
    // beyond the int64 range sets result_out_of_range.
    auto [end, ec] = std::from_chars(AText.data(), AText.data() + AText.size(), AValue);
    return ec == std::errc() && end == AText.data() + AText.size() && AValue >= 0;
}

} // namespace

// One per call, living on the caller's stack for the whole transfer; its address is the user
// pointer of every callback.
struct TCurlHTTPClient::TRequest {
    CURL* Handle = nullptr;
    std::string Url;
    bool HeadOnly = false;
    std::string Range;               // "first-last" or "first-", empty for the whole body
    // 0 for a HEAD, 200 for Get, 206 for GetRange.
    long AcceptedStatus = 0;         // the only status whose body reaches the sink
    const THTTPBodySink* Sink = nullptr;
    const THTTPReceiveEvent* OnReceive = nullptr;

    // Filled while the request runs.
    int StatusCode = 0;
    std::string StatusText;
    std::vector<std::pair<std::string, std::string>> Headers;
    bool StatusChecked = false;
    bool Rejected = false;           // the status was not the accepted one; the body was dropped
    bool SinkFailed = false;
    bool Aborted = false;
    bool TimedOut = false;
    std::exception_ptr CallbackError;
    int IdleLimitMs = 0;
    // Starts at -1 so the first progress call, even at 0 bytes, counts as activity.
    std::int64_t LastBytes = -1;
    // The span the transfer rate is measured over (MinimumTransferRate, StallWatch.h).
    std::chrono::steady_clock::time_point SpanStart = Platform::BootClockNow();
    std::int64_t SpanBytes = 0;
    bool TooSlow = false;
    // Time the process ran counts, not time it was stopped or the system slept (StallWatch.h).
    std::chrono::steady_clock::time_point LastActivity = Platform::BootClockNow();
    TClockGap Gap;
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    // Notes an observation of the clock; after a time the process did not run, the silence
    // starts anew.
    std::chrono::steady_clock::time_point Observe()
    {
        const auto now = Platform::BootClockNow();
        if (Gap.Jumped(now)) {
            LastActivity = now;
            SpanStart = now;
            // The span restarts from the bytes already seen, clamped to 0 before any progress, so
            // only bytes after the gap are measured.
            SpanBytes = std::max<std::int64_t>(LastBytes, 0);
        }
        return now;
    }

    // Called once per header line, including the status line and the blank line ending the
    // headers. Returning fewer bytes than given would fail the transfer. For "HTTP/1.1 206 Partial
    // Content" the text is "Partial Content"; for "HTTP/2 200" there is no second space, so it
    // stays empty.
    static size_t OnHeader(char* AData, size_t ASize, size_t ACount, void* AUser)
    {
        auto& self = *static_cast<TRequest*>(AUser);
        const size_t bytes = ASize * ACount;
        self.LastActivity = self.Observe();
        std::string_view line(AData, bytes);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after a redirect or an authentication round): forget the last.
            self.Headers.clear();
            self.StatusText.clear();
            const auto firstSpace = line.find(' ');
            if (firstSpace != std::string_view::npos) {
                std::string_view rest = line.substr(firstSpace + 1);
                const auto secondSpace = rest.find(' ');
                if (secondSpace != std::string_view::npos)
                    self.StatusText = Trim(std::string(rest.substr(secondSpace + 1)));
            }
        } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
            self.Headers.emplace_back(Trim(std::string(line.substr(0, colon))),
                                      Trim(std::string(line.substr(colon + 1))));
        }
        return bytes;
    }

    // The status is checked once, at the first body chunk. Returning 0 makes libcurl end with
    // CURLE_WRITE_ERROR, which Perform tells apart by Rejected and SinkFailed.
    static size_t OnWrite(char* AData, size_t ASize, size_t ACount, void* AUser)
    {
        auto& self = *static_cast<TRequest*>(AUser);
        const size_t bytes = ASize * ACount;
        if (!self.StatusChecked) {
            self.StatusChecked = true;
            long code = 0;
            curl_easy_getinfo(self.Handle, CURLINFO_RESPONSE_CODE, &code);
            if (code != self.AcceptedStatus || !self.Sink) {
                // An error page or a whole file where a range was asked: never mixed into the target.
                self.Rejected = true;
                return 0;
            }
        }
        if (self.Rejected)
            return 0;
        try {
            if (!(*self.Sink)(AData, bytes)) {
                self.SinkFailed = true;
                return 0;
            }
        } catch (...) {
            self.CallbackError = std::current_exception();
            return 0;
        }
        return bytes;
    }

    // Used for HEAD requests; it accepts any bytes so they can never raise a write error.
    static size_t OnDiscard(char*, size_t ASize, size_t ACount, void*) { return ASize * ACount; }

    // A nonzero return ends the transfer with CURLE_ABORTED_BY_CALLBACK. The caller's event runs
    // first, so its abort takes precedence over both time-outs.
    static int OnXferInfo(void* AUser, curl_off_t ADlTotal, curl_off_t ADlNow, curl_off_t, curl_off_t)
    {
        auto& self = *static_cast<TRequest*>(AUser);
        bool abort = false;
        if (self.OnReceive && *self.OnReceive) {
            try {
                (*self.OnReceive)(static_cast<std::int64_t>(ADlTotal), static_cast<std::int64_t>(ADlNow), abort);
            } catch (...) {
                self.CallbackError = std::current_exception();
                return 1;
            }
        }
        if (abort) {
            self.Aborted = true;
            return 1;
        }
        // An idle time-out rather than curl's low-speed check: that one averages over several
        // seconds and lets a stalled transfer hang far longer than asked, and counts the time
        // the process was stopped as the server's.
        const auto now = self.Observe();
        const auto limit = std::chrono::milliseconds(self.IdleLimitMs);
        // With IdleLimitMs 30000, a count stuck at 5000 bytes for more than 30 s of running time
        // ends the transfer.
        if (ADlNow != self.LastBytes) {
            self.LastBytes = ADlNow;
            self.LastActivity = now;
        } else if (now - self.LastActivity > limit) {
            self.TimedOut = true;
            return 1;
        }
        // A trickle holds the setup as long as silence would: each span of the limit must bring
        // the minimum rate.
        if (now - self.SpanStart >= limit) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - self.SpanStart).count();
            if (static_cast<std::int64_t>(ADlNow) - self.SpanBytes < MinimumTransferRate * seconds) {
                self.TimedOut = self.TooSlow = true;
                return 1;
            }
            self.SpanStart = now;
            self.SpanBytes = static_cast<std::int64_t>(ADlNow);
        }
        return 0;
    }
};

// Answers the first header whose name SameText matches, taken from the last response only. It
// answers an empty string when none matches, which ParseNonNegative refuses.
std::string THTTPHeadResponse::Header(const std::string& AName) const
{
    for (const auto& [name, value] : Headers)
        if (SameText(name, AName))
            return value;
    return {};
}

TCurlHTTPClient::TCurlHTTPClient() = default;

// Without a proxy the settings have an empty Host, which ApplyProxyOptions turns into a direct
// connection. The port is trimmed and must lie in 1..65535, so "", "0" and "70000" throw.
THTTPProxySettings ProxySettingsOf(const TConfigProxy& AConfigProxy)
{
    if (!AConfigProxy.ExistProxy)
        return {};
    std::int64_t port = 0;
    if (!ParseNonNegative(Trim(AConfigProxy.Port), port) || port < 1 || port > 65535)
        throw EConvertError("\"" + AConfigProxy.Port + "\" non è un numero di porta valido");
    THTTPProxySettings settings;
    settings.Host = AConfigProxy.Host;
    settings.Port = static_cast<int>(port);
    settings.Scheme = "http";
    settings.Username = AConfigProxy.Username;
    settings.Password = AConfigProxy.Password;
    return settings;
}

void ApplyProxyOptions(CURL* AHandle, const THTTPProxySettings& AProxy)
{
    // An empty proxy string together with NOPROXY "*" keeps libcurl from picking up a proxy from
    // environment variables.
    if (AProxy.Host.empty()) {
        curl_easy_setopt(AHandle, CURLOPT_PROXY, ""); // only the user's own settings count
        curl_easy_setopt(AHandle, CURLOPT_NOPROXY, "*");
        return;
    }
    const bool ipv6Literal = AProxy.Host.find(':') != std::string::npos && AProxy.Host.front() != '[';
    const std::string host = ipv6Literal ? "[" + AProxy.Host + "]" : AProxy.Host;
    const std::string proxy =
        (AProxy.Scheme.empty() ? std::string("http") : AProxy.Scheme) + "://" + host + ":" + std::to_string(AProxy.Port);
    curl_easy_setopt(AHandle, CURLOPT_PROXY, proxy.c_str());
    // An empty list sends every host through the proxy.
    curl_easy_setopt(AHandle, CURLOPT_NOPROXY, "");
    // Keeps the proxy's CONNECT answer out of OnHeader, so only the server's headers are
    // collected.
    curl_easy_setopt(AHandle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!AProxy.Username.empty()) {
        // Given separately, never inside the proxy address, so they cannot leak into a message.
        curl_easy_setopt(AHandle, CURLOPT_PROXYUSERNAME, AProxy.Username.c_str());
        curl_easy_setopt(AHandle, CURLOPT_PROXYPASSWORD, AProxy.Password.c_str());
        curl_easy_setopt(AHandle, CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
    }
}

// A bad port throws before the assignment, leaving the previous settings in place.
void TCurlHTTPClient::SetProxy(const TConfigProxy& AConfigProxy) { ProxyParams = ProxySettingsOf(AConfigProxy); }

void TCurlHTTPClient::ApplyCommonOptions(TRequest& ARequest)
{
    CURL* h = FCurl.Get();
    FCurl.Reset(); // keeps the open connections for reuse
    // Stored so OnWrite can query the response code during the transfer.
    ARequest.Handle = h;
    curl_easy_setopt(h, CURLOPT_URL, ARequest.Url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, ARequest.ErrorBuffer);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A MaxRedirects of 0 or less turns redirects off; negative values are clamped to 0.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, MaxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(std::max(MaxRedirects, 0)));
    // At least 1 ms, because 0 would select libcurl's default.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::max(ConnectTimeoutMs, 1)));
    // No total limit (large files take as long as they take); a stalled transfer fails instead
    // (OnXferInfo).
    ARequest.IdleLimitMs = std::max(ReadTimeoutMs, 1);
    ARequest.Gap = TClockGap(ClockGapFor(std::chrono::milliseconds(ARequest.IdleLimitMs)));
    const std::string agent = UserAgent.empty() ? std::string("OrvoStore/") + ORVOSTORE_VERSION : UserAgent;
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.c_str());

    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    // The built-in certificate folder of the system stays in use beside the extra file.
    if (!CAFile.empty())
        curl_easy_setopt(h, CURLOPT_CAINFO, CAFile.c_str());

    ApplyProxyOptions(h, ProxyParams);

    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &TRequest::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &ARequest);
    // Without this, OnXferInfo is never called, and neither time-out nor the receive event would
    // work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TRequest::OnXferInfo);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &ARequest);
    if (ARequest.HeadOnly) {
        curl_easy_setopt(h, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TRequest::OnDiscard);
    } else {
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TRequest::OnWrite);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &ARequest);
        // For example, "0-499" or "1000-".
        if (!ARequest.Range.empty())
            curl_easy_setopt(h, CURLOPT_RANGE, ARequest.Range.c_str());
    }
}

// OnReceive is set before the options are applied. The clock gap and span restart just before the
// transfer, so earlier time never counts as silence.
void TCurlHTTPClient::Perform(TRequest& ARequest)
{
    ARequest.OnReceive = &OnReceiveData;
    ApplyCommonOptions(ARequest); // libcurl copies string options, so locals there are fine
    ARequest.Gap.Forget();
    ARequest.LastActivity = ARequest.Observe();
    ARequest.SpanStart = ARequest.LastActivity;
    ARequest.SpanBytes = 0;
    const CURLcode rc = curl_easy_perform(ARequest.Handle);
    long code = 0;
    // Read even on failure, so a rejected or failed request still reports its status.
    curl_easy_getinfo(ARequest.Handle, CURLINFO_RESPONSE_CODE, &code);
    ARequest.StatusCode = static_cast<int>(code);
    // A callback's exception wins over libcurl's result code.
    if (ARequest.CallbackError)
        std::rethrow_exception(ARequest.CallbackError);
    if (rc == CURLE_OK)
        return;
    // A caller's abort is not an error; the Aborted flag reaches the result.
    if (rc == CURLE_ABORTED_BY_CALLBACK && ARequest.Aborted)
        return;
    // Checked before the plain idle case, because a too-slow transfer sets TimedOut as well. Only
    // the time-out cases pass true as the last argument.
    if (rc == CURLE_ABORTED_BY_CALLBACK && ARequest.TimedOut && ARequest.TooSlow)
        throw EHTTPClientError(std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) + ": il server ha inviato meno di " +
                                   std::to_string(MinimumTransferRate) + " byte al secondo per " +
                                   std::to_string(ARequest.IdleLimitMs) + " ms",
                               CURLE_OPERATION_TIMEDOUT, true);
    if (rc == CURLE_ABORTED_BY_CALLBACK && ARequest.TimedOut)
        throw EHTTPClientError(std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)) +
                                   ": nessun dato ricevuto per " + std::to_string(ARequest.IdleLimitMs) + " ms",
                               CURLE_OPERATION_TIMEDOUT, true);
    // Failures that are the server's own doing say so in words.
    if (rc == CURLE_TOO_MANY_REDIRECTS)
        throw EHTTPClientError("Il server rinvia da un indirizzo all'altro senza fine (troppi redirect)", rc, false);
    if (rc == CURLE_UNSUPPORTED_PROTOCOL)
        throw EHTTPClientError("Indirizzo rifiutato: sono ammessi solo http e https (" +
                                   std::string(ARequest.ErrorBuffer) + ")",
                               rc, false);
    // Nothing was written. The status, for example 404, tells the caller what happened.
    if (rc == CURLE_WRITE_ERROR && ARequest.Rejected)
        return;
    if (rc == CURLE_WRITE_ERROR && ARequest.SinkFailed)
        throw EHTTPClientError("I dati ricevuti non possono essere scritti su disco", rc, false);
    std::string message = curl_easy_strerror(rc);
    if (ARequest.ErrorBuffer[0] != '\0')
        message += std::string(": ") + ARequest.ErrorBuffer;
    throw EHTTPClientError(message, rc, rc == CURLE_OPERATION_TIMEDOUT);
}

// ContentLength is set only when the header parses as a non-negative number.
THTTPHeadResponse TCurlHTTPClient::Head(const std::string& AUrl)
{
    TRequest request;
    request.Url = AUrl;
    request.HeadOnly = true;
    Perform(request);
    THTTPHeadResponse response;
    response.StatusCode = request.StatusCode;
    response.StatusText = request.StatusText;
    response.Aborted = request.Aborted;
    response.Headers = std::move(request.Headers);
    std::int64_t length = -1;
    if (ParseNonNegative(response.Header("Content-Length"), length))
        response.ContentLength = length;
    return response;
}

THTTPTransferResult TCurlHTTPClient::Get(const std::string& AUrl, const THTTPBodySink& ASink)
{
    TRequest request;
    request.Url = AUrl;
    request.AcceptedStatus = 200;
    request.Sink = &ASink;
    Perform(request);
    return {request.StatusCode, request.Aborted};
}

// A negative ALast asks for everything from AFirst on. Only 206 is accepted, so a server that
// ignores the range and answers 200 writes nothing and the caller sees 200.
THTTPTransferResult TCurlHTTPClient::GetRange(const std::string& AUrl, std::int64_t AFirst, std::int64_t ALast,
                                              const THTTPBodySink& ASink)
{
    TRequest request;
    request.Url = AUrl;
    request.Range = std::to_string(AFirst) + "-" + (ALast >= 0 ? std::to_string(ALast) : std::string());
    request.AcceptedStatus = 206;
    request.Sink = &ASink;
    Perform(request);
    return {request.StatusCode, request.Aborted};
}

} // namespace OrvoStore
