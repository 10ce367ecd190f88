/*
 * Implements TFileList. Keys are appended to one buffer, and each entry records its offset,
 * length, size, flags and the FNV-1a hash of its upper-cased key. An open-addressing table with
 * linear probing holds entry index + 1 per slot, with 0 meaning free. Add indexes only the first
 * of equal keys. Lookups fold the query the same way and compare folded keys on a hash match.
 * Index keeps the table at least twice the entry count, so a probe always reaches a free slot.
 */
#include "Syncronize/FileList.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

#include <limits>
#include <stdexcept>

namespace OrvoStore {

bool IsSafeFileListKey(std::string_view AKey)
{
    // The empty key names the application folder itself.
    if (AKey.empty())
        return true;
    if (AKey.front() == '/' || AKey.front() == '\\')
        return false;
    std::size_t start = 0;
    // The loop runs to i == size so the last component is checked too. "a/.." fails at i = 4,
    // while "a/..b" passes because its component is three characters long.
    for (std::size_t i = 0; i <= AKey.size(); ++i) {
        if (i < AKey.size() && AKey[i] == '\0')
            return false;
        if (i == AKey.size() || AKey[i] == '/' || AKey[i] == '\\') {
            if (i - start == 2 && AKey.compare(start, 2, "..") == 0)
                return false;
            start = i + 1;
        }
    }
    return true;
}

namespace {

void CheckKey(std::string_view AKey)
{
    if (!IsSafeFileListKey(AKey))
        throw ESyncEngineException("Elenco dei file non valido: la voce \"" + std::string(AKey) +
                                       "\" indica un percorso esterno alla cartella dell'applicazione!",
                                   ErrUnsafeFileListEntry);
}

// Hash and comparison both use this folding, so "a/B" and "A/b" are the same key.
std::string Folded(std::string_view AKey) { return TextUpperCase(std::string(AKey)); }

// FNV-1a of the folded key.
std::uint32_t HashOf(const std::string& AFolded)
{
    // These are the 32-bit FNV offset basis and prime.
    std::uint32_t hash = 2166136261u;
    for (const char c : AFolded) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

void TFileList::Add(const std::string& AKey, const TProgressInfo& AInfo)
{
    Add(AKey, AInfo.ByteMove, AInfo.IsDir, !AInfo.Path.empty() && AInfo.Path == AKey);
}

void TFileList::Add(std::string_view AKey, std::int64_t ASize, bool AIsDir, bool APathIsKey)
{
    CheckKey(AKey);
    constexpr std::size_t limit = std::numeric_limits<std::uint32_t>::max();
    // Offsets and lengths must fit in 32 bits. The entry count stays under half that range so the
    // doubled bucket count and the index + 1 values also fit.
    if (FKeys.size() + AKey.size() >= limit || FEntries.size() + 1 >= limit / 2)
        throw ESyncEngineException("Elenco dei file troppo grande", ErrUnsafeFileListEntry);
    const std::string folded = Folded(AKey);
    TEntry entry;
    entry.Offset = static_cast<std::uint32_t>(FKeys.size());
    entry.Length = static_cast<std::uint32_t>(AKey.size());
    entry.Size = ASize;
    entry.Hash = HashOf(folded);
    entry.Flags = static_cast<std::uint8_t>((AIsDir ? FlagDir : 0) | (APathIsKey ? FlagPathIsKey : 0));
    // Only the first of equal keys is indexed: lookups find it.
    const bool first = Lookup(folded, entry.Hash) < 0;
    FKeys.append(AKey);
    FEntries.push_back(entry);
    if (first)
        Index(static_cast<std::uint32_t>(FEntries.size() - 1));
}

void TFileList::Append(const TFileList& AOther)
{
    // An unsafe key in AOther throws before any of its entries is added.
    for (int i = 0; i < AOther.Count(); ++i)
        CheckKey(AOther.KeyAt(i));
    // Sizing the table once here avoids repeated rehashing while the entries are added.
    Reserve(FEntries.size() + AOther.FEntries.size(), FKeys.size() + AOther.FKeys.size());
    for (int i = 0; i < AOther.Count(); ++i) {
        const TEntry& entry = AOther.FEntries[static_cast<std::size_t>(i)];
        Add(AOther.KeyAt(i), entry.Size, (entry.Flags & FlagDir) != 0, (entry.Flags & FlagPathIsKey) != 0);
    }
}

void TFileList::Clear()
{
    // The memory goes too: a list of a large application is not kept for the next one.
    std::string().swap(FKeys);
    std::vector<TEntry>().swap(FEntries);
    std::vector<std::uint32_t>().swap(FBuckets);
}

void TFileList::Reserve(std::size_t AEntries, std::size_t AKeyBytes)
{
    FKeys.reserve(AKeyBytes);
    FEntries.reserve(AEntries);
    std::size_t buckets = 16;
    // The count stays a power of two so the masks work. For example, 100 entries go 16, 32, 64,
    // 128, 256, stopping at the first value of at least 200.
    while (buckets < 2 * AEntries)
        buckets *= 2;
    // The table never shrinks here.
    if (buckets > FBuckets.size())
        Rehash(buckets);
}

std::string_view TFileList::KeyAt(int AIndex) const
{
    const TEntry& entry = FEntries[static_cast<std::size_t>(AIndex)];
    return std::string_view(FKeys).substr(entry.Offset, entry.Length);
}

TFileListEntry TFileList::operator[](int AIndex) const
{
    if (AIndex < 0 || AIndex >= Count())
        throw std::out_of_range("TFileList: indice " + std::to_string(AIndex) + " fuori dall'elenco");
    const TEntry& entry = FEntries[static_cast<std::size_t>(AIndex)];
    TFileListEntry result;
    result.Key = KeyAt(AIndex);
    // FileInfo is always the key; Path holds the key only when the flag was set, and is otherwise
    // left empty.
    result.Info.FileInfo = result.Key;
    if (entry.Flags & FlagPathIsKey)
        result.Info.Path = result.Key;
    result.Info.ByteMove = entry.Size;
    result.Info.IsDir = (entry.Flags & FlagDir) != 0;
    return result;
}

int TFileList::Lookup(const std::string& AFolded, std::uint32_t AHash) const
{
    if (FBuckets.empty())
        return -1;
    const std::size_t mask = FBuckets.size() - 1;
    // The loop ends because the table is at most half full, so a free slot is always reached.
    for (std::size_t at = AHash & mask;; at = (at + 1) & mask) {
        const std::uint32_t slot = FBuckets[at];
        if (slot == 0)
            return -1;
        const TEntry& entry = FEntries[slot - 1];
        // The hash is compared first, so keys are folded only on a hash match.
        if (entry.Hash == AHash && Folded(KeyAt(static_cast<int>(slot - 1))) == AFolded)
            return static_cast<int>(slot - 1);
    }
}

void TFileList::Index(std::uint32_t AEntry)
{
    // FEntries already holds the new entry. For example, the 9th entry in 16 buckets gives 18 >
    // 16, so the table grows to 32.
    if (2 * FEntries.size() > FBuckets.size())
        Rehash(FBuckets.empty() ? 16 : FBuckets.size() * 2);
    const TEntry& entry = FEntries[AEntry];
    const std::size_t mask = FBuckets.size() - 1;
    std::size_t at = entry.Hash & mask;
    while (FBuckets[at] != 0)
        at = (at + 1) & mask;
    FBuckets[at] = AEntry + 1;
}

void TFileList::Rehash(std::size_t ABuckets)
{
    std::vector<std::uint32_t> buckets(ABuckets, 0);
    const std::size_t mask = ABuckets - 1;
    // Only occupied slots are moved, so unindexed duplicates stay unindexed.
    for (const std::uint32_t slot : FBuckets) {
        if (slot == 0)
            continue;
        std::size_t at = FEntries[slot - 1].Hash & mask;
        while (buckets[at] != 0)
            at = (at + 1) & mask;
        buckets[at] = slot;
    }
    FBuckets.swap(buckets);
}

int TFileList::IndexOf(std::string_view AKey) const
{
    const std::string folded = Folded(AKey);
    return Lookup(folded, HashOf(folded));
}

bool TFileList::FindSize(std::string_view AKey, std::int64_t& ASize) const
{
    const int index = IndexOf(AKey);
    if (index < 0)
        return false;
    ASize = FEntries[static_cast<std::size_t>(index)].Size;
    return true;
}

std::int64_t TFileList::TotalBytes() const
{
    std::int64_t total = 0;
    // Folders' sizes are included in the sum.
    for (const TEntry& entry : FEntries)
        total += entry.Size;
    return total;
}

} // namespace OrvoStore
