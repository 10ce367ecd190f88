#include "Utils/ZipHelpers.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/SystemPaths.h"
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"
#include "Utils/SafeRelativePath.h"
#include "Utils/ZipArchive.h"
#include "Utils/ZipEntryPacking.h"
#include "Utils/ZipPacking.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <set>

namespace OrvoStore {
namespace {

constexpr std::int64_t MaxSymlinkTarget = 4096;

// Reads the written archive back: its central directory (checked against every local header
// unless checkHeaders is false) and the number of entries. The entries' bytes are not inflated again: read right after they
// were written they come from the same memory they were packed from, so that would cost a
// second pass over the whole archive and find nothing the first did not.
void VerifyArchive(const std::string& path, std::int64_t expectedEntries, bool checkHeaders = true)
{
    TZipArchive archive = TZipArchive::OpenRead(path, checkHeaders);
    const std::int64_t count = archive.Count();
    if (count != expectedEntries)
        throw EAcException("ZIP: l'archivio \"" + path + "\" contiene " + std::to_string(count) +
                           " voci invece di " + std::to_string(expectedEntries));
}

// Whether a file's bytes are worth deflating, judged by its first bytes (see WorthDeflating).
bool WorthCompressing(const TPackItem& item)
{
    if (item.Kind != TPackKind::File || item.Size < static_cast<std::int64_t>(DeflateAlwaysBelow))
        return true;
    std::FILE* f = std::fopen(item.FullPath.c_str(), "rb");
    if (!f)
        return true; // the source reports the error when libzip reads it
    std::vector<unsigned char> sample(DeflateSampleSize);
    const std::size_t n = std::fread(sample.data(), 1, sample.size(), f);
    std::fclose(f);
    return WorthDeflating(sample.data(), n);
}

// The entry the appending writer writes for one item of a packing plan; whether a file is
// deflated is judged as its first bytes are read.
TZipNewEntry NewEntryFor(const TPackItem& item)
{
    TZipNewEntry entry;
    entry.Name = item.EntryName;
    entry.MTime = item.MTime;
    switch (item.Kind) {
    case TPackKind::Folder:
        entry.UnixMode = ZipMode::Directory | item.Permissions;
        break;
    case TPackKind::Link:
        entry.LinkTarget = item.LinkTarget;
        entry.UnixMode = ZipMode::Symlink | item.Permissions;
        entry.Size = static_cast<std::int64_t>(item.LinkTarget.size());
        break;
    case TPackKind::File:
        entry.FullPath = item.FullPath;
        entry.UnixMode = ZipMode::Regular | item.Permissions;
        entry.Size = item.Size;
        break;
    }
    return entry;
}

// The items of a plan (all of them, or those AChosen names) as entries to write, each made when
// the writer comes to it.
class TPlanEntries : public TZipNewEntries {
public:
    explicit TPlanEntries(const TPackPlan& APlan, const std::vector<std::uint32_t>* AChosen = nullptr)
        : FPlan(APlan), FChosen(AChosen)
    {
    }
    std::size_t Count() const override { return FChosen ? FChosen->size() : FPlan.Count(); }
    TZipNewEntry At(std::size_t AIndex) const override { return NewEntryFor(FPlan.Item(PlanIndex(AIndex))); }
    std::int64_t FileSizeAt(std::size_t AIndex) const override
    {
        const std::size_t at = PlanIndex(AIndex);
        return FPlan.Kind(at) == TPackKind::File ? FPlan.Size(at) : -1;
    }

private:
    std::size_t PlanIndex(std::size_t AIndex) const { return FChosen ? (*FChosen)[AIndex] : AIndex; }

