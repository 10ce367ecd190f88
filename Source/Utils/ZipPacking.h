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
#include <set>
#include <string>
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
// matches sorted by path).
class TPackPlan {
public:
    TPackPlan(const std::string& rootDir, const std::string& archivePath);

    // A file or link, a folder (its own entry), or a pattern "folder/*", "folder/*.*" (everything
    // below the folder) or "folder/*.ext" (matching files below the folder). Raises EAcException
    // for a missing file, a file outside the root or an unreadable folder.
    void AddListItem(const std::string& item);
    const std::vector<TPackItem>& Items() const { return FItems; }

private:
    void AddPattern(const std::string& folder, const std::string& pattern);
    void AddPath(const std::filesystem::path& path);
    // AddPath for a path already absolute and normal; `path` is the one named in errors.
    void AddNormalPath(const std::filesystem::path& full, const std::filesystem::path& path);

    std::filesystem::path FRoot;
    std::filesystem::path FArchive;
    std::vector<TPackItem> FItems;
    std::set<std::string> FNames;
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
