#pragma once
// Packing and unpacking of plain ZIP archives (deflate, or stored for data that does not shrink;
// no password) with the settings and the error reporting the engines rely on. Entries are
// stored with "/" separators; folder names handed in and out end with "/".
//
// Safety: an archive is outside input. Unpacking refuses, before anything is written, an
// archive with an entry that is absolute, carries a drive or has a ".." component, or a
// symbolic link that points outside the target folder; writing never follows a symbolic link
// inside the target folder. Unix permission bits (the executable bit) travel in the entries.
//
// Threading: the functions run on the caller's thread (a job's worker) and call every event on
// that thread. Archive objects are not shared between threads.
#include "Utils/ProgressInfo.h"
#include "Utils/ZipAppend.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

// Once per file packed or unpacked: its entry name and its size in bytes.
using TZipUpdateEvent = std::function<void(const std::string& AEntryName, std::int64_t ABytes)>;
// Once when the operation has completed.
using TZipEndEvent = std::function<void()>;

// An archive object: one archive file and the settings of one operation on it.
struct TZip {
    std::string ZipName;                 // the archive file
    std::string TempDir;                 // folder for temporary files (the temporary folder)
    bool OverwriteAlways = true;         // unpacking replaces existing files without asking
    bool IncludeHiddenSystem = true;     // packing takes hidden and read-only files as well
    // Packing
    std::vector<std::string> FilesList;  // files, folders and "folder/*" patterns
    std::string RootDir;                 // entries are stored relative to it
    bool RelativePaths = false;
    // Unpacking
    std::string DestDir;                 // target folder
    bool RecreateDirs = false;           // re-create the stored folder structure
    bool DoAll = false;                  // every entry
    // Events
    TZipUpdateEvent OnUpdate;
    TZipEndEvent OnEnd;
};

// A new archive object with the settings above for the archive at `AZipName`.
std::unique_ptr<TZip> NewZip(const std::string& AZipName);
// Frees the object and leaves the variable empty (nothing when it is empty already).
void FreeZip(std::unique_ptr<TZip>& AZip);

// Packs the files of AFiles into AZipName, stored relative to ARootDir ("root/a/b.txt" as
// "a/b.txt"). A list item is a file, a folder (its own entry only) or a pattern: "folder/*"
// ("folder/*.*" alike) takes everything below the folder, hidden files and sub-folders (also
// empty ones) included; "folder/*.so" takes the matching files of the folder and its
// sub-folders. Symbolic links are stored as links, never followed. The written archive is read
// back (its directory against every entry's header, and the number of entries); the result is
// true when that succeeds. An entry's stored checksum is checked whenever it is unpacked. An
// empty list does nothing and answers true. Errors never escape: they reach AOnCancel as
// opcError and the result is false. AOnCancel is also asked before each file; a stop request ends the work with false,
// the old archive (if any) untouched and no error reported. AOnUpdate is called as each file is
// written, AOnEnd once the archive has been checked.
bool ZipFiles(const std::string& AZipName, const std::vector<std::string>& AFiles, const std::string& ARootDir,
              const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
              int& ACount);

// ZipFiles that takes entries over from the earlier archive ABaseZip: a file whose entry name
// AIsNamedByContent accepts (its name says its content, as a checksum does) and that ABaseZip
// holds under the same name and size is copied as its stored bytes, neither read from disk nor
// packed again, its stored checksum going with it. An unreadable ABaseZip only means that
// nothing is taken over. AReused
// receives the number of entries taken over; AOnUpdate is called for them as well.
bool ZipFilesReusing(const std::string& AZipName, const std::string& ABaseZip,
                     const std::function<bool(const std::string&)>& AIsNamedByContent,
                     const std::vector<std::string>& AFiles, const std::string& ARootDir,
                     const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
                     int& ACount, int& AReused);
// ZipFiles written by the appending writer (ZipAppend.h) into a new archive, which packs small
// files on a second core meanwhile: the archive is written aside (AZipName with ".part" added)
// and renamed into place once checked, so an interrupted run leaves any former archive as it
// was. An archive past the plain format's limits is written by ZipFiles instead.
bool ZipFilesAnew(const std::string& AZipName, const std::vector<std::string>& AFiles, const std::string& ARootDir,
                  const TZipUpdateEvent& AOnUpdate, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
                  int& ACount);
// ZipFilesReusing done on ABaseZip itself, in place: entries taken over stay where they are in
// it and only the others are written, after its end, with a new directory (see ZipAppend.h).
// Folder entries of the same name are taken over too; whatever the list no longer holds is left
// unlisted. The archive is then read back as ZipFiles reads its own. Answers NotPossible, with
// nothing written, for an archive that is not a plain one or is mostly unused bytes, and Stopped
// (the former archive restored) on a stop request. Other errors reach AOnCancel as opcError
// with the former archive restored, and the answer is Stopped.
// AOnUpdate is called for every entry of the list, AOnWritten after each one written anew.
TZipAppendResult ZipFilesAppending(const std::string& ABaseZip,
                                   const std::function<bool(const std::string&)>& AIsNamedByContent,
                                   const std::vector<std::string>& AFiles, const std::string& ARootDir,
                                   const TZipUpdateEvent& AOnUpdate, const TACstCancelEvent& AOnCancel, int& ACount,
                                   int& AReused, const TZipUpdateEvent& AOnWritten = nullptr);
// Unpacks every entry of AZipName into ATargetDir, folders first, replacing existing files (each
// file is written aside and then moved into place, so an interrupted run never leaves half a
// file). AEntryCount receives the number of entries and AOnBefore is called with it and an empty
// text; AOnUpdate once per file written; AOnEnd at the end. AUnzipped receives the number of files
// written; the result is true when it is greater than 0 (an archive without entries gives
// false). Errors never escape: they reach AOnCancel as opcError and the result is false.
// AOnCancel is also asked before each entry; a stop request ends the work with false.
bool UnzipAll(const std::string& AZipName, const std::string& ATargetDir, int& AEntryCount,
              const TACstBeforeEvent& AOnBefore, const TZipEndEvent& AOnEnd, const TACstCancelEvent& AOnCancel,
              int& AUnzipped, const TZipUpdateEvent& AOnUpdate = nullptr);

// One pass of UnzipWanted: the files whose path below the target ("/"-separated, as stored)
// Wanted accepts (every file when it is empty); After is called once the pass is done.
struct TUnzipPass {
    std::function<bool(const std::string&)> Wanted;
    std::function<void()> After;
};
// UnzipAll in passes over one reading of the archive: every folder is made and every name
// checked first, then each pass writes the files it wants and calls its After. True when the
// work completed, also when no file was wanted.
bool UnzipWanted(const std::string& AZipName, const std::string& ATargetDir, const std::vector<TUnzipPass>& APasses,
                 int& AEntryCount, const TACstBeforeEvent& AOnBefore, const TACstCancelEvent& AOnCancel,
                 int& AUnzipped, const TZipUpdateEvent& AOnUpdate = nullptr);

// Adds one line per entry, in directory order: its path ("/"-separated) with every occurrence of
// ARemove (case-sensitive) deleted. Raises EAcException when the archive cannot be read.
void ListZipEntries(const std::string& AZipName, const std::string& ARemove, std::vector<std::string>& AList);

// Creates under AZip.DestDir, with all parents, the folder of every entry of AZip.ZipName (also
// folders that hold no file directly). Raises EAcException for an unsafe entry (nothing is created
// then) and EOSError when a folder cannot be made.
void CreateZipFolders(const TZip& AZip);

} // namespace OrvoStore
