#pragma once
// Which work an install or update request becomes, decided from what is installed and what the
// run wants: a fresh installation, an update or repair of the installed release, nothing (a
// dependency already at or past this release) or a refusal (a newer master installed; with the
// maker's key, a newer dependency too unless its older release is a signed downgrade). A pure
// function of values, so that every case can be tested without an engine; the engine gathers the
// facts, asks once, and runs what comes back. Any thread.
#include "Utils/Enums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace OrvoStore {

// What the engine found of an earlier installation. Facts the decision cannot need are not
// gathered (see TSyncEngine::InstalledFacts) and keep their defaults.
struct TInstalledFacts {
    bool InstallDirHasFiles = false;
    bool InfoFilesPresent = false;            // Files.info, Install.info and Update.info
    bool SameApplication = false;             // the installed product is this setup's
    std::optional<std::int64_t> Release;      // the installed record's release; none when unreadable
    std::string VersionText;                  // the installed record's version, for the refusal
};

// What the run asks for.
struct TWantedRun {
    TSyncOp Requested = TSyncOp::sncopInstall; // sncopInstall or sncopUpdate
    std::int64_t Release = 0;                  // the release this setup brings
    bool IsMaster = false;
    bool IsModify = false;                     // "-MODIFY", or a repair of the installed release
    bool BootCreating = false;                 // building an offline package
    bool FromBoot = false;                     // installing from the application's data file
    bool WebPackageUpdates = false;            // web package available, updates not taken from it
    bool VerifiesReleases = false;             // the setup carries the maker's key
};

enum class TRunFlow : std::uint8_t {
    Install,              // checkout (or unpack the data file) and install
    Update,               // update the cache working copy and install what changed
    NothingToDo,          // a dependency already at or past this release
    RefuseNewerInstalled, // the master installed is newer: tell the user and stop
    SignedDowngradeOnly,  // a dependency installed is newer and the setup verifies releases:
                          // it goes back only when the maker signed the downgrade, else stop
};

struct TOperationChoice {
    TRunFlow Flow = TRunFlow::Install;
    std::optional<TSyncOp> Operation; // the operation to record; none keeps the engine's
    bool FromBoot = false;            // whether the install flow takes the data file
};

TOperationChoice DecideOperation(const TInstalledFacts& AInstalled, const TWantedRun& AWanted);

// The facts DecideOperation reads for this request, in the order the engine must gather them
// (a later fact is read only when the earlier ones make it matter).
bool NeedsSameApplication(const TInstalledFacts& AInstalled, const TWantedRun& AWanted);
bool NeedsInstalledRelease(const TInstalledFacts& AInstalled, const TWantedRun& AWanted);

} // namespace OrvoStore
