#include "Utils/ZipHelpers.h"

#include "Platform/ConfinedFolder.h"
#include "Platform/SystemPaths.h"
#include "Utils/CancelHelpers.h"
#include "Utils/Exceptions.h"
#include "Utils/SafeRelativePath.h"
#include "Utils/ZipArchive.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <zip.h>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

constexpr std::int64_t MaxSymlinkTarget = 4096;

// ---------------------------------------------------------------------------------------------
// Packing

enum class TPackKind { File, Folder, Link };

struct TPackItem {
    std::string FullPath;
    std::string EntryName; // relative to the root; folders end with "/"
    TPackKind Kind = TPackKind::File;
    std::uint32_t Permissions = 0;
    std::time_t MTime = 0;
    std::int64_t Size = 0;
    std::string LinkTarget;
};

// What the sources of one ZipFiles run share with it while libzip writes the archive.
struct TPackContext {
    const TZipUpdateEvent* OnUpdate = nullptr;
    const TACstCancelEvent* OnCancel = nullptr;
    std::exception_ptr Error; // first exception raised inside a libzip callback
    bool Stopped = false;     // the owner asked to stop
};

std::time_t ToTimeT(fs::file_time_type t)
{
    const auto sys = std::chrono::file_clock::to_sys(t);
    return std::chrono::system_clock::to_time_t(sys);
}

