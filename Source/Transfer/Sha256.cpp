/*
 * Computes SHA-256 through OpenSSL's EVP digest interface. Each object owns one context, started
 * in the constructor and started again after every FinalHex, so one object can hash several inputs
 * in turn. Sha256OfFile hashes a file through TProgressFileStream::Digest with no progress handler
 * set.
 */
#include "Transfer/Sha256.h"

#include "Transfer/ProgressFileStream.h"
#include "Base/Exceptions.h"

#include <openssl/evp.h>

namespace OrvoStore {

TSha256::TSha256()
{
    FCtx = EVP_MD_CTX_new();
    if (!FCtx)
        throw EAcException("SHA-256: memoria insufficiente");
    Start();
}

TSha256::~TSha256() { EVP_MD_CTX_free(FCtx); }

void TSha256::Start()
{
    if (EVP_DigestInit_ex(FCtx, EVP_sha256(), nullptr) != 1)
        throw EAcException("SHA-256: impossibile iniziare il calcolo");
}

void TSha256::Update(const void* data, std::size_t count)
{
    // A zero count skips the update, so empty input still gives a valid digest.
    if (count > 0 && EVP_DigestUpdate(FCtx, data, count) != 1)
        throw EAcException("SHA-256: errore nel calcolo");
}

std::string TSha256::FinalHex()
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(FCtx, digest, &length) != 1)
        throw EAcException("SHA-256: errore nel calcolo");
    static const char hex[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    // Two characters per byte, high nibble first: 0x3c becomes "3c"; the 32 bytes give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 0x0f];
    }
    // Restarts the context so the next Update begins a new digest.
    Start();
    return text;
}

std::string Sha256Hex(const std::string& bytes)
{
    TSha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return sha.FinalHex();
}

std::string Sha256OfFile(const std::string& fileName)
{
    TProgressFileStream stream(fileName, Platform::TFileOpenMode::fmOpenRead);
    return stream.Digest();
}

} // namespace OrvoStore
