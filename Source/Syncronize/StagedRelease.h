#pragma once
// A new release of an installed application, staged before it replaces the old one. The new and
// changed files are put into a stage folder beside the install folder (on the same file system),
// every place they are going to is checked, and only then are they switched in by renames, each
// of which replaces one file in a single step. Until the switch begins the installed release is
// untouched, so a failure leaves it whole; once it has begun, a mark in the stage says so and
// the next run completes the switch instead of staging again.
//
// Threading: the application job's worker thread; one object per operation, no shared state.
#include "Base/Exceptions.h"
#include "Platform/ConfinedFolder.h"

#include <functional>
#include <memory>
#include <string>

namespace OrvoStore {

// Something that is not part of the installed release stands where the new release puts a file
// or a folder (a folder of the user's where a program file goes): nothing has been changed.
class EInstallPlaceTaken : public ESyncEngineException {
public:
    EInstallPlaceTaken(const std::string& APath, int ACode);
    const std::string& Path() const { return FPath; }

private:
    std::string FPath;
};

class TStagedRelease {
public:
    // AInstallDir ends with "/" and exists.
    explicit TStagedRelease(const std::string& AInstallDir);
    ~TStagedRelease();
    TStagedRelease(const TStagedRelease&) = delete;
    TStagedRelease& operator=(const TStagedRelease&) = delete;

    // The stage of an install folder: ".<name>.orvostage/" beside it, or inside it when the
    // folder is a file system of its own (renames cannot cross file systems).
    static std::string StageFolderFor(const std::string& AInstallDir);

    // Whether an earlier run began to switch this stage in (and was interrupted).
    bool SwitchBegun() const;
    // Starts a new stage, throwing away one that an earlier run left before its switch.
    void Open();
    // Opens the stage an earlier run began to switch in, to complete it.
    void Resume();

    Platform::TConfinedFolder& Stage() { return *FStage; }
    Platform::TConfinedFolder& Install() { return *FInstall; }

    // Checks, before anything changes, that every staged entry can take its place in the install
    // folder: what stands there is missing, of the same kind (a folder for a folder; a file or
    // link for a file), or an entry of the installed release that the switch may remove
    // (AIsInstalled, asked with relative paths; folders end with "/"). Raises EInstallPlaceTaken.
    void CheckPlaces(const std::function<bool(const std::string&)>& AIsInstalled) const;
    // Marks the switch as begun: from here on the stage is completed, never thrown away.
    void BeginSwitch();
    // Moves the staged entries that AInclude accepts (relative paths) into the install folder by
    // renames, folders first; ALast (a relative path), when staged and accepted, goes last. An
    // installed file or link standing where a folder goes is removed first (CheckPlaces allowed
    // only those of the installed release). Raises EOSError.
    void SwitchIn(const std::function<bool(const std::string&)>& AInclude, const std::string& ALast = {});
    // Removes the stage once everything has been switched in.
    void Close();

private:
    std::string FInstallDir;
    std::string FStageDir;
    std::unique_ptr<Platform::TConfinedFolder> FInstall;
    std::unique_ptr<Platform::TConfinedFolder> FStage;
};

} // namespace OrvoStore
