/*
 * Holds an Ed25519 key in an OpenSSL EVP_PKEY owned by TEd25519Key, plus base64 helpers. Generate
 * and FromPrivatePem mark a key as private, FromRawPublic does not, and PrivatePem and Sign refuse
 * when that flag is false. OpenSSL failures become an EAcException carrying OpenSslError's text,
 * which also empties OpenSSL's error queue.
 */
#include "Transfer/Ed25519Key.h"

#include "Base/Exceptions.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <memory>
#include <utility>

namespace OrvoStore {
namespace {

constexpr std::size_t PublicKeyBytes = 32;
constexpr std::size_t SignatureBytes = 64;

struct TMdCtxFree {
    void operator()(EVP_MD_CTX* ACtx) const { EVP_MD_CTX_free(ACtx); }
};
struct TBioFree {
    void operator()(BIO* ABio) const { BIO_free(ABio); }
};
using TMdCtx = std::unique_ptr<EVP_MD_CTX, TMdCtxFree>;
using TBio = std::unique_ptr<BIO, TBioFree>;

// The text of OpenSSL's last error, and the queue emptied.
std::string OpenSslError()
{
    // ERR_get_error yields the earliest queued code; the rest is cleared so a later failure does
    // not report leftovers of this one.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return text;
}

} // namespace

TEd25519Key TEd25519Key::Generate()
{
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        throw EAcException("Cannot make an Ed25519 key: " + OpenSslError());
    return TEd25519Key(key, true);
}

TEd25519Key TEd25519Key::FromPrivatePem(const std::string& APem)
{
    // The memory BIO reads APem's buffer in place, and TBio frees it on every path, the throws
    // below included.
    TBio bio(BIO_new_mem_buf(APem.data(), static_cast<int>(APem.size())));
    if (!bio)
        throw EAcException("Cannot read the key: " + OpenSslError());
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr);
    if (!key)
        throw EAcException("Not a private key in PEM form: " + OpenSslError());
    // No owner holds key yet, so it is freed here before the type is refused.
    if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
        EVP_PKEY_free(key);
        throw EAcException("Not an Ed25519 key");
    }
    return TEd25519Key(key, true);
}

TEd25519Key TEd25519Key::FromRawPublic(const std::string& ARaw)
{
    if (ARaw.size() != PublicKeyBytes)
        throw EAcException("An Ed25519 public key has 32 bytes, not " + std::to_string(ARaw.size()));
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const unsigned char*>(ARaw.data()), ARaw.size());
    if (!key)
        throw EAcException("Not an Ed25519 public key: " + OpenSslError());
    return TEd25519Key(key, false);
}

// The source is left with a null key; EVP_PKEY_free ignores null, so its destructor does nothing.
TEd25519Key::TEd25519Key(TEd25519Key&& AOther) noexcept
    : FKey(std::exchange(AOther.FKey, nullptr)), FHasPrivate(AOther.FHasPrivate)
{
}

TEd25519Key& TEd25519Key::operator=(TEd25519Key&& AOther) noexcept
{
    if (this != &AOther) {
        EVP_PKEY_free(FKey);
        FKey = std::exchange(AOther.FKey, nullptr);
        FHasPrivate = AOther.FHasPrivate;
    }
    return *this;
}

TEd25519Key::~TEd25519Key() { EVP_PKEY_free(FKey); }

std::string TEd25519Key::PrivatePem() const
{
    if (!FHasPrivate)
        throw EAcException("A public key has no private part");
    TBio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), FKey, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw EAcException("Cannot write the key: " + OpenSslError());
    char* data = nullptr;
    // The length comes back and data points into the BIO's buffer, so the text is copied before
    // bio is freed at return.
    const long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(size));
}

std::string TEd25519Key::RawPublic() const
{
    std::string raw(PublicKeyBytes, '\0');
    // size goes in as the buffer's room and comes back as the bytes written; anything but 32
    // counts as a failure.
    std::size_t size = raw.size();
    if (EVP_PKEY_get_raw_public_key(FKey, reinterpret_cast<unsigned char*>(raw.data()), &size) != 1 ||
        size != PublicKeyBytes)
        throw EAcException("Cannot read the public key: " + OpenSslError());
    return raw;
}

std::string TEd25519Key::Sign(const std::string& AMessage) const
{
    if (!FHasPrivate)
        throw EAcException("Signing needs the private key");
    TMdCtx ctx(EVP_MD_CTX_new());
    std::string signature(SignatureBytes, '\0');
    std::size_t size = signature.size();
    // Ed25519 signs in one pass with no digest named, hence the null digest and a single
    // EVP_DigestSign call; the result must be exactly 64 bytes.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, FKey) != 1 ||
        EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(AMessage.data()), AMessage.size()) != 1 ||
        size != SignatureBytes)
        throw EAcException("Cannot sign: " + OpenSslError());
    return signature;
}

bool TEd25519Key::Verify(const std::string& AMessage, const std::string& ASignature) const
{
    if (ASignature.size() != SignatureBytes)
        return false;
    TMdCtx ctx(EVP_MD_CTX_new());
    const bool ok = ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, FKey) == 1 &&
                    EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(ASignature.data()),
                                     ASignature.size(), reinterpret_cast<const unsigned char*>(AMessage.data()),
                                     AMessage.size()) == 1;
    // A failed verification leaves entries in OpenSSL's queue; they are dropped so a later
    // OpenSslError does not report them.
    ERR_clear_error();
    return ok;
}

std::string Base64Encode(const std::string& ABytes)
{
    // Four characters per started group of three bytes, plus one for the NUL EVP_EncodeBlock
    // writes: 5 bytes give 4*((5+2)/3)+1 = 9, n is 8 and the resize drops the NUL.
    std::string text(4 * ((ABytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                  reinterpret_cast<const unsigned char*>(ABytes.data()), static_cast<int>(ABytes.size()));
    text.resize(static_cast<std::size_t>(n));
    return text;
}

bool Base64Decode(const std::string& AText, std::string& ABytes)
{
    ABytes.clear();
    if (AText.size() % 4 != 0)
        return false;
    for (const char c : AText)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '/' || c == '='))
            return false;
    std::string bytes(AText.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                  reinterpret_cast<const unsigned char*>(AText.data()), static_cast<int>(AText.size()));
    if (n < 0)
        return false;
    // EVP_DecodeBlock counts the padding as zero bytes.
    std::size_t size = static_cast<std::size_t>(n);
    // For 8 characters ending in "==", n is 6 and the loop removes 2, leaving 4 bytes.
    for (std::size_t i = AText.size(); i > 0 && AText[i - 1] == '='; --i)
        --size;
    bytes.resize(size);
    ABytes = std::move(bytes);
    return true;
}

} // namespace OrvoStore
