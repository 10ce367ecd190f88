/*
 * Exercises the process helpers with real child processes and shell scripts. RunProcess and
 * ShellOpen start a program in its own folder and pass its arguments unchanged. RunCommandCapture
 * runs a script through the shell in a chosen folder and collects its combined output. The lookup
 * functions find running processes by name, ignoring case, or by full image path until
 * KillProcessesByPath ends them. The scripts report back by writing a record file, which the tests
 * poll with WaitUntil.
 */
#include "Utils/ProcessUtils.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrvoStore;
using namespace OrvoTest;

namespace {

// A script that records its arguments (one a line) and its working folder.
std::string RecordingScript(const std::string& path, const std::string& record)
{
    // Written aside and renamed, so that a reader never sees half of it.
    WriteFile(path, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + record
                        + ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\nexit 5\n");
    // The script must be executable for its owner to be started directly.
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

} // namespace

TEST(ProcessUtils, RunProcessPassesParametersAndRunsInTheProgramsFolder)
{
    const std::string folder = TestTmp() + "/Install Helper";
    const std::string record = TestTmp() + "/record.txt";
    const std::string exe = RecordingScript(folder + "/InstallerHelper", record);
    int exitCode = -1;
    // "$HOME;ls" comes back literally, which shows the arguments are not expanded by a shell. The
    // exit code 5 comes from the script's own exit.
    ASSERT_TRUE(RunProcess(exe, {"-install", "two words", "$HOME;ls"}, true, &exitCode));
    EXPECT_EQ(exitCode, 5);
    // The first record line is the working directory, compared with the canonical form of the
    // program's folder.
    EXPECT_EQ(ReadFile(record), fs::canonical(folder).string() + "\n-install\ntwo words\n$HOME;ls\n");

    // Not waiting: it still runs and ends on its own.
    fs::remove(record);
    // Without waiting, the call returns true at once, and the record shows up later.
    ASSERT_TRUE(RunProcess(exe, {}, false));
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(record); }));

    // A program that cannot be started gives false instead of raising.
    EXPECT_FALSE(RunProcess(TestTmp() + "/missing/program", {}, true));
}

TEST(ProcessUtils, RunCommandCaptureRunsTheScriptWithTheShellInTheFolder)
{
    const std::string scripts = TestTmp() + "/script folder";
    const std::string work = TestTmp() + "/work folder";
    fs::create_directories(work);
    WriteFile(scripts + "/register.bat", "echo registered \"$1\"\npwd\necho problem >&2\n");
    std::string output;
    // The .bat file is run as a shell script with no arguments, so "$1" is empty and the first
    // line ends in a space.
    ASSERT_TRUE(RunCommandCapture(scripts + "/register.bat", work, output));
    // Standard output and error in the order written, through the one pipe.
    EXPECT_EQ(output, "registered \n" + fs::canonical(work).string() + "\nproblem\n");

    // A working folder that does not exist makes the call return false.
    EXPECT_FALSE(RunCommandCapture(scripts + "/register.bat", TestTmp() + "/missing folder", output));
}

TEST(ProcessUtils, FindsAndEndsProcessesByNameAndPath)
{
    TChildGuard guard;
    // The process id in the name keeps concurrent test runs from seeing each other's sleepers.
    const std::string name = "OrvoSleeper" + std::to_string(getpid());
    const std::string image = CopySleepProgram(TestDir() + "/bin/" + name);
    const pid_t child = guard.Add(StartChild({image, "60"}));
    ASSERT_GT(child, 0);

    EXPECT_EQ(ProcessImagePath(child), image);
    EXPECT_TRUE(IsProcessRunning(name));
    // The name lookup ignores case, so a lower-case form of the name also matches.
    EXPECT_TRUE(IsProcessRunning("orvosleeper" + std::to_string(getpid()))); // ignoring case
    EXPECT_TRUE(IsProcessRunning(image));
    // A full path matches only the exact image file, so the same base name in another folder does
    // not count.
    EXPECT_FALSE(IsProcessRunning(TestDir() + "/other/" + name)); // same name, another file
    EXPECT_FALSE(IsProcessRunning("NoSuchOrvoProgram"));
    EXPECT_TRUE(IsModuleInUse(image));
    EXPECT_TRUE(IsModuleFileNameInUse(name));
    EXPECT_TRUE(IsModuleFileNameInUse("ORVOSLEEPER" + std::to_string(getpid())));

    // After the kill, no lookup, whether by path, module or name, may find the process.
    KillProcessesByPath(image);
    EXPECT_FALSE(IsProcessRunning(image));
    EXPECT_FALSE(IsModuleInUse(image));
    EXPECT_FALSE(IsModuleFileNameInUse(name));
}

TEST(ProcessUtils, EndProgramExitsAtOnceWithCodeZero)
{
    // The death test runs EndProgram in a child process, which must exit with code 0.
    EXPECT_EXIT(EndProgram(), testing::ExitedWithCode(0), "");
}

TEST(ProcessUtils, ShellOpenHandsDocumentsToTheDesktopAndRunsProgramsWithParameters)
{
    const std::string bin = TestDir() + "/handler-bin";
    const std::string opened = TestTmp() + "/opened.txt";
    RecordingScript(bin + "/xdg-open", opened);
    const char* path = std::getenv("PATH");
    // The fake xdg-open is put first on PATH, so ShellOpen reaches it instead of a desktop
    // handler.
    TScopedEnv pathEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));

    const std::string folder = TestTmp() + "/Log export";
    fs::create_directories(folder);
    ShellOpen(folder + "/");
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(opened); }));
    // The handler receives the path exactly as given, trailing slash included, and runs with the
    // opened folder as its working directory.
    EXPECT_EQ(ReadFile(opened), fs::canonical(folder).string() + "\n" + folder + "/\n");

    // A program given parameters runs itself, in its own folder.
    const std::string ran = TestTmp() + "/ran.txt";
    const std::string program = RecordingScript(TestTmp() + "/App Folder/app", ran);
    ShellOpen(program, {"--first", "two words"});
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(ran); }));
    EXPECT_EQ(ReadFile(ran), fs::canonical(TestTmp() + "/App Folder").string() + "\n--first\ntwo words\n");
}