bool WildcardMatch(const char* pattern, const char* text)
{
    // Iterative '*' / '?' matcher with backtracking to the last star.
    const char* starP = nullptr;
    const char* starT = nullptr;
    while (*text) {
        if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (*pattern == '*') {
            starP = pattern++;
            starT = text;
        } else if (starP) {
            pattern = starP + 1;
            text = ++starT;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

class TPackPlan {
public:
    TPackPlan(const std::string& rootDir, const std::string& archivePath)
        : FRoot(fs::absolute(fs::path(rootDir)).lexically_normal()),
          FArchive(fs::absolute(fs::path(archivePath)).lexically_normal())
    {
    }

    void AddListItem(const std::string& item)
    {
        std::string path = item;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        const std::size_t slash = path.rfind('/');
        const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
        if (HasWildcard(last)) {
            const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
            AddPattern(folder, last == "*.*" ? std::string("*") : last);
        } else {
            AddPath(fs::path(path));
        }
    }

    std::vector<TPackItem>& Items() { return FItems; }

private:
    void AddPattern(const std::string& folder, const std::string& pattern)
    {
        std::error_code ec;
        if (!fs::is_directory(fs::symlink_status(folder, ec)))
            throw EAcException("ZIP: la cartella \"" + folder + "\" non esiste");
        std::vector<fs::path> found;
        for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const fs::file_status st = it->symlink_status(ec);
            if (ec)
                break;
            // "*" takes the folders too, so that empty ones survive; a narrower pattern takes
            // only the files it names.
            const bool take = fs::is_directory(st) ? pattern == "*"
                                                   : WildcardMatch(pattern.c_str(), it->path().filename().c_str());
            if (take)
                found.push_back(it->path());
        }
        if (ec)
            throw EAcException("ZIP: impossibile leggere la cartella \"" + folder + "\": " + ec.message(), ec.value());
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found)
            AddPath(p);
    }

    void AddPath(const fs::path& path)
    {
        const fs::path full = fs::absolute(path).lexically_normal();
        if (full == FArchive)
            return; // never pack the archive into itself
        std::error_code ec;
        const fs::file_status st = fs::symlink_status(full, ec);
        if (ec || !fs::exists(st))
            throw EAcException("ZIP: il file \"" + path.string() + "\" non esiste", ENOENT);
        const fs::path rel = full.lexically_relative(FRoot);
        const std::string relText = rel.generic_string();
        if (rel.empty() || relText == "." || relText == ".." || relText.rfind("../", 0) == 0) {
            if (fs::is_directory(st) && (relText == "." || rel.empty()))
                return; // the root itself has no entry
            throw EAcException("ZIP: il file \"" + full.string() + "\" non si trova nella cartella \"" +
                               FRoot.string() + "\"");
        }
        TPackItem item;
        item.FullPath = full.string();
        item.Permissions = static_cast<std::uint32_t>(st.permissions()) & 0777u;
        if (fs::is_symlink(st)) {
            item.Kind = TPackKind::Link;
            item.EntryName = relText;
            item.LinkTarget = fs::read_symlink(full, ec).string();
            if (ec)
                throw EAcException("ZIP: impossibile leggere il collegamento \"" + item.FullPath + "\": " +
                                   ec.message(), ec.value());
            item.Permissions = 0777u;
        } else if (fs::is_directory(st)) {
            item.Kind = TPackKind::Folder;
            item.EntryName = relText + "/";
        } else if (fs::is_regular_file(st)) {
            item.Kind = TPackKind::File;
            item.EntryName = relText;
            item.Size = static_cast<std::int64_t>(fs::file_size(full, ec));
            if (ec)
                throw EAcException("ZIP: impossibile leggere il file \"" + item.FullPath + "\": " + ec.message(),
                                   ec.value());
        } else {
            throw EAcException("ZIP: \"" + item.FullPath + "\" non e' un file ordinario");
        }
        if (item.Kind != TPackKind::Link) {
            const auto t = fs::last_write_time(full, ec);
            item.MTime = ec ? 0 : ToTimeT(t);
        }
        if (FNames.insert(item.EntryName).second)
            FItems.push_back(std::move(item));
    }

    fs::path FRoot;
    fs::path FArchive;
    std::vector<TPackItem> FItems;
    std::set<std::string> FNames;
};

// A libzip source that reads one file (or the text of a link) when libzip writes its entry: it
// asks the owner whether to stop before the file is read and reports the file once it has been
// read in full.
struct TFileEntrySource {
    TPackContext* Context;
    TPackItem Item;
    std::ifstream In;
    std::size_t LinkPos = 0;
    std::int64_t BytesRead = 0;
    bool AtEnd = false;
    bool Reported = false;
    zip_error_t Error;

    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* self = static_cast<TFileEntrySource*>(userdata);
        try {
            return self->Handle(data, len, cmd);
        } catch (...) {
            if (!self->Context->Error)
                self->Context->Error = std::current_exception();
            zip_error_set(&self->Error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
    }

    bool IsLink() const { return Item.Kind == TPackKind::Link; }

    zip_int64_t ReadSome(char* data, zip_uint64_t len)
    {
        if (IsLink()) {
            const std::size_t n = std::min<std::size_t>(len, Item.LinkTarget.size() - LinkPos);
            std::memcpy(data, Item.LinkTarget.data() + LinkPos, n);
            LinkPos += n;
            return static_cast<zip_int64_t>(n);
        }
        In.read(data, static_cast<std::streamsize>(len));
        const std::streamsize n = In.gcount();
        if (n == 0 && In.bad())
            throw EOSError("ZIP: errore di lettura del file \"" + Item.FullPath + "\"", EIO);
        return n;
    }

    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t))
                return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = static_cast<zip_uint64_t>(IsLink() ? Item.LinkTarget.size() : Item.Size);
            st->mtime = Item.MTime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            if (Context->Stopped || AskCancel(*Context->OnCancel)) {
                Context->Stopped = true;
                zip_error_set(&Error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            BytesRead = 0;
            AtEnd = false;
            LinkPos = 0;
            if (!IsLink()) {
                In.open(Item.FullPath, std::ios::binary);
                if (!In)
                    throw EOSError("ZIP: impossibile leggere il file \"" + Item.FullPath + "\": " +
                                       std::strerror(errno), errno);
            }
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_int64_t n = ReadSome(static_cast<char*>(data), len);
            BytesRead += n;
            if (n == 0)
                AtEnd = true;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            if (In.is_open())
                In.close();
            if (AtEnd && !Reported) {
                Reported = true;
                if (*Context->OnUpdate)
                    (*Context->OnUpdate)(Item.EntryName, BytesRead);
            }
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&Error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&Error);
            delete this;
            return 0;
        default:
            zip_error_set(&Error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

TZipSource NewFileEntrySource(TPackContext& context, const TPackItem& item)
{
    auto* state = new TFileEntrySource{&context, item, {}, 0, 0, false, false, {}};
    zip_error_init(&state->Error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&TFileEntrySource::Callback, state, &error);
    if (!source) {
        zip_error_fini(&state->Error);
        delete state;
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw EAcException("ZIP: " + text);
    }
    zip_error_fini(&error);
    return TZipSource(source);
}

// Reads the whole archive back, checksums included; raises when any part cannot be read.
void VerifyArchive(const std::string& path, std::int64_t expectedEntries)
{
    TZipArchive archive = TZipArchive::OpenRead(path, true);
    const std::int64_t count = archive.Count();
    if (count != expectedEntries)
        throw EAcException("ZIP: l'archivio \"" + path + "\" contiene " + std::to_string(count) +
                           " voci invece di " + std::to_string(expectedEntries));
    for (std::int64_t i = 0; i < count; ++i)
        archive.ReadEntry(i, [](const char*, std::size_t) {});
}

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
    ACount = 0;
    if (AFiles.empty())
        return true;
    std::unique_ptr<TZip> zip = NewZip(AZipName);
    bool result = false;
    try {
        zip->FilesList = AFiles;
        zip->RootDir = ARootDir;
        zip->RelativePaths = true;
        zip->OnUpdate = AOnUpdate;
        zip->OnEnd = AOnEnd;

        TPackPlan plan(zip->RootDir, zip->ZipName);
        for (const std::string& item : zip->FilesList)
            plan.AddListItem(item);
        if (plan.Items().empty()) {
            FreeZip(zip);
            return true;
        }

        TPackContext context;
        context.OnUpdate = &zip->OnUpdate;
        context.OnCancel = &AOnCancel;
        TZipArchive archive = TZipArchive::Create(zip->ZipName);
        int files = 0;
        for (const TPackItem& item : plan.Items()) {
            switch (item.Kind) {
            case TPackKind::Folder:
                archive.AddFolder(item.EntryName, item.Permissions, item.MTime);
                break;
            case TPackKind::Link:
                archive.AddFile(item.EntryName, NewFileEntrySource(context, item), ZipMode::Symlink | item.Permissions,
                                item.MTime);
                ++files;
                break;
            case TPackKind::File:
                archive.AddFile(item.EntryName, NewFileEntrySource(context, item), ZipMode::Regular | item.Permissions,
                                item.MTime);
                ++files;
                break;
            }
        }
        try {
            archive.Close();
        } catch (...) {
            archive.Discard();
            if (context.Error)
                std::rethrow_exception(context.Error);
            if (context.Stopped) {
                FreeZip(zip);
                return false; // the owner asked to stop: not an error
            }
            throw;
        }
        ACount = files;
        VerifyArchive(zip->ZipName, static_cast<std::int64_t>(plan.Items().size()));
        if (zip->OnEnd)
            zip->OnEnd();
        result = true;
    } catch (const std::exception& e) {
        ReportError(e, AOnCancel);
        result = false;
    } catch (...) {
        ReportError(EAcException("ZIP: errore sconosciuto durante la compressione di \"" + AZipName + "\""),
                    AOnCancel);
        result = false;
    }
    FreeZip(zip);
    return result;
}

void CreateZipFolders(const TZip& AZip)
{
    TZipArchive archive = TZipArchive::OpenRead(AZip.ZipName);
    const std::vector<TUnpackItem> items = PlanUnpack(archive);
    Platform::TConfinedFolder target(AZip.DestDir, true);
    MakeEntryFolders(target, items);
}

bool UnzipAll(const std::string& AZipName, const std::string& ATargetDir, int& AEntryCount,
              const TACstBeforeEvent& AOnBefore, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
              int& AUnzipped, const TZipUpdateEvent& AOnUpdate)
{
    AEntryCount = 0;
    AUnzipped = 0;
    std::unique_ptr<TZip> zip = NewZip(AZipName);
    bool result = false;
    try {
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
        bool stopped = false;
        for (const TUnpackItem& item : items) {
            if (AskCancel(AOnCancel)) {
                stopped = true;
                break;
            }
            if (item.Info.IsDir) {
                if (!item.RelPath.empty())
                    target.MakeFolders(item.RelPath);
                continue;
            }
            UnpackEntry(archive, target, item, defaultMode);
            ++AUnzipped;
            if (zip->OnUpdate)
                zip->OnUpdate(item.Info.Name, item.Info.Size);
        }
        if (!stopped && zip->OnEnd)
            zip->OnEnd();
        result = !stopped && AUnzipped > 0;
    } catch (const std::exception& e) {
        ReportError(e, AOnCancel);
        result = false;
    } catch (...) {
        ReportError(EAcException("ZIP: errore sconosciuto durante l'estrazione di \"" + AZipName + "\""),
                    AOnCancel);
        result = false;
    }
    FreeZip(zip);
    return result;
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
