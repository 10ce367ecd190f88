#pragma once
// An Ed25519 key of the maker (a private key, or a public key alone) on OpenSSL's EVP interface:
// made new, read and written as PEM (private) or as its 32 raw bytes (public), signing and
// verifying whole messages (Ed25519 hashes the message itself: no digest is named).
//
// Threading: one object belongs to one thread at a time; distinct objects are independent.
#include <string>

struct evp_pkey_st;

namespace OrvoStore {

class TEd25519Key {
public:
    // A new random private key.
    static TEd25519Key Generate();
    // A private key from PKCS#8 PEM text; raises EAcException when it is not an Ed25519 key.
    static TEd25519Key FromPrivatePem(const std::string& APem);
    // A public key from its 32 raw bytes; raises EAcException for any other length.
    static TEd25519Key FromRawPublic(const std::string& ARaw);

    TEd25519Key(TEd25519Key&& AOther) noexcept;
    TEd25519Key& operator=(TEd25519Key&& AOther) noexcept;
    TEd25519Key(const TEd25519Key&) = delete;
    TEd25519Key& operator=(const TEd25519Key&) = delete;
    ~TEd25519Key();

    bool HasPrivate() const { return FHasPrivate; }
    // The private key as PKCS#8 PEM text (only for a private key).
    std::string PrivatePem() const;
    // The 32 raw bytes of the public key.
    std::string RawPublic() const;
    // The 64-byte signature of AMessage (only for a private key).
    std::string Sign(const std::string& AMessage) const;
    // True when ASignature is this key's signature of AMessage.
    bool Verify(const std::string& AMessage, const std::string& ASignature) const;

private:
    TEd25519Key(evp_pkey_st* AKey, bool AHasPrivate) : FKey(AKey), FHasPrivate(AHasPrivate) {}
    evp_pkey_st* FKey = nullptr;
    bool FHasPrivate = false;
};

// Base64 (RFC 4648, with padding) of bytes, and back; Base64Decode answers false for text that
// is not base64.
std::string Base64Encode(const std::string& ABytes);
bool Base64Decode(const std::string& AText, std::string& ABytes);

} // namespace OrvoStore
