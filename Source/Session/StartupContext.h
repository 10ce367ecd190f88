#pragma once
// The process-wide start-up values every subsystem reads: the descriptor lists, the master
// descriptor, the start-up flags, the machine and user identifiers and the program version.
// Filled on the main thread during start-up (and by the chooser, which may change the master)
// and read there only: a run takes its copy of these values (TJobContext) before any worker
// starts, and its workers read that copy.
#include "Descriptor/AppSetupList.h"
#include "Descriptor/DatiApp.h"
#include "Session/CommandLine.h"
#include "Session/SetupType.h"

#include <memory>
#include <string>

namespace OrvoStore {

inline constexpr const char* OrvoStoreSetupVersion = "1.8.8.4";

struct TStartupContext {
    TCommandLine CommandLine;
    std::unique_ptr<TAppSetupList> AppSetupList;
    TDatiApp MasterApp;                     // the chooser may replace it
    TDatiAppList* MasterDipList = nullptr;  // the master entry's own list, not a copy
    TDatiApp MasterAppAtStart;              // names the resource folder; never changes
    bool IsSetupOffLine = false;
    std::string DirCacheDataFilesMaster;
    bool IsAppFirstInstall = true;
    bool IsAppRepair = false;
    bool IsSameInstallation = false;       // repair mode: the installation found matches this setup
    std::string IdLocalMachine;             // GUID texts with braces
    std::string IdCurrentUser;
    std::string VersioneSetup = OrvoStoreSetupVersion;
    bool IsStartOwner = false;
    bool IsRelaunchedToTemp = false;
    bool IsRelaunchedForOffLine = false;
    bool FoundWindow = false;
    // Set by the package description step; false until it has run.
    bool IsWebCDAvailable = false;
    bool IsUpdateByWebCD = false;
    // The running program file; the entry point sets it (tests may point it elsewhere).
    std::string ExecutableFile;

    // The setup type of the moment (first matching rule wins).
    int GetTypeSetup() const;
    // "-MODIFY" given, or a repair of the installed release.
    bool IsModify() const { return CommandLine.IsModifySwitch() || IsAppRepair; }
    // Copies entry `index` of AppSetupList into MasterApp and takes its dependency list;
    // -1 leaves MasterApp empty and MasterDipList as it is.
    void SelectMasterSetup(int index);
};

// The process-wide context. Main thread only: a call from another thread is counted (and stops a
// debug build), see StartupCallsOffMainThread.
TStartupContext& Startup();
// How many times Startup() was called from a thread other than the main one (the thread that
// initialised the program); the tests fail when it grows.
int StartupCallsOffMainThread();

} // namespace OrvoStore
