#pragma once
// Names of every folder and file the setup uses outside the registry and the install folders,
// built from the running program, the system folders, the switches, the setup type of the
// moment and the master descriptor (see StartupContext). Folder names end with one "/". The
// builders marked "created" create their folder (with parents) and return the name even when
// that fails: the first file operation in it reports the problem. Any thread.
#include <string>

namespace OrvoStore {

// TEMP + "~OrvoStoreSetup/": private to the user (see Platform::EnsurePrivateFolder).
std::string GetOrvoTempRoot();
std::string GetCacheRoot();          // created
std::string GetLogDir();             // created
std::string GetResourceDir();        // created
// Resource folder + type + "_" + release of the master at start; created.
std::string GetResourceSetupDir();
// Resource sub-folder + ".config/": the Subversion client's configuration folder.
std::string GetSvnConfigDir();
// Cache root + type + "_" + release of the master.
std::string GetCacheSetupDir();

// The folder the setup was started from (the temporary copy takes it from its first parameter).
std::string GetSetupPath();
// The setup data folder: SYSDRIVE + "Orvo/SETUP/" + program name + "/" with "-CREATEBOOT" and
// without "-CREATEMASTER"; the setup folder otherwise.
std::string GetBootPath();
std::string GetSetupDataFilesDir();
std::string GetUtilityDir();
std::string GetUtilityInfoFile();
// SYSDRIVE + "Orvo/_ConfigStore/Config.ini".
std::string GetConfigStoreFile();

// Log folder + master program name + ".aclog", and its fallback with "2" appended.
std::string GetLogFile();
std::string GetFallbackLogFile();
// Resource folder + program base name + setup identifier.
std::string GetStartMarkerFile();
// Resource sub-folder + the program's file name.
std::string GetTempCopyFile();
// Resource folder + program base name + a new GUID text + "_lng.DLL".
std::string NewLanguageLibraryFile();
// Cache folder + master name at start + "_" + its release + ".info".
std::string GetPackageDescriptionFile();

// The running program's file name and its base name (without extension).
std::string ProgramFileName();
std::string ProgramBaseName();

// Delete the cache folder of this setup, or the whole resource folder, when they exist.
bool DeleteCacheSetupDir();
bool DeleteResourceDir();

} // namespace OrvoStore