    const TPackPlan& FPlan;
    const std::vector<std::uint32_t>* FChosen;
};

// ---------------------------------------------------------------------------------------------
// Unpacking

struct TUnpackItem {
    TZipEntryInfo Info;
    std::string RelPath; // checked, "/"-separated; folders end with "/"; may be empty (the root)
};

// Reads the directory and checks every entry; the first unsafe one raises, before anything is
// written.
std::vector<TUnpackItem> PlanUnpack(const TZipArchive& archive)
{
    std::vector<TUnpackItem> items;
    const std::int64_t count = archive.Count();
    items.reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        TUnpackItem item;
        item.Info = archive.Entry(i);
        if (!SafeRelativePath(item.Info.Name, item.RelPath))
            throw EAcException("ZIP: l'archivio \"" + archive.Path() + "\" contiene la voce non ammessa \"" +
                               item.Info.Name + "\" (percorso assoluto o con \"..\"): estrazione rifiutata");
        if (item.Info.IsDir && !item.RelPath.empty() && item.RelPath.back() != '/')
            item.RelPath += '/';
        if (!item.Info.IsDir && (item.RelPath.empty() || item.RelPath.back() == '/'))
            throw EAcException("ZIP: la voce \"" + item.Info.Name + "\" dell'archivio \"" + archive.Path() +
                               "\" non ha un nome di file valido: estrazione rifiutata");
        if (item.Info.IsSymlink) {
            if (item.Info.Size > MaxSymlinkTarget)
                throw EAcException("ZIP: il collegamento \"" + item.Info.Name + "\" non e' valido");
            std::string target;
            archive.ReadEntry(i, [&](const char* p, std::size_t n) { target.append(p, n); });
            if (!SymlinkTargetStaysInside(item.RelPath, target))
                throw EAcException("ZIP: il collegamento \"" + item.Info.Name + "\" dell'archivio \"" +
                                   archive.Path() + "\" punta fuori dalla cartella di destinazione (\"" + target +
                                   "\"): estrazione rifiutata");
        }
        items.push_back(std::move(item));
    }
    return items;
}

std::string FolderPart(const std::string& relPath)
{
    const std::size_t slash = relPath.rfind('/');
    return slash == std::string::npos ? std::string() : relPath.substr(0, slash + 1);
}

void MakeEntryFolders(Platform::TConfinedFolder& target, const std::vector<TUnpackItem>& items)
{
    std::set<std::string> done;
    for (const TUnpackItem& item : items) {
        const std::string folder = FolderPart(item.RelPath);
        if (!folder.empty() && done.insert(folder).second)
            target.MakeFolders(folder);
    }
}

std::uint32_t FileModeOf(const TZipEntryInfo& info, std::uint32_t defaultMode)
{
    // Set-user and set-group bits from an archive are never restored.
    if (info.HasUnixMode && (info.UnixMode & 0777u) != 0)
        return info.UnixMode & 0777u;
    return defaultMode;
}

void UnpackEntry(const TZipArchive& archive, Platform::TConfinedFolder& target, const TUnpackItem& item,
                 std::uint32_t defaultMode)
{
    if (item.Info.IsSymlink) {
        std::string linkTarget;
        archive.ReadEntry(item.Info.Index, [&](const char* p, std::size_t n) { linkTarget.append(p, n); });
        target.CreateSymlink(item.RelPath, linkTarget);
        return;
    }
    std::unique_ptr<Platform::TConfinedFolder::TNewFile> file = target.CreateFile(item.RelPath);
    archive.ReadEntry(item.Info.Index, [&](const char* p, std::size_t n) { file->Write(p, n); });
    file->Commit(FileModeOf(item.Info, defaultMode), item.Info.MTime);
}

void ReportError(const std::exception& e, const TACstCancelEvent& onCancel)
{
    try {
        CancelWithError(e, onCancel);
    } catch (...) {
        // The owner's handler failing must not turn a reported error into an escaping one.
    }
}

// Runs one packing or unpacking operation: every failure is reported through onCancel as
// opcError with the exception and gives false. `what` names the operation for an unknown failure.
template <typename Operation>
bool ReportingFailures(const std::string& what, const TACstCancelEvent& onCancel, Operation operation)
{
    try {
        return operation();
    } catch (const std::exception& e) {
        ReportError(e, onCancel);
    } catch (...) {
        ReportError(EAcException("ZIP: errore sconosciuto durante " + what), onCancel);
    }
    return false;
}

} // namespace

