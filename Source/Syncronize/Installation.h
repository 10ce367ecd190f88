#pragma once
// An installation as a sequence of named steps. Each step has its perform, its undo and the
// state it records; one loop runs them in order and saves, after each step, which steps are
// done (with their records) in a small state file, so that a run killed between two steps is
// taken up at the next one by the following run with the same run key.
//
// - A step that raises ends the run: its own undo and then the undo of every step done (in this
//   run or in the one whose state was taken up) are called, last first; the state file is
//   removed, so the next run starts from the first step; the exception goes on to the caller.
// - A step that answers false has stopped the run without a failure (paused, cancelled and
//   already reported): nothing is undone and the state stays, so the step runs again next time.
// - When the last step is done the state file is removed.
//
// A state that cannot be saved does not stop the installation (StateNotSaved says why).
// The state file is read back as outside input: a state of steps in another order or of more
// steps than there are, an unknown line or a file too large is refused and the run starts from
// the first step (RefusedState says why); so does a state saved under another run key. A step that records something gets it back on a resume
// and can say that it no longer holds; the run then goes on from that step.
//
// Threading: an installation belongs to the thread that builds and runs it; its steps run on
// that thread.
#include <functional>
#include <string>
#include <vector>

namespace OrvoStore {

struct TInstallStep {
    // Letters, digits and '-' only: the name is written in the state file and in stop points.
    std::string Name;
    // Does the step's work; false stops the run without a failure. Required.
    std::function<bool()> Perform;
    // Takes back what Perform did (also a Perform that raised half-way). Optional: a step
    // without it leaves its work for the next run.
    std::function<void()> Undo;
    // The state the step leaves, saved with it (one line of printable text). Optional.
    std::function<std::string()> Record;
    // On a resume, the step's saved record: restores what the step decided and answers whether
    // its work still stands. Optional (a done step then counts as done).
    std::function<bool(const std::string&)> Resume;
};

class TInstallation {
public:
    // AStateFile: where the progress is saved (its folder must exist when the run starts).
    // ARunKey: what identifies this run's work (one line); a state saved under another key is
    // not taken up.
    TInstallation(std::string AStateFile, std::string ARunKey);

    // Raises std::invalid_argument for a name that is empty, repeated or not of the allowed
    // characters, or a step without Perform.
    void AddStep(TInstallStep AStep);

    // Runs the steps not done yet. True when all are done, false when a step stopped the run.
    // Raises what a step raised, after the undo.
    bool Run();

    // The names of the steps, in order.
    std::vector<std::string> StepNames() const;
    // How many steps a saved state showed done when Run began (0 when none was taken up).
    std::size_t ResumedSteps() const { return FResumedSteps; }
    // Why a saved state of this run was refused as damaged; empty otherwise.
    const std::string& RefusedState() const { return FRefusedState; }
    // Why the progress could not be saved (the first failure); empty when it was. The run goes
    // on without it: a later run then does again what was done.
    const std::string& StateNotSaved() const { return FStateNotSaved; }
    // What went wrong while undoing (one line per step whose undo raised); empty otherwise.
    const std::vector<std::string>& UndoFailures() const { return FUndoFailures; }

private:
    // The steps a saved state shows done and still standing (their count).
    std::size_t LoadState();
    void SaveState(std::size_t ADone);
    void RemoveState() const;
    void UndoFrom(std::size_t AFailed);

    std::string FStateFile;
    std::string FRunKey;
    std::vector<TInstallStep> FSteps;
    std::vector<std::string> FRecords;
    std::size_t FResumedSteps = 0;
    std::string FRefusedState;
    std::string FStateNotSaved;
    std::vector<std::string> FUndoFailures;
};

} // namespace OrvoStore
