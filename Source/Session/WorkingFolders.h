#pragma once
// Names of every folder and file the setup uses outside the registry and the install folders,
// built from the running program, the system folders, the switches, the setup type of the
// moment and the master descriptor. Each builder that depends on the run takes its values from a
// TJobContext (the start-up's own forms without one are in Startup/StartupFolders.h). Folder names
// end with one "/". The
// builders marked "created" create their folder (with parents) or check the one they find: every
// folder from the temporary root down is private to the user (owned by the effective user, mode
// 0700, not a link), else they raise EOSError. Any thread, given a context.
#include "Session/JobContext.h"

#include <string>

namespace OrvoStore {

// TEMP + "~OrvoStoreSetup/": private to the user (see Platform::EnsurePrivateFolder).
std::string GetOrvoTempRoot();
std::string GetCacheRoot();          // created
std::string GetLogDir();             // created
std::string GetResourceDir();        // created
// Resource folder + type + "_" + release of the master at start; created.
std::string GetResourceSetupDir(const TJobContext& AContext);
// Resource sub-folder + ".config/": the Subversion client's configuration folder.
std::string GetSvnConfigDir(const TJobContext& AContext);
// Cache root + type + "_" + release of the master; checked as far as it exists, not created.
std::string GetCacheSetupDir(const TJobContext& AContext);

// Creates or checks the temporary root, the log folder, this setup's cache and resource folders
// (raises EOSError naming the folder that is refused).
void EnsureWorkingFolders();
// Removes a Subversion configuration folder found in this setup's resource folder, so that a
// run starts with the program's own (raises EOSError when it cannot be removed).
void RemoveFoundSvnConfig();

// The folder the setup was started from (the temporary copy takes it from its first parameter).
std::string GetSetupPath(const TJobContext& AContext);
// The setup data folder: SYSDRIVE + "Orvo/SETUP/" + program name + "/" with "-CREATEBOOT" and
// without "-CREATEMASTER"; the setup folder otherwise.
std::string GetBootPath(const TJobContext& AContext);
std::string GetSetupDataFilesDir();
std::string GetUtilityDir(const TJobContext& AContext);
std::string GetUtilityInfoFile(const TJobContext& AContext);
// SYSDRIVE + "Orvo/_ConfigStore/Config.ini".
std::string GetConfigStoreFile();

// Log folder + master program name + ".aclog", and its fallback with "2" appended.
std::string GetLogFile(const TJobContext& AContext);
std::string GetFallbackLogFile(const TJobContext& AContext);
// Resource folder + program base name + setup identifier.
std::string GetStartMarkerFile();
// Resource sub-folder + the program's file name.
std::string GetTempCopyFile();
// Resource folder + program base name + a new GUID text + "_lng.DLL".
std::string NewLanguageLibraryFile();
// Cache folder + master name at start + "_" + its release + ".info".
std::string GetPackageDescriptionFile();

// The running program's file name and its base name (without extension).
std::string ProgramFileName(const TJobContext& AContext);
std::string ProgramBaseName();

// Delete the cache folder of this setup, or the whole resource folder, when they exist.
bool DeleteCacheSetupDir(const TJobContext& AContext);
bool DeleteResourceDir();

} // namespace OrvoStore
