/*
 * Runs a command through Platform::Spawn with its output captured, waits for it, and returns the
 * exit code and text. A non-empty input string is fed in through an in-memory file, and an empty
 * one leaves standard input as Spawn sets it. RunTool and RunTestsInChild both go through Run. The
 * first only sets a working folder; the second rebuilds argv around this program and adds
 * environment entries. A command that cannot start keeps ExitCode at -1, with Spawn's error text
 * as the output.
 */
#include "Fixtures/RunTool.h"

#include "Platform/Process.h"
#include "Platform/SystemPaths.h"
#include "Platform/UniqueFd.h"

#include <stdexcept>
#include <sys/mman.h>
#include <unistd.h>

namespace OrvoTest {
namespace {

// A file in memory holding `input`, positioned at its start, to become a child's standard input
// (a pipe could fill up before the child reads it).
OrvoStore::Platform::TUniqueFd InputFile(const std::string& input)
{
    OrvoStore::Platform::TUniqueFd fd(memfd_create("tool-input", MFD_CLOEXEC));
    if (fd.Get() < 0)
        throw std::runtime_error("cannot create the input of a tool");
    std::size_t written = 0;
    while (written < input.size()) {
        const ssize_t n = write(fd.Get(), input.data() + written, input.size() - written);
        if (n <= 0)
            throw std::runtime_error("cannot write the input of a tool");
        written += static_cast<std::size_t>(n);
    }
    // Rewinding matters: after the writes the offset sits at the end, and the child would
    // otherwise read nothing.
    lseek(fd.Get(), 0, SEEK_SET);
    return fd;
}

TToolResult Run(const std::vector<std::string>& argv, OrvoStore::Platform::TSpawnOptions options,
                const std::string& input)
{
    options.CaptureOutput = true;
    // Declared here so the input file stays open until Spawn has returned.
    OrvoStore::Platform::TUniqueFd stdinFile;
    if (!input.empty()) {
        stdinFile = InputFile(input);
        options.StdinFd = stdinFile.Get();
    }
    const OrvoStore::Platform::TSpawnResult run = OrvoStore::Platform::Spawn(argv, options);
    TToolResult result;
    // ExitCode is left at its default of -1, which marks a failed start.
    if (!run.Started) {
        result.Output = run.Error;
        return result;
    }
    result.ExitCode = run.ExitCode;
    result.Output = run.Output;
    return result;
}

} // namespace

TToolResult RunTool(const std::vector<std::string>& argv, const std::string& workingFolder, const std::string& input)
{
    OrvoStore::Platform::TSpawnOptions options;
    options.WorkingFolder = workingFolder;
    return Run(argv, options, input);
}

TToolResult RunTestsInChild(const std::vector<std::string>& wrapper, const std::string& filter,
                            const std::vector<std::string>& environment)
{
    std::vector<std::string> argv = wrapper;
    // The wrapper's words come first, so a wrapper such as unshare starts this same test program
    // with the filter.
    argv.push_back(OrvoStore::Platform::ExecutablePath());
    argv.push_back("--gtest_filter=" + filter);
    OrvoStore::Platform::TSpawnOptions options;
    options.ExtraEnvironment = environment;
    return Run(argv, options, {});
}

} // namespace OrvoTest
