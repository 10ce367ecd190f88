#include "Transfer/ServiceHttp.h"

#include "Transfer/CurlHandle.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace OrvoStore {
namespace {

// Upper bound of an answer: a service document is a few kilobytes; a larger body is refused
// instead of filling memory.
constexpr std::size_t kMaxBodyBytes = 32 * 1024 * 1024;

struct TBody {
    std::string Text;
    bool TooLarge = false;
};

size_t WriteBody(char* AData, size_t ASize, size_t ACount, void* AUser)
{
    auto* body = static_cast<TBody*>(AUser);
    const size_t bytes = ASize * ACount;
    if (body->Text.size() + bytes > kMaxBodyBytes) {
        body->TooLarge = true;
        return 0;
    }
    body->Text.append(AData, bytes);
    return bytes;
}

template <typename T>
void SetOption(CURL* AHandle, CURLoption AOption, T AValue)
{
    if (curl_easy_setopt(AHandle, AOption, AValue) != CURLE_OK)
        throw EServiceHttpError("The HTTP client refused an option", -1);
}

curl_socket_t OpenSocket(void* AUser, curlsocktype, curl_sockaddr* AAddress)
{
    const int fd = static_cast<TServiceHttpAbort*>(AUser)->Open(AAddress->family, AAddress->socktype,
                                                               AAddress->protocol);
    return fd < 0 ? CURL_SOCKET_BAD : fd;
}

int CloseSocket(void* AUser, curl_socket_t AFd)
{
    static_cast<TServiceHttpAbort*>(AUser)->Close(AFd);
    return 0;
}

// Also ends a request that is still resolving the host name (no socket to shut down yet).
int AbortProgress(void* AUser, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TServiceHttpAbort*>(AUser)->Aborted() ? 1 : 0;
}

} // namespace

void TServiceHttpAbort::Abort()
{
    std::lock_guard<std::mutex> lock(FMutex);
    FAborted = true;
    // Shutting down (not closing) wakes the request's thread; the descriptor stays its own to
    // close, so it cannot be reused under it.
    for (int fd : FOpen)
        shutdown(fd, SHUT_RDWR);
}

bool TServiceHttpAbort::Aborted() const
{
    std::lock_guard<std::mutex> lock(FMutex);
    return FAborted;
}

int TServiceHttpAbort::Open(int ADomain, int AType, int AProtocol)
{
    std::lock_guard<std::mutex> lock(FMutex);
    if (FAborted)
        return -1;
    const int fd = socket(ADomain, AType | SOCK_CLOEXEC, AProtocol);
    if (fd >= 0)
        FOpen.push_back(fd);
    return fd;
}

void TServiceHttpAbort::Close(int AFd)
{
    std::lock_guard<std::mutex> lock(FMutex);
    std::erase(FOpen, AFd);
    close(AFd);
}

std::string ServiceHttpGet(const TServiceHttpRequest& ARequest)
{
    // The process's one libcurl set-up and handle owner (Transfer/CurlHandle.h).
    std::unique_ptr<TCurlEasy> handle;
    try {
        handle = std::make_unique<TCurlEasy>();
    } catch (const std::exception&) {
        throw EServiceHttpError("The HTTP client could not be initialised", -1);
    }
    CURL* curl = handle->Get();

    TBody body;
    char errorText[CURL_ERROR_SIZE] = {0};
    SetOption(curl, CURLOPT_URL, ARequest.Url.c_str());
    SetOption(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    SetOption(curl, CURLOPT_HTTPGET, 1L);
    SetOption(curl, CURLOPT_NOSIGNAL, 1L);
    SetOption(curl, CURLOPT_ERRORBUFFER, errorText);
    SetOption(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    SetOption(curl, CURLOPT_WRITEDATA, &body);
    SetOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
    SetOption(curl, CURLOPT_MAXREDIRS, ARequest.MaxRedirects);
    SetOption(curl, CURLOPT_CONNECTTIMEOUT_MS, ARequest.ConnectTimeoutMs);
    // A read time-out: fewer than one byte per second for the whole period ends the transfer.
    SetOption(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    SetOption(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, (ARequest.ReadTimeoutMs + 999) / 1000));
    // Through the user's proxy, like every transfer of the program, or directly: never through a
    // proxy the environment names.
    ApplyProxyOptions(curl, ARequest.Proxy);
    SetOption(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    SetOption(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ARequest.CaFile.empty())
        SetOption(curl, CURLOPT_CAINFO, ARequest.CaFile.c_str());
    if (!ARequest.UserAgent.empty())
        SetOption(curl, CURLOPT_USERAGENT, ARequest.UserAgent.c_str());
    if (!ARequest.Username.empty() && !ARequest.Password.empty()) {
        // Basic only: libcurl then sends the credentials with the first request.
        SetOption(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
        SetOption(curl, CURLOPT_USERNAME, ARequest.Username.c_str());
        SetOption(curl, CURLOPT_PASSWORD, ARequest.Password.c_str());
    }

    if (ARequest.Abort) {
        SetOption(curl, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
        SetOption(curl, CURLOPT_OPENSOCKETDATA, static_cast<void*>(ARequest.Abort));
        SetOption(curl, CURLOPT_CLOSESOCKETFUNCTION, &CloseSocket);
        SetOption(curl, CURLOPT_CLOSESOCKETDATA, static_cast<void*>(ARequest.Abort));
        SetOption(curl, CURLOPT_XFERINFOFUNCTION, &AbortProgress);
        SetOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(ARequest.Abort));
        SetOption(curl, CURLOPT_NOPROGRESS, 0L);
    }

    const CURLcode code = curl_easy_perform(curl);
    if (body.TooLarge)
        throw EServiceHttpError("The setup service answer is larger than " +
                                std::to_string(kMaxBodyBytes / (1024 * 1024)) + " MB", -1);
    if (code != CURLE_OK) {
        std::string text = errorText[0] ? std::string(errorText) : std::string(curl_easy_strerror(code));
        throw EServiceHttpError("Setup service not reachable: " + text, -1);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200 || status > 299)
        throw EServiceHttpError("The setup service answered with HTTP status " + std::to_string(status),
                                static_cast<int>(status));
    return body.Text;
}

std::string EncodeQueryValue(const std::string& AValue)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(AValue.size() * 3);
    for (unsigned char c : AValue) {
        const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '.' || c == '_' || c == '~';
        if (unreserved) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += kHex[c >> 4];
            encoded += kHex[c & 15];
        }
    }
    return encoded;
}

} // namespace OrvoStore
