#pragma once
// Updating a ZIP archive in place: the entries that stay keep their bytes where they are, the
// new ones are written after the end of the file and a new central directory, listing both,
// closes it. Entries no longer listed stay in the file as unused bytes until the archive is
// written anew; a caller writes it anew when they would make more than half of it.
//
// Only plain archives are appended to: one disk, and every offset and size below 4 GiB after the
// append. From 65,535 entries on the count goes into a ZIP64 end record (and its locator) before
// the plain one, as the format has it; entries themselves never need ZIP64 fields below 4 GiB.
// For any other archive nothing is written and the answer says so; the caller then writes the
// archive in full.
//
// While the new entries and directory are written the file is no readable archive. Cutting it
// back to its former size restores the former archive byte for byte: a failed or stopped
// append does that itself; a caller whose process may be killed meanwhile records the former
// size first (ZipAppendBaseSize) where the next run finds it and cuts the file back with
// RestoreZipAppendBase.
//
// Threading: the caller's thread, which calls every event; the data of small files is packed
// meanwhile on one helper thread that ends before the function returns.
#include "Utils/ProgressInfo.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace OrvoStore {

// One entry of an archive's central directory, as read for an append.
struct TZipDirectoryEntry {
    std::string Name;
    std::int64_t Size = 0;           // uncompressed
    std::int64_t StoredBytes = 0;    // local header and data, as far as the directory tells
    bool IsFolder = false;
    bool IsRegularFile = false;      // neither folder nor symbolic link
    std::string Record;              // the directory record itself, kept as it is
};

// One entry to write: a folder (FullPath empty, Name ending with "/"), a symbolic link (its
// target in LinkTarget) or a file read from FullPath.
struct TZipNewEntry {
    std::string Name;
    std::string FullPath;
    std::string LinkTarget;
    std::uint32_t UnixMode = 0; // type and permission bits
    std::time_t MTime = 0;
    std::int64_t Size = -1;     // a file's size when listed (-1: unknown); small ones are packed ahead
    bool Compress = true;       // deflated unless its first bytes show it would not shrink

    bool IsFolder() const { return !Name.empty() && Name.back() == '/'; }
};

// The entries to write, made one at a time as they are written: an archive of a working copy has
// one entry per file, and holding them all as TZipNewEntry would cost more than the rest of a
// setup. Threading: At and FileSizeAt are called by the writer's thread and by the packing helper
// at the same time; a list does not change meanwhile.
class TZipNewEntries {
public:
    virtual ~TZipNewEntries() = default;
    virtual std::size_t Count() const = 0;
    virtual TZipNewEntry At(std::size_t AIndex) const = 0;
    // The Size of entry AIndex when it is a file read from the disk (FullPath set, not a folder);
    // -1 for anything else or an unknown size.
    virtual std::int64_t FileSizeAt(std::size_t AIndex) const = 0;
};

// The entries of a vector that outlives the list.
class TZipNewEntryVector : public TZipNewEntries {
public:
    explicit TZipNewEntryVector(const std::vector<TZipNewEntry>& AEntries) : FEntries(AEntries) {}
    std::size_t Count() const override { return FEntries.size(); }
    TZipNewEntry At(std::size_t AIndex) const override { return FEntries[AIndex]; }
    std::int64_t FileSizeAt(std::size_t AIndex) const override
    {
        const TZipNewEntry& entry = FEntries[AIndex];
        return entry.FullPath.empty() || entry.IsFolder() ? -1 : entry.Size;
    }

private:
    const std::vector<TZipNewEntry>& FEntries;
};

enum class TZipAppendResult {
    Appended,    // the archive now lists the kept and the new entries
    NotPossible, // not a plain archive, too large, or mostly unused bytes: nothing was written
    Stopped,     // AOnCancel asked to stop: the former archive is restored
};

// Reads the central directory of AArchive. False when it is not a plain archive (see above).
// Raises EAcException when the file cannot be read.
bool ReadZipDirectory(const std::string& AArchive, std::vector<TZipDirectoryEntry>& AEntries,
                      std::int64_t& AArchiveSize);

// Reads back an archive this writer wrote: its end record, the number of entries (AExpectedEntries)
// and, with ACheckHeaders, every entry's local header against its directory record (name,
// method, checksum and sizes, and that its data ends before the directory). The directory is read
// through a small window and nothing is kept per entry. Raises EAcException when anything does
// not match (EOSError when the file cannot be read).
void VerifyWrittenZip(const std::string& AArchive, std::int64_t AExpectedEntries, bool ACheckHeaders = true);

// Keeps, in their order, the entries of AArchive that AKeep accepts and writes AEntries after
// them. AOnEntry is called after each new entry is written; AOnCancel is asked before each file
// or link (folders take no time). A failure raises EAcException (EOSError for the system's
// errors) with the former archive restored.
TZipAppendResult AppendToZip(const std::string& AArchive,
                             const std::function<bool(const TZipDirectoryEntry&)>& AKeep,
                             const TZipNewEntries& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel);
TZipAppendResult AppendToZip(const std::string& AArchive,
                             const std::function<bool(const TZipDirectoryEntry&)>& AKeep,
                             const std::vector<TZipNewEntry>& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel);

// Writes AArchive anew (replacing a file of that name) with AEntries, as AppendToZip appends
// them. NotPossible when it would exceed the plain format; the file is then removed, as it is
// after a stop or an error.
TZipAppendResult WriteNewZip(const std::string& AArchive, const TZipNewEntries& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel);
TZipAppendResult WriteNewZip(const std::string& AArchive, const std::vector<TZipNewEntry>& AEntries,
                             const std::function<void(const TZipNewEntry&)>& AOnEntry,
                             const TACstCancelEvent& AOnCancel);

// The size to record before an append that a kill may interrupt (-1 when the file is missing).
std::int64_t ZipAppendBaseSize(const std::string& AArchive);
// Cuts AArchive back to ABaseSize when it is longer: what an interrupted append added goes.
void RestoreZipAppendBase(const std::string& AArchive, std::int64_t ABaseSize);

} // namespace OrvoStore
