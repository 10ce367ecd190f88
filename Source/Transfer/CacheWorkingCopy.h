#pragma once
// The cache working copy of one installation: the folder that a checkout or an update fills
// before the files go into the install folder. Everything that knows how Subversion keeps a
// working copy lives behind this type: the library's operations on it (through a TSvnEngine
// bound to the same folder), the entries its administrative database records, the pristine
// copies that become second names of files, the names of its administrative folder's entries in
// the installation's archive, and the copy kept between runs with its stamp
// (KeptWorkingCopy.h). Nothing outside Transfer opens the database.
//
// Threading: the caller's thread (the application job's worker); no shared state. Events are
// called on that thread.
#include "Transfer/KeptWorkingCopy.h"
#include "Transfer/WorkingCopyEntries.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace OrvoStore {

class TSvnEngine;

class TCacheWorkingCopy {
public:
    // AFolder: the working copy (trailing "/"). AKeptFolder: the private folder that holds kept
    // copies (trailing "/"). AInstallDir: the installation the working copy belongs to.
    TCacheWorkingCopy(std::string AFolder, std::string AKeptFolder, std::string AInstallDir);

    const std::string& Folder() const noexcept { return FFolder; }

    // ---- The library's operations, through AEngine (bound to Folder()) ----
    // A repair before an update: a copy taken kept gets the recorded text of every working
    // file changed or missing since back from its pristine copies (the installation shares the
    // files, so one changed in place is never merged into); a copy unpacked from the archive
    // is brought whole to its revision by the library, which asks the server for what the
    // archive lacks, unless AWithUpdate (the update's own crawl restores the missing files).
    bool Repair(TSvnEngine& AEngine, bool AWithUpdate) const;
    bool Checkout(TSvnEngine& AEngine, int ARevision) const;
    bool Update(TSvnEngine& AEngine, int ARevision) const;

    // ---- Entries ----
    // What the database records (WorkingCopyEntries.h); nothing when it cannot be read or
    // records local changes.
    std::optional<std::vector<TWorkingCopyEntry>> Entries() const;

    // ---- The administrative folder and its archive ----
    // A pristine copy's entry in the archive of the administrative folder: named by its checksum.
    static bool IsPristineEntry(const std::string& AName);
    // Second names instead of copies (PristineLinks.h): the missing plain working files of
    // their pristine copies, and the missing pristine copies of the installation's unchanged
    // files. Answer how many were linked.
    int LinkPlainWorkingFiles(const std::function<void()>& AOnFile) const;
    int LinkPristinesFromInstallation(const std::function<void()>& AOnFile) const;

    // ---- The copy kept between runs ----
    // Takes the kept copy into Folder() when its stamp matches the installation's archive and
    // revision (KeptWorkingCopy.h); afterwards Repair restores only what changed since.
    bool TakeKept(const std::string& AArchive, int ARevision);
    bool WasTakenKept() const noexcept { return FTakenKept; }
    // Why a kept copy that was there was not taken (empty when there was none or it was taken).
    const std::string& KeptRefusal() const noexcept { return FKept.Refusal(); }
    // Keeps Folder() for the next update. The pristine copies are unshared from the
    // installation unless the copy came from a checkout or from the kept copy (files of its own).
    bool Keep(const std::string& AArchive, int ARevision, bool AFromCheckout);
    void DiscardKept();

private:
    std::string FFolder;
    std::string FInstallDir;
    TKeptWorkingCopy FKept;
    bool FTakenKept = false;
};

} // namespace OrvoStore
