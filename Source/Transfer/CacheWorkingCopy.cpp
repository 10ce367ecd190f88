/*
 * Puts the cache working copy's operations in front of the engine, the entry and link helpers, and
 * the kept-copy store. The engine calls, entry reading and link helpers pass straight through,
 * bound to this copy's folder and installation. TakeKept stores whether the kept copy was taken,
 * and Repair and Keep both read that flag, so TakeKept must run first for it to count.
 */
#include "Transfer/CacheWorkingCopy.h"

#include "Transfer/PristineLinks.h"
#include "Transfer/SvnEngine.h"

namespace OrvoStore {

TCacheWorkingCopy::TCacheWorkingCopy(std::string AFolder, std::string AKeptFolder, std::string AInstallDir)
    : FFolder(std::move(AFolder)), FInstallDir(std::move(AInstallDir)), FKept(AKeptFolder, FInstallDir)
{
}

// A taken kept copy only gets its local changes reverted. Otherwise, with AWithUpdate the repair
// is skipped and the answer is true, leaving the update's own crawl to restore missing files.
bool TCacheWorkingCopy::Repair(TSvnEngine& AEngine, bool AWithUpdate) const
{
    if (FTakenKept)
        return AEngine.RevertLocalChanges();
    return AWithUpdate || AEngine.Repair();
}

bool TCacheWorkingCopy::Checkout(TSvnEngine& AEngine, int ARevision) const { return AEngine.Checkout(ARevision); }

bool TCacheWorkingCopy::Update(TSvnEngine& AEngine, int ARevision) const { return AEngine.Update(ARevision); }

std::optional<std::vector<TWorkingCopyEntry>> TCacheWorkingCopy::Entries() const
{
    return ReadWorkingCopyEntries(FFolder);
}

// For example, ".svn/pristine/ab/abc.svn-base" matches. The size check keeps compare's starting
// offset inside the name.
bool TCacheWorkingCopy::IsPristineEntry(const std::string& AName)
{
    return AName.rfind(".svn/pristine/", 0) == 0 && AName.size() > 9 &&
           AName.compare(AName.size() - 9, 9, ".svn-base") == 0;
}

int TCacheWorkingCopy::LinkPlainWorkingFiles(const std::function<void()>& AOnFile) const
{
    return OrvoStore::LinkPlainWorkingFiles(FFolder, AOnFile);
}

int TCacheWorkingCopy::LinkPristinesFromInstallation(const std::function<void()>& AOnFile) const
{
    return OrvoStore::LinkPristinesFromInstallation(FFolder, FInstallDir, AOnFile);
}

bool TCacheWorkingCopy::TakeKept(const std::string& AArchive, int ARevision)
{
    FTakenKept = FKept.Take(FFolder, AArchive, ARevision);
    return FTakenKept;
}

// The pristine copies are unshared only when the copy came neither from a checkout nor from the
// kept copy.
bool TCacheWorkingCopy::Keep(const std::string& AArchive, int ARevision, bool AFromCheckout)
{
    return FKept.Keep(FFolder, AArchive, ARevision, !AFromCheckout && !FTakenKept);
}

void TCacheWorkingCopy::DiscardKept() { FKept.Discard(); }

} // namespace OrvoStore
