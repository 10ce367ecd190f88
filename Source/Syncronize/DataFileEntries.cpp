/*
 * Checks a data-file ZIP entry by entry before anything is extracted. It throws at the first entry
 * that pushes the running unpacked total over the limit, has an unsafe path, lies outside the
 * allowed first folders, or is a link whose target leaves the working copy. DataFileUnpackLimit
 * computes the limit callers usually pass in.
 */
#include "Syncronize/DataFileEntries.h"

#include "Base/Exceptions.h"
#include "Utils/SafeRelativePath.h"
#include "Utils/ZipArchive.h"

#include <algorithm>

namespace OrvoStore {
namespace {

constexpr int ErrUnsafeDataFileEntry = 12;
constexpr std::int64_t MaxLinkTarget = 4096;

[[noreturn]] void Refuse(const std::string& AZipName, const std::string& AEntry, const std::string& AWhy)
{
    throw ESyncEngineException("Il file dati \"" + AZipName + "\" contiene la voce non ammessa \"" + AEntry + "\" (" +
                                   AWhy + "): installazione rifiutata, nessun file estratto.",
                               ErrUnsafeDataFileEntry);
}

} // namespace

std::int64_t DataFileUnpackLimit(std::int64_t ADirSizeMByte, std::int64_t ADataFileBytes)
{
    constexpr std::int64_t MiB = 1024 * 1024;
    constexpr std::int64_t Margin = 64 * MiB;
    if (ADirSizeMByte > 0)
        return 2 * ADirSizeMByte * MiB + ADirSizeMByte * MiB / 4 + Margin;
    return 100 * ADataFileBytes + Margin;
}

void CheckDataFileEntries(const std::string& AZipName, const std::vector<std::string>& AFolders,
                          std::int64_t AMaxUnpacked)
{
    const TZipArchive archive = TZipArchive::OpenRead(AZipName);
    const std::int64_t count = archive.Count();
    std::int64_t unpacked = 0;
    for (std::int64_t i = 0; i < count; ++i) {
        const TZipEntryInfo entry = archive.Entry(i);
        // Negative announced sizes count as zero. The total is tested after each entry, so the
        // refusal names the entry that crossed the limit.
        unpacked += std::max<std::int64_t>(entry.Size, 0);
        if (AMaxUnpacked > 0 && unpacked > AMaxUnpacked)
            Refuse(AZipName, entry.Name,
                   "le voci fin qui occupano " + std::to_string(unpacked) + " byte una volta estratte, oltre i " +
                       std::to_string(AMaxUnpacked) + " attesi per l'applicazione");
        std::string rel;
        if (!SafeRelativePath(entry.Name, rel))
            Refuse(AZipName, entry.Name, "percorso assoluto o con \"..\"");
        // For "~30200/a/b", first is "~30200" and the link's path inside is "a/b". A name without
        // "/" must itself be one of the allowed folders.
        const std::size_t slash = rel.find('/');
        const std::string first = rel.substr(0, slash);
        if (std::find(AFolders.begin(), AFolders.end(), first) == AFolders.end())
            Refuse(AZipName, entry.Name, "fuori dalla cartella dell'applicazione");
        if (!entry.IsSymlink)
            continue;
        const std::string inside = slash == std::string::npos ? std::string() : rel.substr(slash + 1);
        // A link that is the folder itself is refused. So is one announcing more than 4096 bytes,
        // and that check comes before its target is read into memory.
        if (inside.empty() || entry.Size > MaxLinkTarget)
            Refuse(AZipName, entry.Name, "collegamento non valido");
        std::string target;
        archive.ReadEntry(i, [&](const char* p, std::size_t n) { target.append(p, n); });
        if (!SymlinkTargetStaysInside(inside, target))
            Refuse(AZipName, entry.Name, "collegamento che punta fuori dalla cartella dell'applicazione: \"" + target + "\"");
    }
}

} // namespace OrvoStore
