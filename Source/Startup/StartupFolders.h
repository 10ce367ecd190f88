#pragma once
// The working folders of this run as the start-up object names them now: the forms of
// Session/WorkingFolders.h for the start-up sequence and the front ends, which hold no job
// context of their own. Main thread only; the jobs and their engines take the values from the
// context they are handed.
#include <string>

namespace OrvoStore {

std::string StartupResourceSetupDir();
std::string StartupSvnConfigDir();
std::string StartupCacheSetupDir();
std::string StartupSetupPath();
std::string StartupBootPath();
std::string StartupLogFile();
std::string StartupFallbackLogFile();
std::string StartupProgramFileName();
bool DeleteStartupCacheSetupDir();

} // namespace OrvoStore
