/*
 * Copies the start-up object's values into a job context and lets a thread name the context it
 * works for. JobContextOf copies field by field and TakeJobContext shares the copy as immutable.
 * TJobContextScope swaps a thread_local pointer that ThreadJobContext reads. Each scope restores
 * the previous pointer when it ends, so scopes on one thread must end in reverse order of
 * creation.
 */
#include "Session/JobContext.h"

#include "Platform/SystemPaths.h"
#include "Session/StartupContext.h"

namespace OrvoStore {
namespace {

// Per thread and not owning: the scope that set it keeps the context alive through FContext.
thread_local const TJobContext* t_context = nullptr;

} // namespace

TJobContext JobContextOf(const TStartupContext& AStartup)
{
    TJobContext c;
    c.CommandLine = AStartup.CommandLine;
    c.MasterApp = AStartup.MasterApp;
    c.MasterAppAtStart = AStartup.MasterAppAtStart;
    // Descriptors are copied by value and null entries skipped, so the context keeps no pointers
    // into the start-up object.
    if (AStartup.MasterDipList)
        for (const auto& dip : *AStartup.MasterDipList)
            if (dip)
                c.MasterDips.push_back(*dip);
    if (AStartup.AppSetupList) {
        std::vector<TDatiApp*> all;
        AStartup.AppSetupList->GetAllDip(all);
        for (const TDatiApp* dip : all)
            if (dip)
                c.AllDips.push_back(*dip);
    }
    c.TypeSetup = AStartup.GetTypeSetup();
    c.IsSetupOffLine = AStartup.IsSetupOffLine;
    c.IsWebCDAvailable = AStartup.IsWebCDAvailable;
    c.IsUpdateByWebCD = AStartup.IsUpdateByWebCD;
    c.IsAppRepair = AStartup.IsAppRepair;
    c.IsSameInstallation = AStartup.IsSameInstallation;
    c.DirCacheDataFilesMaster = AStartup.DirCacheDataFilesMaster;
    // An empty file name in the start-up object is replaced by Platform::ExecutablePath().
    c.ExecutableFile = AStartup.ExecutableFile.empty() ? Platform::ExecutablePath() : AStartup.ExecutableFile;
    c.IdLocalMachine = AStartup.IdLocalMachine;
    c.IdCurrentUser = AStartup.IdCurrentUser;
    c.VersioneSetup = AStartup.VersioneSetup;
    return c;
}

std::shared_ptr<const TJobContext> TakeJobContext()
{
    return std::make_shared<const TJobContext>(JobContextOf(Startup()));
}

std::shared_ptr<const TJobContext> RequiredContext(std::shared_ptr<const TJobContext> AContext)
{
    if (!AContext)
        throw std::invalid_argument("a job context is required");
    return AContext;
}

TJobContextScope::TJobContextScope(std::shared_ptr<const TJobContext> AContext)
    : FContext(std::move(AContext)), FOuter(t_context)
{
    // Set only after FOuter has saved the previous value, which the destructor puts back.
    t_context = FContext.get();
}

// Restores the enclosing scope's context, or null after the outermost scope.
TJobContextScope::~TJobContextScope() { t_context = FOuter; }

const TJobContext* ThreadJobContext() { return t_context; }

} // namespace OrvoStore
