#pragma once
// What a run of the setup needs to know of its start: the switches, the master descriptor (the
// chosen one and the one the program started with), the dependencies, the setup type and the
// start-up flags, the running program file and the identity the setup log writes. An immutable
// copy taken on the main thread once the start-up is over (TakeJobContext) and handed to the
// manager, its jobs and their sync engines when they are created, so that no worker thread
// reads the process-wide start-up object while the main thread may change it.
//
// Threading: built on the main thread; afterwards only read, from any thread. A worker thread
// names the context it works for with a TJobContextScope, which process-wide services (the
// setup log) take their values from on that thread.
#include "Descriptor/DatiApp.h"
#include "Session/CommandLine.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvoStore {

struct TStartupContext;

struct TJobContext {
    TCommandLine CommandLine;
    TDatiApp MasterApp;                 // the master of this run (the chooser's choice)
    TDatiApp MasterAppAtStart;          // names the resource folder
    std::vector<TDatiApp> MasterDips;   // the master's own dependencies, in order
    std::vector<TDatiApp> AllDips;      // every dependency of every setup of the program
    int TypeSetup = 0;                  // the setup type when the context was taken
    bool IsSetupOffLine = false;
    bool IsWebCDAvailable = false;
    bool IsUpdateByWebCD = false;
    // Repair mode: the installed release is this setup's (the manager decides it again before
    // its jobs are made), and whether the installation found is this setup's application.
    bool IsAppRepair = false;
    bool IsSameInstallation = false;
    std::string DirCacheDataFilesMaster;
    std::string ExecutableFile;         // the running program file, never empty
    std::string IdLocalMachine;         // GUID texts with braces
    std::string IdCurrentUser;
    std::string VersioneSetup;

    // "-MODIFY" given, or a repair of the installed release.
    bool IsModify() const { return CommandLine.IsModifySwitch() || IsAppRepair; }
};

// The values of the start-up object as they are now. Main thread.
TJobContext JobContextOf(const TStartupContext& AStartup);
// The same, shared and immutable: what the front end hands to the manager, and the manager to its
// jobs. Main thread.
std::shared_ptr<const TJobContext> TakeJobContext();
// AContext itself; std::invalid_argument when it is null (every owner is handed its context).
std::shared_ptr<const TJobContext> RequiredContext(std::shared_ptr<const TJobContext> AContext);

// Names AContext as the context of the calling thread for the scope's life (a job's worker
// while it runs an operation). Scopes nest; the outer one is back when an inner one ends.
class TJobContextScope {
public:
    explicit TJobContextScope(std::shared_ptr<const TJobContext> AContext);
    ~TJobContextScope();
    TJobContextScope(const TJobContextScope&) = delete;
    TJobContextScope& operator=(const TJobContextScope&) = delete;

private:
    std::shared_ptr<const TJobContext> FContext;
    const TJobContext* FOuter;
};

// The context the calling thread works for; null where no scope names one (the main thread).
const TJobContext* ThreadJobContext();

} // namespace OrvoStore
