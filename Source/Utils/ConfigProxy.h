#pragma once
// The user's HTTP proxy settings: a plain value record copied into every object that opens a
// connection. Any thread may use its own copy.
#include <string>

namespace OrvoStore {

struct TConfigProxy {
    bool ExistProxy = false; // a proxy is to be used
    std::string Host;        // proxy address (name or IP)
    std::string Port;        // proxy port, digits as typed
    std::string Username;    // may be empty
    std::string Password;    // plain text while in memory; never logged or shown

    // A cleared record: no proxy and four empty texts.
    static TConfigProxy Create() { return {}; }
    void Assign(const TConfigProxy& ASource) { *this = ASource; }
    void Clear() { *this = TConfigProxy{}; }

    bool operator==(const TConfigProxy&) const = default;
};

} // namespace OrvoStore
