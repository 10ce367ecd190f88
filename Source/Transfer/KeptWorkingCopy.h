#pragma once
// The cache working copy of one installation, kept between runs so that the next update starts
// from it instead of unpacking the administrative folder from the installation's archive and
// repairing every file. It is trusted only when the stamp written at the end of a clean run
// still describes it: the same administrative database (device, inode, size, time), the same
// installation archive it was saved into, the same installation folder and revision. The stamp
// is removed before the copy is handed out, so a run that does not end leaves a copy that the
// next run does not trust (it is deleted and the archive unpacked as for a missing copy).
//
// The folder that holds kept copies lies in the user's temporary area: it and each kept copy
// must be owned by the effective user, be no symbolic link and be closed to group and others,
// and the stamp is read only from such a folder; anything else is refused or removed.
//
// Threading: the caller's thread (the application job's worker); no shared state. Two setups
// of the same installation at once are kept apart by the job's own locks, not here.
#include <string>

namespace OrvoStore {

class TKeptWorkingCopy {
public:
    // AFolder: the folder that holds kept copies (with a trailing "/"; created 0700 when
    // missing, refused with EOSError when it is not private). AInstallDir: the installation the
    // copy belongs to; it names the kept copy.
    TKeptWorkingCopy(const std::string& AFolder, const std::string& AInstallDir);

    // Moves the working copy at AWorkingCopy (trailing "/", on the same file system as the
    // folder) away to be kept, and stamps it with the installation's archive AArchive and the
    // revision ARevision it is at. Anything kept before for this installation goes first, and
    // so do the kept copies of installations that are gone.
    // AUnsharePristines: the pristine copies may be second names of installed files (taken
    // from the installation instead of unpacked); each such copy is made a file of its own
    // first, so that a change to the installed file in place cannot reach the copy the next
    // update builds on. False when the working copy or the archive is not there or the move is
    // refused; the working copy then stays where it was.
    bool Keep(const std::string& AWorkingCopy, const std::string& AArchive, int ARevision, bool AUnsharePristines);

    // Moves the kept copy into AWorkingCopy (trailing "/") when its stamp matches AArchive and
    // ARevision and the copy is as the stamp recorded it. What the folder already holds stays
    // (the job's state); an entry of the same name refuses the copy. A copy that does not
    // match, has no stamp or is not private is removed. True when AWorkingCopy now holds the
    // kept copy.
    bool Take(const std::string& AWorkingCopy, const std::string& AArchive, int ARevision);
    // Why the last Take found a kept copy and did not take it; empty when it took it or found none.
    const std::string& Refusal() const noexcept { return FRefusal; }

    // Removes the kept copy and its stamp, if any.
    void Discard();

    // Whether a kept copy (trusted or not) is there.
    bool Exists() const;

    const std::string& Folder() const noexcept { return FCopy; }

private:
    // Removes the stamped copies of other installations whose archive is gone or changed (an
    // installation removed or updated without them): nothing would ever take them.
    void DiscardOrphans() const;
    static void UnsharePristines(const std::string& AWorkingCopy);
    std::string StampText(const std::string& AWorkingCopy, const std::string& AArchive, int ARevision) const;
    std::string ReadStamp() const;

    std::string FInstallDir;
    std::string FCopy;  // the kept copy, without a trailing "/"
    std::string FStamp; // its stamp, beside it
    std::string FRefusal;
};

} // namespace OrvoStore
