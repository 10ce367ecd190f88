#include "Utils/FileTree.h"

#include "Platform/FolderHandle.h"
#include "Platform/SystemPaths.h"
#include "Utils/CancelHelpers.h"
#include "Base/TextUtils.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return WithoutTrailingSlashes(path);
    fs::path canonical = fs::weakly_canonical(absolute, ec);
    return WithoutTrailingSlashes((ec ? absolute.lexically_normal() : canonical).string());
}

// A real folder: not a symbolic link to one.
bool IsRealFolder(const fs::directory_entry& entry)
{
    std::error_code ec;
    return entry.symlink_status(ec).type() == fs::file_type::directory;
}

// The entries of a folder sorted by name, without following a link named by an entry.
bool ListFolder(const std::string& folder, std::vector<fs::directory_entry>& entries)
{
    entries.clear();
    std::error_code ec;
    fs::directory_iterator it(WithoutTrailingSlashes(folder), ec);
    if (ec)
        return false;
    for (fs::directory_iterator end; it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec)
        return false; // a failed step ends the iteration
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) {
                  return a.path().filename().string() < b.path().filename().string();
              });
    return true;
}

bool MatchFrom(const std::string& name, size_t n, const std::string& mask, size_t m)
{
    // Iterative wildcard match with one back-tracking point for the last "*".
    size_t starMask = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starMask = m++;
            starName = n;
        } else if (starMask != std::string::npos) {
            m = starMask + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

TProgressInfo FolderRecord(const std::string& target, const std::string& fileName, bool isDir, void* data)
{
    TProgressInfo info = TProgressInfo::Create();
    info.Path = target;
    info.FileInfo = fileName;
    info.IsDir = isDir;
    info.Data = data;
    return info;
}

// Copies one entry that is not a folder: a link as a link, a file with its permission bits.
// Whatever is in the way at the target (a file or a link, never a folder) is replaced, and a
// link there is never written through.
bool CopyEntry(const fs::directory_entry& entry, const fs::path& destination)
{
    std::error_code ec;
    const fs::file_status there = fs::symlink_status(destination, ec);
    if (there.type() == fs::file_type::directory)
        return false;
    const fs::file_type type = entry.symlink_status(ec).type();
    if (type == fs::file_type::symlink) {
        const fs::path linkTarget = fs::read_symlink(entry.path(), ec);
        if (ec)
            return false;
        if (fs::exists(there))
            fs::remove(destination, ec);
        fs::create_symlink(linkTarget, destination, ec);
        return !ec;
    }
    if (type != fs::file_type::regular)
        return false;
    if (there.type() == fs::file_type::symlink && !fs::remove(destination, ec))
        return false;
    fs::copy_file(entry.path(), destination, fs::copy_options::overwrite_existing, ec);
    return !ec;
}

// The copy of one folder once the checks have passed; subfolders go through CopyFolderTree again.
bool CopyTree(const std::string& source, const std::string& target, void* data,
              const TACstProgressEvent& onFolder, const TACstCancelEvent& onCancel,
              const TACstProgressEvent& onFile)
{
    if (!ForceFolder(target))
        return false;
    if (onFolder)
        onFolder(FolderRecord(target, "", true, data));

    std::vector<fs::directory_entry> entries;
    bool ok = ListFolder(source, entries);
    for (const fs::directory_entry& entry : entries) {
        if (IsRealFolder(entry))
            continue;
        const std::string name = entry.path().filename().string();
        if (ok)
            ok = CopyEntry(entry, fs::path(target) / name);
        if (onFile)
            onFile(FolderRecord(target, name, false, data));
        if (AskCancel(onCancel))
            return false;
    }
    for (const fs::directory_entry& entry : entries) {
        if (!IsRealFolder(entry))
            continue;
        const std::string name = entry.path().filename().string();
        if (ok)
            ok = CopyFolderTree(source + name + "/", target + name + "/", data, onFolder, onCancel, onFile);
        if (AskCancel(onCancel))
            return false;
    }
    return ok;
}

// Deletes the files of an open folder, then each subfolder the same way; a subfolder is removed
// only when everything inside it was. True when all of it is gone.
bool DeleteContents(const Platform::TFolderHandle& folder)
{
    std::vector<Platform::TFolderHandle::TEntry> entries;
    if (!folder.List(entries))
        return false;
    bool ok = true;
    for (const auto& entry : entries)
        if (!entry.IsFolder)
            ok = folder.RemoveFile(entry.Name) && ok;
    for (const auto& entry : entries) {
        if (!entry.IsFolder)
            continue;
        const auto sub = folder.OpenSub(entry.Name);
        if (sub && DeleteContents(*sub))
            ok = folder.RemoveFolder(entry.Name) && ok;
        else
            ok = false;
    }
    return ok;
}

bool Contains(const std::string& outer, const std::string& inner)
{
    return inner.compare(0, outer.size(), outer) == 0;
}

} // namespace

bool IsSafePath(const std::string& path)
{
    const std::string trimmed = Trim(path);
    if (trimmed.empty() || trimmed == "\\")
        return false;
    const std::string normal = WithoutTrailingSlashes(fs::path(trimmed).lexically_normal().string());
    const std::string systemRoot = WithoutTrailingSlashes(Platform::SystemRoot());
    if (normal == "/" || normal == systemRoot)
        return false;
    const std::string canonical = Canonical(trimmed);
    return canonical != "/" && canonical != Canonical(systemRoot);
}