std::unique_ptr<TZip> NewZip(const std::string& AZipName)
{
    auto zip = std::make_unique<TZip>();
    zip->ZipName = AZipName;
    zip->TempDir = Platform::TempFolder();
    zip->OverwriteAlways = true;
    zip->IncludeHiddenSystem = true;
    return zip;
}

void FreeZip(std::unique_ptr<TZip>& AZip) { AZip.reset(); }

bool ZipFiles(const std::string& AZipName, const std::vector<std::string>& AFiles, const std::string& ARootDir,
              const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
              int& ACount)
{
    int reused = 0;
    return ZipFilesReusing(AZipName, {}, nullptr, AFiles, ARootDir, AOnUpdate, AOnEnd, AOnCancel, ACount, reused);
}

namespace {

// The entries of an earlier archive that may be taken over as they are stored: regular files
// whose name AIsNamedByContent accepts, by name -> (index, size). An unreadable archive gives
// none (everything is packed anew) and leaves ABase closed.
std::map<std::string, std::pair<std::int64_t, std::int64_t>> ReusableEntries(
    const std::string& ABaseZip, const std::function<bool(const std::string&)>& AIsNamedByContent,
    std::optional<TZipArchive>& ABase)
{
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> entries;
    if (ABaseZip.empty() || !AIsNamedByContent)
        return entries;
    try {
        ABase.emplace(TZipArchive::OpenRead(ABaseZip));
        const std::int64_t count = ABase->Count();
        for (std::int64_t i = 0; i < count; ++i) {
            const TZipEntryInfo info = ABase->Entry(i);
            const bool regular = !info.IsDir && !info.IsSymlink &&
                                 (!info.HasUnixMode || (info.UnixMode & ZipMode::TypeMask) == ZipMode::Regular);
            if (regular && AIsNamedByContent(info.Name))
                entries.emplace(info.Name, std::make_pair(i, info.Size));
        }
    } catch (const std::exception&) {
        ABase.reset();
        entries.clear();
    }
    return entries;
}

// Adds the plan's entries to AArchive: a file of the same name and size in the earlier
// archive is copied over as it is stored, every other one read and packed. Answers the number
// of files and links added; AReused counts the ones copied over.
int AddPlannedEntries(TZipArchive& AArchive, const TPackPlan& APlan, TPackContext& AContext,
                      const std::map<std::string, std::pair<std::int64_t, std::int64_t>>& ABaseEntries,
                      std::optional<TZipArchive>& ABase, int& AReused)
{
    int files = 0;
    for (std::size_t index = 0; index < APlan.Count(); ++index) {
        const TPackItem item = APlan.Item(index);
        switch (item.Kind) {
        case TPackKind::Folder:
            AArchive.AddFolder(item.EntryName, item.Permissions, item.MTime);
            break;
        case TPackKind::Link:
            AArchive.AddFile(item.EntryName, NewFileEntrySource(AContext, item), ZipMode::Symlink | item.Permissions,
                             item.MTime);
            ++files;
            break;
        case TPackKind::File: {
            const auto found = ABaseEntries.find(item.EntryName);
            if (found != ABaseEntries.end() && found->second.second == item.Size) {
                AArchive.AddRawFrom(item.EntryName, *ABase, found->second.first, ZipMode::Regular | item.Permissions,
                                    item.MTime);
                ++AReused;
                if (AContext.OnUpdate)
                    AContext.OnUpdate(item.EntryName, item.Size);
            } else {
                AArchive.AddFile(item.EntryName, NewFileEntrySource(AContext, item),
                                 ZipMode::Regular | item.Permissions, item.MTime, WorthCompressing(item));
            }
            ++files;
            break;
        }
        }
    }
    return files;
}

} // namespace

