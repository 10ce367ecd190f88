#pragma once
// The packing side of the ZIP helpers: which entries a list of files, folders and patterns
// makes, and the libzip source that reads each file while the archive is written (asking the
// owner whether to stop before each file and reporting each file once it has been read).
//
// Threading: one plan and one context belong to one ZipFiles run on one thread.
#include "Utils/ProgressInfo.h"
#include "Utils/ZipArchive.h"

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace OrvoStore {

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

// The entries to pack, relative to a root folder, each name once, in list order (pattern
// matches sorted by path). A working copy has one entry per file of the application and more,
// so the plan is compact: the names share one text buffer, each entry is a few numbers beside it
// (its full path is the root and its name), and an item is made as a value when it is read.
class TPackPlan {
public:
    TPackPlan(const std::string& rootDir, const std::string& archivePath);

    // A file or link, a folder (its own entry), or a pattern "folder/*", "folder/*.*" (everything
    // below the folder) or "folder/*.ext" (matching files below the folder). Raises EAcException
    // for a missing file, a file outside the root or an unreadable folder.
    void AddListItem(const std::string& item);

    std::size_t Count() const { return FEntries.size(); }
    bool Empty() const { return FEntries.empty(); }
    // Item AIndex, made as a value.
    TPackItem Item(std::size_t AIndex) const;
    // Its parts, without making it.
    std::string_view EntryName(std::size_t AIndex) const;
    TPackKind Kind(std::size_t AIndex) const { return FEntries[AIndex].Kind; }
    std::int64_t Size(std::size_t AIndex) const { return FEntries[AIndex].Size; }

private:
    struct TEntry {
        std::uint32_t NameOffset = 0; // in FNames
        std::uint32_t NameLength = 0;
        std::int64_t Size = 0;
        std::time_t MTime = 0;
        std::uint32_t Permissions = 0;
        TPackKind Kind = TPackKind::File;
    };

    void AddPattern(const std::string& folder, const std::string& pattern);
    void AddPath(const std::filesystem::path& path);
    // AddPath for a path already absolute and normal; `path` is the one named in errors.
    void AddNormalPath(const std::filesystem::path& full, const std::filesystem::path& path);
    // Adds the entry unless its name is in the plan already.
    void Add(const std::string& AName, const TEntry& AEntry, std::string ALinkTarget);
    bool Contains(std::string_view AName) const;
    void Rehash(std::size_t ABuckets);

    std::filesystem::path FRoot;
    std::string FRootText; // FRoot with one "/" after it
    std::filesystem::path FArchive;
    std::string FNames;
    std::vector<TEntry> FEntries;
    std::vector<std::pair<std::uint32_t, std::string>> FLinkTargets; // entry index -> target
    std::vector<std::uint32_t> FBuckets; // entry index + 1 by the hash of its name; 0 = free
};

// What the sources of one ZipFiles run share with it while libzip writes the archive.
struct TPackContext {
    std::function<void(const std::string& AEntryName, std::int64_t ABytes)> OnUpdate;
    TACstCancelEvent OnCancel;
    std::exception_ptr Error; // first exception raised inside a libzip callback
    bool Stopped = false;     // the owner asked to stop
};

// A source for the item's entry; `context` must outlive the archive's Close.
TZipSource NewFileEntrySource(TPackContext& context, const TPackItem& item);

} // namespace OrvoStore