bool ForceFolder(const std::string& path)
{
    const std::string folder = WithoutTrailingSlashes(Trim(path));
    if (folder.empty())
        return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    if (mask == "*.*" || mask == "*")
        return true;
    return MatchFrom(TextUpperCase(name), 0, TextUpperCase(mask), 0);
}

bool DeleteFiles(const std::string& folder, const std::string& mask)
{
    if (!IsSafePath(folder))
        return false;
    const std::string path = WithoutTrailingSlashes(Trim(folder));
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec)))
        return true;
    // The folder named by the caller is taken as it is; its entries are never followed.
    const auto handle = Platform::TFolderHandle::Open(path, true);
    std::vector<Platform::TFolderHandle::TEntry> entries;
    if (!handle || !handle->List(entries))
        return false;
    bool ok = true;
    for (const auto& entry : entries)
        if (!entry.IsFolder && MatchesMask(entry.Name, mask))
            ok = handle->RemoveFile(entry.Name) && ok;
    return ok;
}

bool DeleteFolderTree(const std::string& folder)
{
    if (!IsSafePath(folder))
        return false;
    const std::string path = WithoutTrailingSlashes(Trim(folder));
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return true;
    if (status.type() == fs::file_type::symlink)
        return fs::remove(path, ec);
    if (status.type() != fs::file_type::directory)
        return false;
    const auto handle = Platform::TFolderHandle::Open(path, false);
    if (!handle)
        return false;
    return DeleteContents(*handle) && Platform::RemoveEmptyFolder(path);
}

void RemoveEmptyParents(const std::string& folder, const std::string& stop)
{
    if (!IsSafePath(folder))
        return;
    std::string current = WithoutTrailingSlashes(fs::path(Trim(folder)).lexically_normal().string());
    const std::string stopFolder = WithoutTrailingSlashes(fs::path(Trim(stop)).lexically_normal().string());
    if (stopFolder.empty())
        return;
    const std::string stopPrefix = TextUpperCase(WithOneTrailingSlash(stopFolder));
    while (IsSafePath(current) && Contains(stopPrefix, TextUpperCase(current + "/"))
           && TextUpperCase(current + "/") != stopPrefix) {
        std::error_code ec;
        if (fs::symlink_status(current, ec).type() != fs::file_type::directory)
            return;
        if (!fs::is_empty(current, ec) || ec)
            return;
        if (!fs::remove(current, ec))
            return;
        const std::string parent = fs::path(current).parent_path().string();
        if (parent == current || SameText(WithOneTrailingSlash(parent), WithOneTrailingSlash(stopFolder)))
            return;
        current = parent;
    }
}

bool CopyFolderTree(const std::string& source, const std::string& target, void* data,
                    const TACstProgressEvent& onFolder, const TACstCancelEvent& onCancel,
                    const TACstProgressEvent& onFile)
{
    if (AskCancel(onCancel))
        return false;
    const std::string from = WithOneTrailingSlash(Trim(source));
    const std::string to = WithOneTrailingSlash(Trim(target));
    if (from.empty() || to.empty())
        return false;
    // Never into itself nor into its own parent: by name, ignoring case, and by the real
    // folders the names lead to.
    if (TextPos(from, to) != std::string::npos || TextPos(to, from) != std::string::npos)
        return false;
    const std::string realFrom = WithOneTrailingSlash(Canonical(from));
    const std::string realTo = WithOneTrailingSlash(Canonical(to));
    if (Contains(realFrom, realTo) || Contains(realTo, realFrom))
        return false;
    return CopyTree(from, to, data, onFolder, onCancel, onFile);
}

void WalkFiles(const std::string& folder, void* data, const TWalkFilesCallback& callback)
{
    const std::string root = WithOneTrailingSlash(Trim(folder));
    if (!callback || root.empty())
        return;
    std::vector<fs::directory_entry> entries;
    if (!ListFolder(root, entries))
        return;
    for (const fs::directory_entry& entry : entries)
        if (!IsRealFolder(entry))
            callback(root, data, entry);
    for (const fs::directory_entry& entry : entries)
        if (IsRealFolder(entry))
            WalkFiles(root + entry.path().filename().string() + "/", data, callback);
}

std::string ReadSmallFile(const std::string& AFile, std::size_t AMax)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(AFile, ec))
        return {};
    std::ifstream in(AFile, std::ios::binary);
    // Read in pieces: the bound may be far larger than the file, and reserving it whole would
    // cost more than reading. One byte more than allowed tells a file that grew past the bound
    // from one that fits.
    std::string bytes;
    char piece[64 * 1024];
    while (in && bytes.size() <= AMax) {
        in.read(piece, static_cast<std::streamsize>(std::min(sizeof piece, AMax + 1 - bytes.size())));
        bytes.append(piece, static_cast<std::size_t>(in.gcount()));
    }
    if (bytes.size() > AMax)
        return {};
    return bytes;
}

} // namespace OrvoStore
