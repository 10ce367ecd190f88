/*
 * Turns maker public keys and detached signatures between their text forms and checked values.
 * KeyIdOf gives each key its id; TMakerKeys uses that id to drop a repeated key while parsing and
 * to look a key up. SignatureFileText writes the header lines that CheckSignatureFile reads back,
 * naming the key by the same id, and CheckSignatureFile verifies the bytes with the key it finds.
 * OfSetup reads one executable resource and goes through Parse, so a resource and a text of key
 * lines obey the same format and the same limit on the number of keys.
 */
#include "Descriptor/MakerSignature.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"
#include "Platform/ResourceBundle.h"
#include "Transfer/Sha256.h"

#include <cstdio>
#include <sstream>

namespace OrvoStore {
namespace {

// The key-line prefix: Parse compares the text before the first blank with it and PublicKeyLine
// writes it, so a line PublicKeyLine wrote always parses back.
constexpr const char* KeyKind = "ed25519";
constexpr const char* SignatureMagic = "OrvoStore-Signature: 1";
// A signature file holds three short lines: anything longer is not one.
constexpr std::size_t MaxSignatureFileBytes = 1024;

// The value of "<AName>: <value>" when ALine has that form.
bool HeaderValue(const std::string& ALine, const std::string& AName, std::string& AValue)
{
    // The colon is part of the match, so a line "KeyIdX: v" is not taken as KeyId; rfind at
    // position 0 tests only the start of the line.
    const std::string prefix = AName + ":";
    if (ALine.rfind(prefix, 0) != 0)
        return false;
    AValue = Trim(ALine.substr(prefix.size()));
    return true;
}

} // namespace

// Equal raw public bytes always give an equal id, which Parse relies on to skip a key listed twice
// and Find relies on to match a signature's KeyId.
std::string KeyIdOf(const TEd25519Key& AKey) { return Sha256Hex(AKey.RawPublic()).substr(0, 16); }

std::string PublicKeyLine(const TEd25519Key& AKey)
{
    return std::string(KeyKind) + " " + Base64Encode(AKey.RawPublic()) + "\n";
}

TMakerKeys TMakerKeys::Parse(const std::string& AText)
{
    TMakerKeys keys;
    std::istringstream in(AText);
    int number = 0;
    // Every line is counted, blank and comment lines too, so the error message names the line as a
    // text editor numbers it.
    for (std::string line; std::getline(in, line);) {
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == '#')
            continue;
        const std::string where = "line " + std::to_string(number);
        const auto blank = line.find(' ');
        std::string raw;
        if (blank == std::string::npos || line.substr(0, blank) != KeyKind ||
            !Base64Decode(Trim(line.substr(blank + 1)), raw))
            throw EAcException("Not an Ed25519 public key (\"ed25519 <base64>\") at " + where);
        TEd25519Key key = TEd25519Key::FromRawPublic(raw);
        // A repeated key is skipped before the count check, so a list that names the same key
        // twice holds one entry and does not reach the MaxMakerKeys limit.
        if (keys.Find(KeyIdOf(key)))
            continue;
        // Checked before adding: with MaxMakerKeys at 2, the third distinct key raises while the
        // first two are already in the list.
        if (keys.FEntries.size() == MaxMakerKeys)
            throw EAcException("More than " + std::to_string(MaxMakerKeys) + " public keys");
        keys.Add(std::move(key));
    }
    return keys;
}

TMakerKeys TMakerKeys::OfSetup(const std::string& ASetupFile)
{
    // Only the key entry is read: a setup that carries its run-time holds tens of megabytes beside it.
    const std::optional<std::string> bytes = Platform::FindResource(ASetupFile, Platform::RT_RCDATA, MakerKeysResName);
    // No resource at all means a setup that carries no keys and gives an empty list; a resource
    // that is present but holds no key raises below instead.
    if (!bytes)
        return {};
    TMakerKeys keys = Parse(*bytes);
    if (keys.Empty())
        throw EAcException(std::string("The resource ") + MakerKeysResName + " holds no key");
    return keys;
}

void TMakerKeys::Add(TEd25519Key AKey)
{
    std::string id = KeyIdOf(AKey);
    FEntries.push_back(TEntry{std::move(id), std::move(AKey)});
}

const TEd25519Key* TMakerKeys::Find(const std::string& AKeyId) const
{
    for (const TEntry& entry : FEntries)
        if (entry.Id == AKeyId)
            return &entry.Key;
    return nullptr;
}

std::string TMakerKeys::Text() const
{
    std::string text;
    for (const TEntry& entry : FEntries)
        text += PublicKeyLine(entry.Key);
    return text;
}

std::string TMakerKeys::Ids() const
{
    std::string ids;
    for (const TEntry& entry : FEntries)
        ids += (ids.empty() ? "" : ", ") + entry.Id;
    return ids;
}

std::string SignatureFileText(const TEd25519Key& AKey, const std::string& ABytes)
{
    return std::string(SignatureMagic) + "\nKeyId: " + KeyIdOf(AKey) + "\nSignature: " +
           Base64Encode(AKey.Sign(ABytes)) + "\n";
}

bool ParseUtcTime(const std::string& AText, std::time_t& ATime)
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    int used = 0;
    // The length test and %n together require all 20 characters to be consumed with 'Z' last, so
    // "2030-01-31T23:59:59Z" passes and "2030-1-31T23:59:59Z" fails; each field is only bounded on
    // its own, and 60 seconds is accepted.
    if (AText.size() != 20 ||
        std::sscanf(AText.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c%n", &y, &mo, &d, &h, &mi, &s, &z, &used) != 7 ||
        used != 20 || z != 'Z' || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60)
        return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // timegm reads the broken-down fields as UTC, where mktime would apply the local time zone;
    // the value-initialized tm leaves every other field zero.
    ATime = timegm(&tm);
    return true;
}

TSignatureCheck CheckSignatureFile(const TMakerKeys& AKeys, const std::string& ABytes,
                                   const std::string& ASignatureText, std::string& AKeyId)
{
    AKeyId.clear();
    // Text of blanks only counts as no signature, and is tested before the size limit, so an empty
    // signature file is reported as unsigned, never as malformed.
    if (Trim(ASignatureText).empty())
        return TSignatureCheck::scUnsigned;
    if (ASignatureText.size() > MaxSignatureFileBytes)
        return TSignatureCheck::scMalformed;
    std::istringstream in(ASignatureText);
    std::string line, keyId, signature;
    bool magic = false;
    // Header lines may come in any order and blank lines are ignored; a header given twice keeps
    // its last value, and any other line makes the whole file malformed.
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line == SignatureMagic)
            magic = true;
        else if (!HeaderValue(line, "KeyId", keyId) && !HeaderValue(line, "Signature", signature) && !line.empty())
            return TSignatureCheck::scMalformed;
    }
    std::string raw;
    if (!magic || keyId.empty() || !Base64Decode(signature, raw) || raw.empty())
        return TSignatureCheck::scMalformed;
    // The id is passed out only once the file parses, so a malformed file leaves AKeyId empty
    // while an unknown key still reports the id it named.
    AKeyId = keyId;
    const TEd25519Key* key = AKeys.Find(keyId);
    if (!key)
        return TSignatureCheck::scUnknownKey;
    return key->Verify(ABytes, raw) ? TSignatureCheck::scValid : TSignatureCheck::scBadSignature;
}

} // namespace OrvoStore