bool ZipFilesReusing(const std::string& AZipName, const std::string& ABaseZip,
                     const std::function<bool(const std::string&)>& AIsNamedByContent,
                     const std::vector<std::string>& AFiles, const std::string& ARootDir,
                     const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
                     int& ACount, int& AReused)
{
    ACount = 0;
    AReused = 0;
    if (AFiles.empty())
        return true;
    std::unique_ptr<TZip> zip = NewZip(AZipName);
    const bool result = ReportingFailures("la compressione di \"" + AZipName + "\"", AOnCancel, [&] {
        zip->FilesList = AFiles;
        zip->RootDir = ARootDir;
        zip->RelativePaths = true;
        zip->OnUpdate = AOnUpdate;
        zip->OnEnd = AOnEnd;

        TPackPlan plan(zip->RootDir, zip->ZipName);
        for (const std::string& item : zip->FilesList)
            plan.AddListItem(item);
        if (plan.Empty())
            return true;

        std::optional<TZipArchive> base;
        const auto baseEntries = ReusableEntries(ABaseZip, AIsNamedByContent, base);
        TPackContext context;
        context.OnUpdate = zip->OnUpdate;
        context.OnCancel = AOnCancel;
        TZipArchive archive = TZipArchive::Create(zip->ZipName);
        const int files = AddPlannedEntries(archive, plan, context, baseEntries, base, AReused);
        try {
            archive.Close();
        } catch (...) {
            archive.Discard();
            if (context.Error)
                std::rethrow_exception(context.Error);
            if (context.Stopped)
                return false; // the owner asked to stop: not an error
            throw;
        }
        ACount = files;
        VerifyArchive(zip->ZipName, static_cast<std::int64_t>(plan.Count()));
        if (zip->OnEnd)
            zip->OnEnd();
        return true;
    });
    FreeZip(zip);
    return result;
}

TZipAppendResult ZipFilesAppending(const std::string& ABaseZip,
                                   const std::function<bool(const std::string&)>& AIsNamedByContent,
                                   const std::vector<std::string>& AFiles, const std::string& ARootDir,
                                   const TZipUpdateEvent& AOnUpdate, const TACstCancelEvent& AOnCancel, int& ACount,
                                   int& AReused, const TZipUpdateEvent& AOnWritten)
{
    ACount = 0;
    AReused = 0;
    TZipAppendResult answer = TZipAppendResult::Stopped;
    ReportingFailures("la compressione di \"" + ABaseZip + "\"", AOnCancel, [&] {
        TPackPlan plan(ARootDir, ABaseZip);
        for (const std::string& item : AFiles)
            plan.AddListItem(item);
        std::vector<TZipDirectoryEntry> old;
        std::int64_t oldSize = 0;
        if (plan.Empty() || !ReadZipDirectory(ABaseZip, old, oldSize)) {
            answer = TZipAppendResult::NotPossible;
            return true;
        }
        // What the earlier archive holds and the list still wants: folders by name, files named
        // by their content by name and size. Everything else of the list is written anew.
        std::map<std::string, const TZipDirectoryEntry*> byName;
        for (const TZipDirectoryEntry& entry : old)
            byName.emplace(entry.Name, &entry);
        std::set<std::string> keep;
        std::vector<std::uint32_t> freshItems; // the plan's items written anew
        int files = 0;
        for (std::size_t index = 0; index < plan.Count(); ++index) {
            const std::string name(plan.EntryName(index));
            const TPackKind kind = plan.Kind(index);
            const auto found = byName.find(name);
            const TZipDirectoryEntry* before = found == byName.end() ? nullptr : found->second;
            files += kind != TPackKind::Folder;
            if (before && kind == TPackKind::Folder && before->IsFolder) {
                keep.insert(name);
                continue;
            }
            if (before && kind == TPackKind::File && before->IsRegularFile && before->Size == plan.Size(index) &&
                AIsNamedByContent && AIsNamedByContent(name)) {
                keep.insert(name);
                ++AReused;
                if (AOnUpdate)
                    AOnUpdate(name, plan.Size(index));
                continue;
            }
            freshItems.push_back(static_cast<std::uint32_t>(index));
        }
        const TPlanEntries fresh(plan, &freshItems);
        const std::int64_t expected = static_cast<std::int64_t>(keep.size() + fresh.Count());
        answer = AppendToZip(
            ABaseZip, [&keep](const TZipDirectoryEntry& AEntry) { return keep.count(AEntry.Name) > 0; }, fresh,
            [&](const TZipNewEntry& AEntry) {
                if (AOnUpdate)
                    AOnUpdate(AEntry.Name, 0);
                if (AOnWritten)
                    AOnWritten(AEntry.Name, 0);
            },
            AOnCancel);
        if (answer != TZipAppendResult::Appended)
            return answer != TZipAppendResult::Stopped;
        try {
            // The directory and the count; the headers of the entries kept were checked when
            // they were written, and the new ones were written with the directory itself.
            VerifyWrittenZip(ABaseZip, expected, false);
        } catch (...) {
            RestoreZipAppendBase(ABaseZip, oldSize);
            answer = TZipAppendResult::Stopped;
            throw;
        }
        ACount = files;
        return true;
    });
    return answer;
}

