/*
 * Reads and writes the maker's registry values: identifiers kept under two keys, per-application
 * strings under the Orvo key, and the current user's Run and RunOnce command. Each function is one
 * read, write or delete through the Platform registry calls, except ReadOrCreateIdentifier. That
 * function tries ServiziWeb, then Vantel, and writes its answer back to ServiziWeb.
 */
#include "Session/OrvoRegistry.h"

#include "Base/TextUtils.h"

namespace OrvoStore {
namespace {
using Platform::TRegRoot;

std::string ReadIfKeyExists(TRegRoot root, const std::string& key, const std::string& name)
{
    std::string value;
    // A missing key leaves the value empty without a read. The result is trimmed, so a value of
    // blanks only counts as absent.
    if (Platform::RegKeyExists(root, key))
        Platform::RegReadString(root, key, name, 512, value);
    return Trim(value);
}

} // namespace

std::string ReadOrCreateIdentifier(TRegRoot root, const std::string& valueName, bool writeVantel)
{
    std::string id = ReadIfKeyExists(root, ServiziWebKey, valueName);
    if (!id.empty())
        return id;
    // An existing Vantel key is only read, never written, even when the value is missing there. A
    // new GUID is stored in Vantel only when the key is missing and writeVantel is set.
    if (Platform::RegKeyExists(root, VantelKey)) {
        id = ReadIfKeyExists(root, VantelKey, valueName);
    } else if (writeVantel) {
        id = NewGUIDString();
        Platform::RegWriteString(root, VantelKey, valueName, id);
    }
    // Covers the cases still empty: a Vantel key without the value, or no key with writeVantel
    // false. The new GUID in these cases is not written to Vantel.
    if (id.empty())
        id = NewGUIDString();
    // Reached only when ServiziWeb had no value, so the identifier lands there and later calls
    // return at the first read.
    Platform::RegWriteString(root, ServiziWebKey, valueName, id);
    return id;
}

bool WriteOrvoString(const std::string& subKey, const std::string& name, const std::string& value)
{
    return Platform::RegWriteString(TRegRoot::HKLM, std::string(OrvoKey) + subKey, name, value);
}

std::string ReadOrvoString(const std::string& subKey, const std::string& name)
{
    std::string value;
    const std::string key = std::string(OrvoKey) + subKey;
    if (Platform::RegKeyExists(TRegRoot::HKLM, key))
        Platform::RegReadString(TRegRoot::HKLM, key, name, 512, value);
    return value;
}

bool DeleteOrvoKey(const std::string& subKey)
{
    // An application without a folder name has an empty subkey (or just "Common\"): deleting
    // that would wipe the values of every application and the identifiers.
    const std::string trimmed = ExcludeTrailingBackslash(Trim(subKey));
    // A subkey such as " Common\" trims to "Common" and is refused with false, as is a blank one.
    if (trimmed.empty() || SameText(trimmed, "Common"))
        return false;
    return Platform::RegDeleteKey(TRegRoot::HKLM, std::string(OrvoKey) + subKey);
}

bool WriteRunOnceValue(const std::string& command)
{
    return Platform::RegWriteString(TRegRoot::HKCU, RunOnceKey, RunValueName, command);
}

bool WriteRunValue(const std::string& command)
{
    return Platform::RegWriteString(TRegRoot::HKCU, RunKey, RunValueName, command);
}

void DeleteRunValues()
{
    // Both deletes run regardless of the other's outcome, and their results are not reported.
    Platform::RegDeleteValue(TRegRoot::HKCU, RunOnceKey, RunValueName);
    Platform::RegDeleteValue(TRegRoot::HKCU, RunKey, RunValueName);
}

} // namespace OrvoStore
