#pragma once
// The run-time a packed setup carries: its libraries, plugins and translations, unpacked by the
// setup file's first stage into "RunTime-<id>/" of the private resource folder, which then starts
// the program from there. The stage hands over, in the environment, the setup file's path, an
// open descriptor of it (the program's resources are read through that, since /proc/self/exe
// names the loader) and the run-time folder. The program takes them at its start and removes
// them from its environment, so nothing it starts sees them.
//
// Threading: AdoptRunTimeHandOver runs once at the start of main, before any thread; the
// getters may then be called from any thread; RemoveUnusedRunTimes from one thread at a time.
#include <string>

namespace OrvoStore::Platform {

inline constexpr const char* kRunTimeFolderPrefix = "RunTime-";
// The record of an unpacked run-time, written last; a shared lock on it marks the run-time in use.
inline constexpr const char* kRunTimeRecordName = ".unpacked";

inline constexpr const char* kSetupFileVariable = "ORVOSTORE_SETUP_FILE";
inline constexpr const char* kSetupFdVariable = "ORVOSTORE_SETUP_FD";
inline constexpr const char* kRunTimeVariable = "ORVOSTORE_RUN_TIME";
inline constexpr const char* kRunTimeLockVariable = "ORVOSTORE_RUN_TIME_LOCK";

// Takes the hand-over of the first stage, if any. Inconsistent values are ignored (the program
// then behaves as one that carries no run-time).
void AdoptRunTimeHandOver();

// The setup file that started this program through its first stage; "" when it was started
// directly.
const std::string& HandedOverSetupFile();
// A path that opens the setup file itself: the handed-over descriptor, else /proc/self/exe.
std::string OwnProgramFile();
// The folder of the carried run-time this program runs from ("/"-terminated); "" when it uses
// the system's libraries.
const std::string& CarriedRunTimeFolder();

// Deletes the run-times in `resourceFolder` that no running setup uses (their record can be
// locked exclusively), other than this program's own. Returns how many went.
int RemoveUnusedRunTimes(const std::string& resourceFolder);

} // namespace OrvoStore::Platform