bool ZipFilesAnew(const std::string& AZipName, const std::vector<std::string>& AFiles, const std::string& ARootDir,
                  const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
                  int& ACount)
{
    ACount = 0;
    if (AFiles.empty())
        return true;
    bool fallBack = false;
    const std::string part = AZipName + ".part";
    const bool result = ReportingFailures("la compressione di \"" + AZipName + "\"", AOnCancel, [&] {
        // The plan holds a few dozen bytes per entry: it goes before the archive is read back.
        std::int64_t entryCount = 0;
        int files = 0;
        {
            TPackPlan plan(ARootDir, AZipName);
            for (const std::string& item : AFiles)
                plan.AddListItem(item);
            if (plan.Empty())
                return true;
            const TPlanEntries entries(plan);
            for (std::size_t index = 0; index < plan.Count(); ++index)
                files += plan.Kind(index) != TPackKind::Folder;
            const TZipAppendResult written = WriteNewZip(
                part, entries,
                [&](const TZipNewEntry& AEntry) {
                    if (AOnUpdate && !AEntry.IsFolder()) // files and links, as ZipFiles reports them
                        AOnUpdate(AEntry.Name, AEntry.Size < 0 ? 0 : AEntry.Size);
                },
                AOnCancel);
            if (written != TZipAppendResult::Appended) {
                fallBack = written == TZipAppendResult::NotPossible;
                return false;
            }
            entryCount = static_cast<std::int64_t>(entries.Count());
        }
        try {
            VerifyWrittenZip(part, entryCount);
            if (std::rename(part.c_str(), AZipName.c_str()) != 0)
                throw EOSError("ZIP: impossibile scrivere \"" + AZipName + "\": " + std::strerror(errno), errno);
        } catch (...) {
            std::remove(part.c_str());
            throw;
        }
        ACount = files;
        if (AOnEnd)
            AOnEnd();
        return true;
    });
    if (fallBack)
        return ZipFiles(AZipName, AFiles, ARootDir, AOnUpdate, AOnEnd, AOnCancel, ACount);
    return result;
}

void CreateZipFolders(const TZip& AZip)
{
    TZipArchive archive = TZipArchive::OpenRead(AZip.ZipName);
    const std::vector<TUnpackItem> items = PlanUnpack(archive);
    Platform::TConfinedFolder target(AZip.DestDir, true);
    MakeEntryFolders(target, items);
}

