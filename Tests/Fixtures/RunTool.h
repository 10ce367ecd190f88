#pragma once
// The tests' one way to run a command-line tool (zip, unzip, sha256sum, sqlite3, python3, a
// built program ...): a child process from an argument vector (Platform::Spawn, no shell), waited
// for, its output collected. Used from the test's thread.
#include <string>
#include <vector>

namespace OrvoTest {

struct TToolResult {
    int ExitCode = -1;  // exit status, 128 + signal, or -1 when it could not start
    std::string Output; // stdout and stderr together (why it could not start, when it could not)
};

// argv[0] is a path or a name looked up in PATH; workingFolder empty keeps the current one;
// `input` is the tool's standard input (empty: none).
TToolResult RunTool(const std::vector<std::string>& argv, const std::string& workingFolder = {},
                    const std::string& input = {});

// Runs this test program again with only the tests that `filter` names (a --gtest_filter
// pattern), started through `wrapper` when not empty (for example {"unshare", "--net"}), with
// the "NAME=value" entries of `environment` added. Used by tests that need a process of their
// own (an isolated network, fewer rights).
TToolResult RunTestsInChild(const std::vector<std::string>& wrapper, const std::string& filter,
                            const std::vector<std::string>& environment = {});

} // namespace OrvoTest
