#pragma once
// A program tied to this process: it runs under a small keeper process (a fork of this one
// that runs no code of the program's own) so that neither it nor anything it starts outlives
// this process, even when this process is killed with SIGKILL and can do nothing itself.
//
//   this process ── keeper (child subreaper, parent-death signal) ── the program (leads its own
//                                                                      process group) ── its children
//
// The keeper ends the program's whole process group, and every process that was orphaned inside
// the program's tree (a subreaper receives those, also the ones that left the group with setsid),
// when
// - this process ends: the parent-death signal wakes the keeper at once, and a check of its
//   parent every second covers the rest;
// - the program's main process ends: what it left running is asked to end (SIGTERM), then
//   killed (SIGKILL) after a second; so the program's work is over when the keeper reports it.
// The keeper's exit code is the program's: its exit status, or 128 + the signal that ended it.
//
// Threading contract: StartKeptProgram may be called on any thread, but the parent-death signal
// is tied to the *thread* that forks the keeper: that thread must wait for the keeper's end
// (WaitForProcess) before it ends, as Spawn does. Nothing may allocate between the fork and the
// exec, so everything is prepared by the caller.
#include <sys/types.h>

namespace OrvoStore::Platform {

struct TKeptProgram {
    const char* Program = nullptr;      // an absolute path
    char* const* Argv = nullptr;        // null-terminated
    char* const* Envp = nullptr;        // null-terminated
    const char* WorkingFolder = nullptr; // nullptr: this process's
    // Descriptors that become the program's standard input, output and error; -1 keeps this
    // process's own. Nothing else of this process reaches the program.
    int Stdin = -1;
    int Stdout = -1;
    int Stderr = -1;
};

struct TKeptStart {
    pid_t Keeper = -1;   // the process to wait for (WaitForProcess): its exit code is the program's
    pid_t Program = -1;  // the program's process (and process group)
    int Error = 0;       // errno of a start that failed (fork, working folder, exec); 0 when started
};

// Forks the keeper, which starts the program. When Keeper is >= 0 it must be waited for, also
// after an Error.
TKeptStart StartKeptProgram(const TKeptProgram& AProgram);

} // namespace OrvoStore::Platform
