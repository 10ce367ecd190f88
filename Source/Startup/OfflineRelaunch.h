#pragma once
// The user asked for an offline package of this setup: the program of the setup folder is
// started again with "-CREATEBOOT -CREASETUPOFFLINE" and this process is to end. Main thread.
namespace OrvoStore {

// Logs step 1630, starts setup folder + the program's file name with the two switches (without
// waiting) and sets IsRelaunchedForOffLine. The caller ends the program (closing its main form,
// so the manager logs the end with 1630). False when the program could not be started.
bool RelaunchForOffLineSetup();

} // namespace OrvoStore
