#pragma once
// RAII owner of an APR memory pool for the Subversion client library. The first pool made in
// the process initialises APR and the library (once, thread-safe); pools themselves are used
// by one thread at a time.
// APR stays behind this folder: callers above it see the pool type only by name.
struct apr_pool_t;

namespace OrvoStore {

// Initialises APR and libsvn once per process: paths handed to the library are UTF-8, so the
// library is told the native encoding is UTF-8 whatever the process locale says.
void EnsureSvnLibraryInitialised();

class TSvnPool {
public:
    // A top-level pool, or a sub-pool of parent.
    explicit TSvnPool(apr_pool_t* parent = nullptr);
    ~TSvnPool();
    TSvnPool(const TSvnPool&) = delete;
    TSvnPool& operator=(const TSvnPool&) = delete;

    apr_pool_t* Get() const noexcept { return FPool; }
    operator apr_pool_t*() const noexcept { return FPool; }
    // Frees everything allocated in the pool so far; the pool stays usable.
    void Clear() noexcept;

private:
    apr_pool_t* FPool = nullptr;
};

} // namespace OrvoStore
