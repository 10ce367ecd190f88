#include "Syncronize/FileList.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

namespace OrvoStore {

bool IsSafeFileListKey(const std::string& AKey)
{
    if (AKey.empty())
        return true;
    if (AKey.front() == '/' || AKey.front() == '\\')
        return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= AKey.size(); ++i) {
        if (i < AKey.size() && AKey[i] == '\0')
            return false;
        if (i == AKey.size() || AKey[i] == '/' || AKey[i] == '\\') {
            if (AKey.compare(start, i - start, "..") == 0 && i - start == 2)
                return false;
            start = i + 1;
        }
    }
    return true;
}

namespace {

void CheckKey(const std::string& AKey)
{
    if (!IsSafeFileListKey(AKey))
        throw ESyncEngineException("Elenco dei file non valido: la voce \"" + AKey +
                                       "\" indica un percorso esterno alla cartella dell'applicazione!",
                                   ErrUnsafeFileListEntry);
}

} // namespace

void TFileList::Add(const std::string& AKey, const TProgressInfo& AInfo)
{
    CheckKey(AKey);
    FEntries.push_back({AKey, AInfo});
    FIndex.emplace(TextUpperCase(AKey), static_cast<int>(FEntries.size()) - 1);
}

void TFileList::Append(const TFileList& AOther)
{
    for (const TFileListEntry& entry : AOther.FEntries)
        CheckKey(entry.Key);
    FEntries.reserve(FEntries.size() + AOther.FEntries.size());
    for (const TFileListEntry& entry : AOther.FEntries)
        Add(entry.Key, entry.Info);
}

void TFileList::Clear()
{
    FEntries.clear();
    FIndex.clear();
}

int TFileList::IndexOf(const std::string& AKey) const
{
    const auto found = FIndex.find(TextUpperCase(AKey));
    return found == FIndex.end() ? -1 : found->second;
}

const TProgressInfo* TFileList::Find(const std::string& AKey) const
{
    const int index = IndexOf(AKey);
    return index < 0 ? nullptr : &FEntries[static_cast<std::size_t>(index)].Info;
}

std::int64_t TFileList::TotalBytes() const
{
    std::int64_t total = 0;
    for (const TFileListEntry& entry : FEntries)
        total += entry.Info.ByteMove;
    return total;
}

} // namespace OrvoStore
