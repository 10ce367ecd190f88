#pragma once
// Small owners for libcurl's handles. libcurl's global state is initialised once per process,
// thread-safely, before the first easy handle is made. A handle is used by one thread at a time.

#include <string>

// libcurl stays behind this folder: callers above it see its handle types only by name (the same
// declarations as curl/curl.h makes).
typedef void CURL;
struct curl_slist;

namespace OrvoStore {

// Initialises libcurl once for the whole process (safe to call from any thread, any number of times).
void EnsureCurlGlobalInit();

// Owns one CURL easy handle.
class TCurlEasy {
public:
    TCurlEasy();  // throws std::runtime_error when libcurl cannot make a handle
    ~TCurlEasy();
    TCurlEasy(const TCurlEasy&) = delete;
    TCurlEasy& operator=(const TCurlEasy&) = delete;

    CURL* Get() const noexcept { return FHandle; }
    // Forgets every option set so far, so that the handle (and its connections) can be reused.
    void Reset() noexcept;

private:
    CURL* FHandle = nullptr;
};

// Owns a curl_slist (a list of header lines).
class TCurlSlist {
public:
    TCurlSlist() = default;
    ~TCurlSlist();
    TCurlSlist(const TCurlSlist&) = delete;
    TCurlSlist& operator=(const TCurlSlist&) = delete;

    void Append(const std::string& ALine); // throws std::bad_alloc when libcurl cannot add it
    curl_slist* Get() const noexcept { return FList; }

private:
    curl_slist* FList = nullptr;
};

} // namespace OrvoStore
