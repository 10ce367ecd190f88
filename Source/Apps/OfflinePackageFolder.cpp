/*
 * Clears an earlier offline package from its target folder using the record that package wrote,
 * and writes the record for the next package. ClearEarlierPackage reads the record through a
 * confined-folder wrapper. It removes the listed files, then their emptied parent folders deepest
 * first, then the record itself, and finally lists what else the folder holds. WritePackageRecord
 * replaces the record in a single atomic write, and the next cleanup reads it back line by line.
 */
#include "Apps/OfflinePackageFolder.h"

#include "Base/TextUtils.h"
#include "Platform/AtomicFile.h"
#include "Platform/ConfinedFolder.h"
#include "Utils/SafeRelativePath.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace OrvoStore {

namespace fs = std::filesystem;

namespace {

// A record lists a handful of data files and a program; anything larger is not ours.
constexpr std::size_t MaxRecordBytes = 256 * 1024;
// The only subfolder RemainingEntries looks into, and only one level deep.
constexpr const char* DataFilesFolder = "DataFiles";

// The checked relative paths of a record's lines; lines that would leave the folder or name
// the folder itself are dropped.
std::vector<std::string> RecordedPaths(const std::string& ABytes)
{
    std::vector<std::string> paths;
    std::istringstream in(ABytes);
    for (std::string line; std::getline(in, line);) {
        std::string rel;
        line = Trim(line);
        // Blank lines and lines SafeRelativePath refuses are skipped instead of failing the whole
        // record.
        if (line.empty() || !SafeRelativePath(line, rel))
            continue;
        // Trailing slashes go, so "DataFiles/" becomes "DataFiles"; a result of nothing but
        // slashes ends empty and is dropped.
        while (!rel.empty() && rel.back() == '/')
            rel.pop_back();
        if (!rel.empty())
            paths.push_back(rel);
    }
    return paths;
}

bool SameBytes(const fs::path& AFile, const std::string& AOther)
{
    std::error_code ec;
    const auto size = fs::file_size(AFile, ec);
    // Files of different sizes, a size that cannot be read, or an empty ARunningProgram give false
    // before either file is opened.
    if (ec || AOther.empty() || size != fs::file_size(AOther, ec) || ec)
        return false;
    std::ifstream a(AFile, std::ios::binary), b(AOther, std::ios::binary);
    if (!a || !b)
        return false;
    return std::equal(std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>(),
                      std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>());
}

// What stands in `AFolder`'s top level and its data-file folder, as relative paths; the
// setup program itself is not counted.
std::vector<std::string> RemainingEntries(const std::string& AFolder, const std::string& ARunningProgram)
{
    std::vector<std::string> entries;
    std::error_code ec;
    // A listing error ends the loop quietly and keeps the entries gathered so far.
    for (fs::directory_iterator it(AFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto type = it->symlink_status(ec).type();
        // symlink_status is used so that a link named DataFiles is listed as an entry and not
        // followed.
        if (type == fs::file_type::directory && name == DataFilesFolder) {
            std::error_code inner;
            for (fs::directory_iterator data(it->path(), inner), dataEnd; !inner && data != dataEnd;
                 data.increment(inner))
                entries.push_back(name + "/" + data->path().filename().string());
            continue;
        }
        // Only regular files are compared with the running program, so a link to it still counts
        // as foreign.
        if (type == fs::file_type::regular && SameBytes(it->path(), ARunningProgram))
            continue;
        entries.push_back(name);
    }
    // Sorted so the report does not depend on directory order.
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

std::string OfflinePackageMarkName(long long AIdRilascio) { return "Setup_" + std::to_string(AIdRilascio) + ".acc"; }

TPackageFolderCleanup ClearEarlierPackage(const std::string& AFolder, const std::string& ARunningProgram)
{
    TPackageFolderCleanup result;
    std::error_code ec;
    // The link itself is checked, so a dangling link counts as an existing folder.
    if (!fs::exists(fs::symlink_status(AFolder, ec)))
        return result;
    Platform::TConfinedFolder folder(AFolder, false);
    std::string record;
    if (folder.ReadSmallFile(OfflinePackageRecordName, MaxRecordBytes, record)) {
        std::vector<std::string> folders;
        for (const std::string& rel : RecordedPaths(record)) {
            // The record lists its own name first; it is removed only after everything it lists.
            if (rel == OfflinePackageRecordName)
                continue;
            if (folder.RemoveFile(rel)) {
                result.Removed.push_back(rel);
                // Every ancestor of a removed file is queued: "A/B/c.dat" pushes "A/B" and then
                // "A".
                for (std::string parent = rel; parent.find('/') != std::string::npos;) {
                    parent.erase(parent.rfind('/'));
                    folders.push_back(parent);
                }
            }
        }
        // The deepest first; a folder that still holds something stays.
        std::sort(folders.begin(), folders.end(),
                  [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
        // A parent path is always shorter than its child's, so sorting by length removes children
        // before their parents.
        for (const std::string& rel : folders)
            folder.RemoveEmptyFolder(rel);
        // Removed last, so a cleanup that stops part-way still finds the list on the next run.
        folder.RemoveFile(OfflinePackageRecordName);
    }
    // Listed even when there was no record, so the caller sees every foreign entry.
    result.Foreign = RemainingEntries(AFolder, ARunningProgram);
    return result;
}

void WritePackageRecord(const std::string& AFolder, const std::vector<std::string>& AFiles)
{
    std::string text = std::string(OfflinePackageRecordName) + "\n";
    for (const std::string& rel : AFiles)
        text += rel + "\n";
    // AFolder is joined without a separator, so it must end with "/"; the file is created with
    // mode 0644.
    Platform::ReplaceFileAtomically(AFolder + OfflinePackageRecordName, text, 0644);
}

} // namespace OrvoStore
