#pragma once
// The maker's signatures: the public keys a setup carries (resource "MAKERKEYS") and the
// detached signature file ("<file>.sig") that proves a published file comes from the maker.
//
// A public key is one line "ed25519 <base64 of its 32 bytes>"; the resource and a "<key>.pub"
// file hold such lines, one key each (a setup carries at most two: the current key and the next
// one while the maker rotates). A key's id is the first 16 hexadecimal characters of the SHA-256
// of its 32 bytes.
//
// A signature file is text, three lines:
//   OrvoStore-Signature: 1
//   KeyId: <id of the signing key>
//   Signature: <base64 of the Ed25519 signature of the signed file's exact bytes>
//
// Pure data work; any thread (distinct objects).
#include "Transfer/Ed25519Key.h"

#include <ctime>
#include <string>
#include <vector>

namespace OrvoStore {

inline constexpr const char* MakerKeysResName = "MAKERKEYS";
inline constexpr std::size_t MaxMakerKeys = 2;
inline constexpr const char* SignatureFileSuffix = ".sig";

// The outcome of checking a signature, each with its own refusal.
enum class TSignatureCheck {
    scValid,        // signed by one of the setup's keys, and the bytes are those signed
    scUnsigned,     // no signature at all
    scMalformed,    // a signature that cannot be read
    scUnknownKey,   // signed by a key the setup does not carry
    scBadSignature, // signed by a known key, but the bytes were changed after signing
};

std::string KeyIdOf(const TEd25519Key& AKey);
// "ed25519 <base64>\n".
std::string PublicKeyLine(const TEd25519Key& AKey);

class TMakerKeys {
public:
    struct TEntry {
        std::string Id;
        TEd25519Key Key;
    };

    // The keys of a text of key lines (blank lines and lines starting with "#" skipped); raises
    // EAcException naming the line that is not a key, and for more than MaxMakerKeys keys.
    static TMakerKeys Parse(const std::string& AText);
    // The keys a setup executable carries ("" = the running program); none when it has no
    // MAKERKEYS resource. Raises EAcException for a resource that holds no valid key list.
    static TMakerKeys OfSetup(const std::string& ASetupFile);

    bool Empty() const { return FEntries.empty(); }
    const std::vector<TEntry>& Entries() const { return FEntries; }
    void Add(TEd25519Key AKey);
    const TEd25519Key* Find(const std::string& AKeyId) const;
    // The resource text: one key line each.
    std::string Text() const;
    // "id1, id2".
    std::string Ids() const;

private:
    std::vector<TEntry> FEntries;
};

// The signature file of ABytes signed with AKey (a private key).
std::string SignatureFileText(const TEd25519Key& AKey, const std::string& ABytes);
// Checks ABytes against the text of their signature file (empty: unsigned). AKeyId receives the
// id the signature names (empty when unreadable).
TSignatureCheck CheckSignatureFile(const TMakerKeys& AKeys, const std::string& ABytes,
                                   const std::string& ASignatureText, std::string& AKeyId);

// "YYYY-MM-DDTHH:MM:SSZ" (UTC), the form of every validity end the maker signs; false for any
// other text.
bool ParseUtcTime(const std::string& AText, std::time_t& ATime);

} // namespace OrvoStore
