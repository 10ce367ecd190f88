/*
 * Gives the start-up code the working folders without a job context of its own. Each call builds a
 * fresh job context from the current start-up object, so each value reflects the context at the
 * moment of the call.
 */
#include "Startup/StartupFolders.h"

#include "Session/JobContext.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"

namespace OrvoStore {
namespace {

// Rebuilt on every call; no value is cached.
TJobContext Now() { return JobContextOf(Startup()); }

} // namespace

std::string StartupResourceSetupDir() { return GetResourceSetupDir(Now()); }
std::string StartupSvnConfigDir() { return GetSvnConfigDir(Now()); }
std::string StartupCacheSetupDir() { return GetCacheSetupDir(Now()); }
std::string StartupSetupPath() { return GetSetupPath(Now()); }
std::string StartupBootPath() { return GetBootPath(Now()); }
std::string StartupLogFile() { return GetLogFile(Now()); }
std::string StartupFallbackLogFile() { return GetFallbackLogFile(Now()); }
std::string StartupProgramFileName() { return ProgramFileName(Now()); }
bool DeleteStartupCacheSetupDir() { return DeleteCacheSetupDir(Now()); }

} // namespace OrvoStore
