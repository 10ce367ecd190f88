#pragma once
// Runs a command-line tool (zip, unzip, sha256sum, python3 ...) as a child process from an
// argument vector, waits for it and collects its output. Used from the test's main thread.
#include <string>
#include <vector>

namespace OrvoTest {

struct TToolResult {
    int ExitCode = -1;  // exit status, 128 + signal, or -1 when it could not start
    std::string Output; // stdout and stderr together
};

// argv[0] is looked up in PATH; workingFolder empty keeps the current one.
TToolResult RunTool(const std::vector<std::string>& argv, const std::string& workingFolder = {});

} // namespace OrvoTest