namespace {

// The unpacking of UnzipAll and UnzipWanted: one reading of the archive, then a pass over its
// entries for each item of APasses (none: every file in one pass).
bool Unpack(const std::string& AZipName, const std::string& ATargetDir, int& AEntryCount,
            const TACstBeforeEvent& AOnBefore, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
            int& AUnzipped, const TZipUpdateEvent& AOnUpdate, const std::vector<TUnzipPass>& APasses, bool& AStopped)
{
    AEntryCount = 0;
    AUnzipped = 0;
    AStopped = false;
    std::unique_ptr<TZip> zip = NewZip(AZipName);
    const bool result = ReportingFailures("l'estrazione di \"" + AZipName + "\"", AOnCancel, [&] {
        zip->RecreateDirs = true;
        zip->DestDir = ATargetDir;
        zip->DoAll = true;
        zip->OnEnd = AOnEnd;
        zip->OnUpdate = AOnUpdate;

        TZipArchive archive = TZipArchive::OpenRead(zip->ZipName);
        AEntryCount = static_cast<int>(archive.Count());
        if (AOnBefore)
            AOnBefore(AEntryCount, std::string());
        // Every name is checked before the first folder or file is written.
        const std::vector<TUnpackItem> items = PlanUnpack(archive);
        CreateZipFolders(*zip);

        Platform::TConfinedFolder target(zip->DestDir, true);
        const std::uint32_t defaultMode = Platform::TConfinedFolder::DefaultFileMode();
        for (const TUnpackItem& item : items)
            if (item.Info.IsDir && !item.RelPath.empty())
                target.MakeFolders(item.RelPath);
        const std::vector<TUnzipPass> every{TUnzipPass{}};
        for (const TUnzipPass& pass : APasses.empty() ? every : APasses) {
            for (const TUnpackItem& item : items) {
                if (item.Info.IsDir || (pass.Wanted && !pass.Wanted(item.RelPath)))
                    continue;
                if (AskCancel(AOnCancel)) {
                    AStopped = true;
                    return false;
                }
                UnpackEntry(archive, target, item, defaultMode);
                ++AUnzipped;
                if (zip->OnUpdate)
                    zip->OnUpdate(item.Info.Name, item.Info.Size);
            }
            if (pass.After)
                pass.After();
        }
        if (zip->OnEnd)
            zip->OnEnd();
        return true;
    });
    FreeZip(zip);
    return result && !AStopped;
}

} // namespace

bool UnzipAll(const std::string& AZipName, const std::string& ATargetDir, int& AEntryCount,
              const TACstBeforeEvent& AOnBefore, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
              int& AUnzipped, const TZipUpdateEvent& AOnUpdate)
{
    bool stopped = false;
    return Unpack(AZipName, ATargetDir, AEntryCount, AOnBefore, AOnEnd, AOnCancel, AUnzipped, AOnUpdate, {}, stopped) &&
           AUnzipped > 0;
}

bool UnzipWanted(const std::string& AZipName, const std::string& ATargetDir, const std::vector<TUnzipPass>& APasses,
                 int& AEntryCount, const TACstBeforeEvent& AOnBefore, const TACstCancelEvent& AOnCancel,
                 int& AUnzipped, const TZipUpdateEvent& AOnUpdate)
{
    bool stopped = false;
    return Unpack(AZipName, ATargetDir, AEntryCount, AOnBefore, nullptr, AOnCancel, AUnzipped, AOnUpdate, APasses,
                  stopped);
}

void ListZipEntries(const std::string& AZipName, const std::string& ARemove, std::vector<std::string>& AList)
{
    TZipArchive archive = TZipArchive::OpenRead(AZipName);
    const std::int64_t count = archive.Count();
    for (std::int64_t i = 0; i < count; ++i) {
        std::string name = archive.Entry(i).Name;
        if (!ARemove.empty()) {
            for (std::size_t pos = name.find(ARemove); pos != std::string::npos; pos = name.find(ARemove, pos))
                name.erase(pos, ARemove.size());
        }
        AList.push_back(std::move(name));
    }
}

} // namespace OrvoStore
