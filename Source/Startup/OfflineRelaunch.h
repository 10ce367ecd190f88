#pragma once
// "Occorre per un altro computer?": the program file of the setup folder is started again to
// build an offline package ("-CREATEBOOT -CREASETUPOFFLINE"); this run then ends. Main thread.
namespace OrvoStore {

// Logs the step, starts the program without waiting and sets IsRelaunchedForOffLine (the
// manager logs the step again when it ends). The caller ends the run.
void RelaunchForOffLineSetup();

} // namespace OrvoStore
