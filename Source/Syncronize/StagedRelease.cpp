/*
 * Holds a new release in a stage folder and moves it into the install folder by renames.
 * StagedEntries lists the stage, and PlaceAt reports what stands at the same relative path in the
 * install folder. CheckPlaces uses both to refuse any conflict before anything changes.
 * BeginSwitch writes a mark file in the stage, and SwitchBegun reads it, so a later run can call
 * Resume instead of Open. SwitchIn makes the folders first, then takes each file from FStage into
 * FInstall, and Close deletes the stage.
 */
#include "Syncronize/StagedRelease.h"

#include "Platform/AtomicFile.h"
#include "Platform/TestStopPoint.h"
#include "Syncronize/SyncEngine.h"
#include "Utils/FileTree.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <vector>

namespace OrvoStore {

namespace fs = std::filesystem;

namespace {

// In the stage's own folder: the switch has begun.
constexpr const char* SwitchMarkName = "~switch.begun";

struct TStagedEntry {
    std::string Rel; // relative path, without a trailing "/"
    bool IsFolder = false;
};

// The staged entries, each folder before what it holds; links are entries, never followed.
std::vector<TStagedEntry> StagedEntries(const std::string& AStageDir)
{
    std::vector<TStagedEntry> entries;
    std::error_code ec;
    // The recursive iterator lists a folder before its contents, so callers see parents first; an
    // iteration error ends the loop and is thrown below.
    for (fs::recursive_directory_iterator it(AStageDir, ec), end; !ec && it != end; it.increment(ec)) {
        // Lexical: a link is an entry of its own, never the place it points to.
        const std::string rel = it->path().lexically_relative(AStageDir).generic_string();
        // The mark belongs to the stage's bookkeeping, never to the release, so it is never
        // switched in.
        if (rel == SwitchMarkName)
            continue;
        // symlink_status classes a link to a folder as a file entry, so it is moved as a link and
        // never descended into.
        entries.push_back({rel, it->symlink_status(ec).type() == fs::file_type::directory});
    }
    if (ec)
        throw EOSError("\"" + AStageDir + "\": " + ec.message(), ec.value());
    return entries;
}

enum class TPlace { Missing, Folder, Other };

TPlace PlaceAt(const std::string& APath)
{
    struct stat st {};
    // lstat does not follow links, so a link at the path is Other even when it points to a folder.
    if (lstat(APath.c_str(), &st) != 0)
        return TPlace::Missing;
    return S_ISDIR(st.st_mode) ? TPlace::Folder : TPlace::Other;
}

std::string WithoutTrailingSlash(std::string APath)
{
    // A lone "/" is kept; "/opt/app//" becomes "/opt/app".
    while (APath.size() > 1 && APath.back() == '/')
        APath.pop_back();
    return APath;
}

} // namespace

EInstallPlaceTaken::EInstallPlaceTaken(const std::string& APath, int ACode)
    : ESyncEngineException("Impossibile aggiornare l'applicazione: \"" + APath +
                               "\" non fa parte dell'applicazione e occupa il posto di un suo file o di una sua "
                               "cartella. Spostarlo o rinominarlo e riprovare.",
                           ACode),
      FPath(APath)
{
}

TStagedRelease::TStagedRelease(const std::string& AInstallDir)
    : FInstallDir(AInstallDir), FStageDir(StageFolderFor(AInstallDir))
{
}

TStagedRelease::~TStagedRelease() = default;

std::string TStagedRelease::StageFolderFor(const std::string& AInstallDir)
{
    const fs::path folder(WithoutTrailingSlash(AInstallDir));
    const fs::path parent = folder.parent_path();
    struct stat own {}, above {};
    // A different device means the install folder is a mount of its own: "/opt/app/" then stages
    // in "/opt/app/.~orvostage/", otherwise in "/opt/.app.orvostage/".
    if (stat(folder.c_str(), &own) == 0 && stat(parent.c_str(), &above) == 0 && own.st_dev != above.st_dev)
        return folder.string() + "/.~orvostage/";
    return (parent / ("." + folder.filename().string() + ".orvostage")).string() + "/";
}

bool TStagedRelease::SwitchBegun() const
{
    struct stat st {};
    return lstat((FStageDir + SwitchMarkName).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void TStagedRelease::Open()
{
    const std::string stage = WithoutTrailingSlash(FStageDir);
    std::error_code ec;
    if (fs::exists(fs::symlink_status(stage, ec)) && !DeleteFolderTree(FStageDir))
        throw EOSError("Impossibile eliminare la cartella \"" + FStageDir + "\"", EIO);
    // The old stage was just deleted, so false here means the folder could not be made fresh.
    if (!fs::create_directory(stage, ec) || ec)
        throw EOSError("Impossibile creare la cartella \"" + FStageDir + "\": " + ec.message(), ec.value());
    // Nobody else looks at a release in the making; the entries keep their own modes.
    fs::permissions(stage, fs::perms::owner_all, ec);
    Resume();
}

void TStagedRelease::Resume()
{
    FInstall = std::make_unique<Platform::TConfinedFolder>(FInstallDir, false);
    FStage = std::make_unique<Platform::TConfinedFolder>(FStageDir, false);
}

void TStagedRelease::CheckPlaces(const std::function<bool(const std::string&)>& AIsInstalled) const
{
    for (const TStagedEntry& entry : StagedEntries(FStageDir)) {
        // Every folder on the way must be a folder, or an installed file that gives way to it.
        std::string way;
        // Checks each ancestor in turn: for "a/b/c" first "a", then "a/b"; a missing one means
        // nothing deeper exists to conflict.
        for (std::size_t slash = entry.Rel.find('/'); slash != std::string::npos; slash = entry.Rel.find('/', slash + 1)) {
            way = entry.Rel.substr(0, slash);
            const TPlace place = PlaceAt(FInstallDir + way);
            if (place == TPlace::Missing)
                break;
            if (place == TPlace::Other && !AIsInstalled(way))
                throw EInstallPlaceTaken(FInstallDir + way, secInstallPlaceTaken);
        }
        const TPlace place = PlaceAt(FInstallDir + entry.Rel);
        // A folder may replace only a missing path, a folder, or an installed non-folder; a file
        // may replace anything but a folder.
        if (entry.IsFolder ? place == TPlace::Other && !AIsInstalled(entry.Rel) : place == TPlace::Folder)
            throw EInstallPlaceTaken(FInstallDir + entry.Rel, secInstallPlaceTaken);
    }
}

void TStagedRelease::BeginSwitch()
{
    // Written atomically, so a kill leaves either no mark or a whole one.
    Platform::ReplaceFileAtomically(FStageDir + SwitchMarkName, "", 0600);
}

void TStagedRelease::SwitchIn(const std::function<bool(const std::string&)>& AInclude, const std::string& ALast)
{
    const std::vector<TStagedEntry> entries = StagedEntries(FStageDir);
    // The first pass makes every accepted folder, so that the renames of the second pass find
    // their parents.
    for (const TStagedEntry& entry : entries) {
        if (!entry.IsFolder || !AInclude(entry.Rel))
            continue;
        if (PlaceAt(FInstallDir + entry.Rel) == TPlace::Other)
            FInstall->RemoveFile(entry.Rel);
        FInstall->MakeFolders(entry.Rel);
    }
    bool lastStaged = false;
    for (const TStagedEntry& entry : entries) {
        if (entry.IsFolder || !AInclude(entry.Rel))
            continue;
        // ALast is held back and taken only after every other file has landed.
        if (entry.Rel == ALast) {
            lastStaged = true;
            continue;
        }
        FInstall->TakeEntry(*FStage, entry.Rel);
        Platform::TestStopPoint("switching");
    }
    if (lastStaged)
        FInstall->TakeEntry(*FStage, ALast);
}

void TStagedRelease::Close()
{
    // The stage's confined folder is released before its tree is deleted.
    FStage.reset();
    DeleteFolderTree(FStageDir);
}

} // namespace OrvoStore
