/*
 * Runs the added steps in order and keeps their progress in a small text file, so that a run
 * killed between two steps resumes where it stopped. AddStep checks and collects the steps. Run
 * reads any saved state through LoadState, performs the steps still to do and calls SaveState
 * after each step except the last. On an exception it calls UndoFrom and removes the state.
 * FRecords holds one record per step, taken either from a resumed state or from the step's Record.
 * The file is a header line, a "Run <key>" line and one "Step <name>[ <record>]" line per step
 * done.
 */
#include "Syncronize/Installation.h"

#include "Platform/AtomicFile.h"
#include "Platform/TestStopPoint.h"
#include "Utils/FileTree.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace OrvoStore {
namespace {

constexpr const char* kStateHeader = "OrvoStoreInstallation 1";
constexpr const char* kRunPrefix = "Run ";
constexpr const char* kStepPrefix = "Step ";
// A state names a few steps with a line each: anything larger is not ours.
constexpr std::size_t kMaxStateBytes = 64 * 1024;

// A name is 1 to 64 ASCII letters, digits or '-', so it never holds a space or a line end and
// "Step <name> <record>" splits without ambiguity.
bool IsStepName(const std::string& AName)
{
    return !AName.empty() && AName.size() <= 64 && std::all_of(AName.begin(), AName.end(), [](unsigned char c) {
               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
           });
}

// Rejects every control character (line ends, tabs) and DEL, so a record or run key cannot add
// lines to the state; an empty text passes.
bool IsOneLine(const std::string& AText)
{
    return std::none_of(AText.begin(), AText.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

// A text that ends in '\n' gives no empty last line, but a blank line inside gives an empty
// string: "a\n\nb" yields "a", "", "b".
std::vector<std::string> SplitLines(const std::string& AText)
{
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < AText.size()) {
        const std::size_t end = AText.find('\n', from);
        if (end == std::string::npos) {
            lines.push_back(AText.substr(from)); // a last line without its end: cut short
            break;
        }
        lines.push_back(AText.substr(from, end - from));
        from = end + 1;
    }
    return lines;
}

bool StartsWith(const std::string& AText, const char* APrefix) { return AText.rfind(APrefix, 0) == 0; }

} // namespace

TInstallation::TInstallation(std::string AStateFile, std::string ARunKey)
    : FStateFile(std::move(AStateFile)), FRunKey(std::move(ARunKey))
{
    if (!IsOneLine(FRunKey))
        throw std::invalid_argument("the run key of an installation must be one line of text");
}

void TInstallation::AddStep(TInstallStep AStep)
{
    if (!IsStepName(AStep.Name))
        throw std::invalid_argument("invalid installation step name \"" + AStep.Name + "\"");
    if (!AStep.Perform)
        throw std::invalid_argument("the installation step \"" + AStep.Name + "\" does nothing");
    for (const TInstallStep& step : FSteps)
        if (step.Name == AStep.Name)
            throw std::invalid_argument("the installation step \"" + AStep.Name + "\" is there twice");
    FSteps.push_back(std::move(AStep));
}

std::vector<std::string> TInstallation::StepNames() const
{
    std::vector<std::string> names;
    for (const TInstallStep& step : FSteps)
        names.push_back(step.Name);
    return names;
}

bool TInstallation::Run()
{
    FUndoFailures.clear();
    FStateNotSaved.clear();
    // Sized before LoadState, which writes the records of resumed steps into it, and before
    // SaveState reads FRecords[i] for each step done.
    FRecords.assign(FSteps.size(), std::string());
    FResumedSteps = LoadState();
    std::size_t index = FResumedSteps;
    try {
        for (; index < FSteps.size(); ++index) {
            const TInstallStep& step = FSteps[index];
            // Returns before SaveState, so the file on disk still shows only the steps before this
            // one.
            if (!step.Perform())
                return false;
            FRecords[index] = step.Record ? step.Record() : std::string();
            if (!IsOneLine(FRecords[index]))
                throw std::logic_error("the installation step \"" + step.Name + "\" recorded more than a line");
            if (index + 1 == FSteps.size())
                break; // the state goes: nothing is left to take up
            // Saved only after the record has been checked, so a multi-line record never reaches
            // the file; after the step at index 1, the file lists the steps at 0 and 1.
            SaveState(index + 1);
            Platform::TestStopPoint(("after-" + step.Name).c_str());
        }
    } catch (...) {
        // index is the step that raised (in Perform, in Record or at the record check), so its own
        // undo runs first, then every earlier one down to step 0, including steps done by the run
        // that was resumed.
        UndoFrom(index);
        RemoveState();
        throw;
    }
    RemoveState();
    return true;
}

std::size_t TInstallation::LoadState()
{
    FRefusedState.clear();
    struct stat status {};
    // lstat is used, so a symbolic link shows as a link and is refused below; a missing file is a
    // fresh start with no refusal recorded.
    if (lstat(FStateFile.c_str(), &status) != 0)
        return 0;
    const auto refuse = [this](const std::string& AWhy) {
        FRefusedState = AWhy;
        return std::size_t{0};
    };
    if (!S_ISREG(status.st_mode))
        return refuse("the saved state is not a file");
    if (status.st_size <= 0 || static_cast<std::size_t>(status.st_size) > kMaxStateBytes)
        return refuse("the saved state has an impossible size");
    const std::vector<std::string> lines = SplitLines(ReadSmallFile(FStateFile, kMaxStateBytes));
    if (lines.size() < 2 || lines[0] != kStateHeader || !StartsWith(lines[1], kRunPrefix))
        return refuse("the saved state is damaged");
    // Returns 0 without setting FRefusedState.
    if (lines[1].substr(std::strlen(kRunPrefix)) != FRunKey)
        return 0; // another run's work: not this one's to take up
    // Apart from the two header lines, each line is one step done: a header, a run line and two
    // step lines give saved = 2, which is accepted only with at least three steps.
    const std::size_t saved = lines.size() - 2;
    // A finished run removes its state: one that shows every step done is left over.
    if (saved >= FSteps.size())
        return refuse("the saved state names more steps than there are to resume");
    std::vector<std::string> records(saved);
    for (std::size_t i = 0; i < saved; ++i) {
        const std::string& line = lines[i + 2];
        const std::string head = kStepPrefix + FSteps[i].Name;
        // The line must be "Step <name>" alone or followed by a space: with step "fetch", "Step
        // fetcher" starts with the head, but its next character is not a space, so it is refused.
        if (!StartsWith(line, head.c_str()) || (line.size() > head.size() && line[head.size()] != ' '))
            return refuse("the saved state names a step that is not step " + std::to_string(i + 1));
        // "Step fetch abc" gives the record "abc"; "Step fetch" and "Step fetch " both give an
        // empty one.
        records[i] = line.size() > head.size() ? line.substr(head.size() + 1) : std::string();
        if (!IsOneLine(records[i]))
            return refuse("the saved state is damaged");
    }
    std::size_t standing = 0;
    // Resume runs on the saved steps in order until one answers false; that step and all after it
    // run again. With three saved steps whose second Resume fails, the result is 1 and Run starts
    // at index 1.
    for (; standing < saved; ++standing) {
        const TInstallStep& step = FSteps[standing];
        if (step.Resume && !step.Resume(records[standing]))
            break;
        FRecords[standing] = records[standing];
    }
    return standing;
}

void TInstallation::SaveState(std::size_t ADone)
{
    // The whole file is rewritten each time with the first ADone steps; an empty record writes no
    // trailing space, which matches how LoadState reads it back.
    std::string text = std::string(kStateHeader) + "\n" + kRunPrefix + FRunKey + "\n";
    for (std::size_t i = 0; i < ADone; ++i)
        text += kStepPrefix + FSteps[i].Name + (FRecords[i].empty() ? std::string() : " " + FRecords[i]) + "\n";
    try {
        Platform::ReplaceFileAtomically(FStateFile, text, 0600);
    } catch (const std::exception& e) {
        // The installation goes on: a state that stays behind, or none, only makes a later run
        // do again steps that were done.
        if (FStateNotSaved.empty())
            FStateNotSaved = e.what();
    }
}

void TInstallation::RemoveState() const
{
    // A state that cannot be removed is harmless: one that shows every step done is refused.
    unlink(FStateFile.c_str());
}

void TInstallation::UndoFrom(std::size_t AFailed)
{
    // Counts down from AFailed (or from the last step when AFailed is past it) to 0 inclusive: for
    // AFailed = 2, i takes 2, 1, 0. An undo that raises is recorded and the next one still runs.
    for (std::size_t i = std::min(AFailed + 1, FSteps.size()); i-- > 0;) {
        const TInstallStep& step = FSteps[i];
        if (!step.Undo)
            continue;
        try {
            step.Undo();
        } catch (const std::exception& e) {
            FUndoFailures.push_back(step.Name + ": " + e.what());
        }
    }
}

} // namespace OrvoStore
