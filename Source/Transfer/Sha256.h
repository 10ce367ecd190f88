#pragma once
// SHA-256 digests (FIPS 180-4) as lower-case hexadecimal text, on OpenSSL's EVP interface.
//
// Threading: a TSha256 belongs to one thread at a time; the free functions are thread-safe.
#include <cstddef>
#include <string>

struct evp_md_ctx_st;

namespace OrvoStore {

// An incremental SHA-256 computation.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    void Update(const void* data, std::size_t count);
    // The digest of everything fed so far (64 lower-case hexadecimal characters). The object
    // starts over afterwards.
    std::string FinalHex();

private:
    void Start();
    evp_md_ctx_st* FCtx = nullptr;
};

// Digest of a text or byte string.
std::string Sha256Hex(const std::string& bytes);
// Digest of a whole file; raises EOSError when the file cannot be read.
std::string Sha256OfFile(const std::string& fileName);

} // namespace OrvoStore
