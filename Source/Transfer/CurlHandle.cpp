/*
 * Owns libcurl's global setup, easy handles and header lists: TCurlEasy runs the once-only global
 * initialisation before asking for a handle, and each destructor frees only what was obtained.
 */
#include "Transfer/CurlHandle.h"

#include <curl/curl.h>

#include <mutex>
#include <new>
#include <stdexcept>

namespace OrvoStore {

void EnsureCurlGlobalInit()
{
    static std::once_flag once;
    // A throw here leaves the flag unset, so the next handle retries the initialisation.
    std::call_once(once, [] {
        // Left initialised until the process ends: other threads may still hold handles then.
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("libcurl cannot be initialised");
    });
}

TCurlEasy::TCurlEasy()
{
    EnsureCurlGlobalInit();
    FHandle = curl_easy_init();
    if (!FHandle)
        throw std::runtime_error("libcurl cannot create a transfer handle");
}

TCurlEasy::~TCurlEasy()
{
    if (FHandle)
        curl_easy_cleanup(FHandle);
}

void TCurlEasy::Reset() noexcept { curl_easy_reset(FHandle); }

TCurlSlist::~TCurlSlist()
{
    if (FList)
        curl_slist_free_all(FList);
}

void TCurlSlist::Append(const std::string& ALine)
{
    curl_slist* grown = curl_slist_append(FList, ALine.c_str());
    // FList changes only on success, so after a throw the destructor still frees the lines added
    // before.
    if (!grown)
        throw std::bad_alloc();
    FList = grown;
}

} // namespace OrvoStore
