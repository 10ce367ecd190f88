#include "Platform/Process.h"
#include "Platform/SystemPaths.h"

#include "Fixtures/ChildProcesses.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace OrvoStore::Platform;
using namespace OrvoTest;

namespace {

TSpawnResult Capture(const std::vector<std::string>& argv, const std::string& folder = {})
{
    TSpawnOptions options;
    options.CaptureOutput = true;
    options.WorkingFolder = folder;
    return Spawn(argv, options);
}

bool Listed(pid_t pid, const std::string& image)
{
    const auto processes = ListProcesses();
    return std::any_of(processes.begin(), processes.end(), [&](const TRunningProcess& p) {
        return p.Pid == pid && p.ImagePath == image;
    });
}

// Children of this process left as zombies.
int ZombieChildren()
{
    int zombies = 0;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : fs::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        const size_t close = line.rfind(')');
        if (close == std::string::npos || close + 2 >= line.size())
            continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self && state == "Z")
            ++zombies;
    }
    return zombies;
}

} // namespace

TEST(Spawn, CapturesOutputAndExitCodes)
{
    TSpawnResult r = Capture({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_NE(r.Output.find("out\n"), std::string::npos);
    EXPECT_NE(r.Output.find("err\n"), std::string::npos);

    r = Capture({"/bin/sh", "-c", "kill -TERM $$"});
    EXPECT_EQ(r.ExitCode, 128 + 15);

    // Looked up in PATH when the name has no "/", and waited for without capture.
    r = Spawn({"true"});
    EXPECT_TRUE(r.Started);
    EXPECT_EQ(r.ExitCode, 0);
}

TEST(Spawn, PassesArgumentsVerbatimWithoutAShell)
{
    const TSpawnResult r = Capture({"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", "*",
                                    ";rm -rf x", "\"q\"", ""});
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.Output, "a b|$HOME|*|;rm -rf x|\"q\"||");
}

TEST(Spawn, InputOutputFileAndProcessGroup)
{
    // Standard input from a descriptor, also while the output is captured.
    const std::string input = TestTmp() + "/input.txt";
    WriteFile(input, "line one\nline two\n");
    const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TSpawnOptions captured;
    captured.CaptureOutput = true;
    captured.StdinFd = fd;
    TSpawnResult r = Spawn({"wc", "-l"}, captured);
    close(fd);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.Output, "2\n");
    // Without one, a capturing child reads nothing rather than the caller's input.
    EXPECT_EQ(Capture({"wc", "-c"}).Output, "0\n");

    // Output appended to a file, in a process group of its own (field 5 of /proc/<pid>/stat).
    const std::string log = TestTmp() + "/server.log";
    WriteFile(log, "earlier\n");
    TSpawnOptions options;
    options.OutputFile = log;
    options.NewProcessGroup = true;
    r = Spawn({"/bin/sh", "-c", "echo out; echo err >&2; cut -d' ' -f5 /proc/$$/stat"}, options);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 0);
    const std::string leader = std::to_string(r.Pid);
    EXPECT_EQ(ReadFile(log), "earlier\nout\nerr\n" + leader + "\n");
    // Without the option the child stays in this process's group.
    options.NewProcessGroup = false;
    r = Spawn({"/bin/sh", "-c", "cut -d' ' -f5 /proc/$$/stat"}, options);
    EXPECT_EQ(ReadFile(log), "earlier\nout\nerr\n" + leader + "\n" + std::to_string(getpgrp()) + "\n");
}

TEST(Spawn, RunsInTheWorkingFolderWithTheExtraEnvironment)
{
    const std::string folder = TestTmp() + "/work folder";
    fs::create_directories(folder);
    TSpawnResult r = Capture({"/bin/pwd"}, folder);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.Output, fs::canonical(folder).string() + "\n");

    TSpawnOptions options;
    options.CaptureOutput = true;
    options.ExtraEnvironment = {"ORVO_TEST_VALUE=one two", "HOME=/nowhere", "NOT_AN_ENTRY", "=x"};
    r = Spawn({"/bin/sh", "-c", "echo \"$ORVO_TEST_VALUE|$HOME\""}, options);
    EXPECT_EQ(r.Output, "one two|/nowhere\n");
    // Entries that are not NAME=value change nothing.
    options.ExtraEnvironment = {"NOT_AN_ENTRY", "=x"};
    r = Spawn({"/usr/bin/env"}, options);
    EXPECT_EQ(r.Output.find("NOT_AN_ENTRY"), std::string::npos);
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    EXPECT_NE(r.Output.find(std::string("PATH=") + path + "\n"), std::string::npos);
}

TEST(Spawn, ReportsWhatCannotBeStarted)
{
    TSpawnResult r = Spawn({"orvo-no-such-program-here"});
    EXPECT_FALSE(r.Started);
    EXPECT_NE(r.Error.find("orvo-no-such-program-here"), std::string::npos);

    r = Spawn({TestTmp() + "/missing/program"});
    EXPECT_FALSE(r.Started);
    EXPECT_FALSE(r.Error.empty());

    // A file that is not executable.
    WriteFile(TestTmp() + "/not-a-program", "hello");
    r = Spawn({TestTmp() + "/not-a-program"});
    EXPECT_FALSE(r.Started);

    TSpawnOptions options;
    options.WorkingFolder = TestTmp() + "/no-such-folder";
    r = Spawn({"/bin/true"}, options);
    EXPECT_FALSE(r.Started);

    EXPECT_FALSE(Spawn({}).Started);
}

TEST(Spawn, ChildInheritsOnlyTheStandardDescriptors)
{
    // Opened without close-on-exec on purpose: it must still not reach the child.
    const std::string file = TestTmp() + "/held-open";
    WriteFile(file, "x");
    const int fd = open(file.c_str(), O_RDONLY);
    ASSERT_GE(fd, 3);
    const TSpawnResult r = Capture({"/bin/sh", "-c", "ls /proc/$$/fd"});
    close(fd);
    ASSERT_TRUE(r.Started) << r.Error;
    std::istringstream listed(r.Output);
    std::vector<std::string> fds;
    for (std::string n; listed >> n;)
        fds.push_back(n);
    EXPECT_EQ(std::count(fds.begin(), fds.end(), std::to_string(fd)), 0) << r.Output;
}

// A child tied to this process (the hooks' way) gets what every child gets: its exit code or
// 128 + signal, captured output, a descriptor as input, an output file, its working folder and
// environment, only the standard descriptors, a clear refusal of what cannot start; and it leads a
// process group of its own.
TEST(Spawn, ATiedChildKeepsWhatEveryChildGets)
{
    auto tied = [](const std::vector<std::string>& argv, TSpawnOptions options = {}) {
        options.TiedToThisProcess = true;
        return Spawn(argv, options);
    };
    TSpawnOptions capture;
    capture.CaptureOutput = true;

    TSpawnResult r = tied({"/bin/sh", "-c", "echo out; echo err >&2; exit 3"}, capture);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 3);
    EXPECT_NE(r.Output.find("out\n"), std::string::npos);
    EXPECT_NE(r.Output.find("err\n"), std::string::npos);
    EXPECT_EQ(tied({"/bin/sh", "-c", "kill -TERM $$"}).ExitCode, 128 + 15);
    EXPECT_EQ(tied({"true"}).ExitCode, 0) << "looked up in PATH";
    EXPECT_EQ(tied({"/bin/sh", "-c", "printf '%s|' \"$@\"", "sh", "a b", "$HOME", ""}, capture).Output, "a b|$HOME||");
    EXPECT_EQ(tied({"wc", "-c"}, capture).Output, "0\n") << "a capturing child reads nothing of ours";

    // Its own process group (field 5 of /proc/<pid>/stat), input from a descriptor, output into a
    // file, a working folder and the extra environment.
    const std::string input = TestTmp() + "/input.txt", log = TestTmp() + "/tied.log", folder = TestTmp() + "/work";
    WriteFile(input, "one\ntwo\n");
    fs::create_directories(folder);
    const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    TSpawnOptions options;
    options.StdinFd = fd;
    options.OutputFile = log;
    options.WorkingFolder = folder;
    options.ExtraEnvironment = {"ORVO_TEST_VALUE=one two"};
    r = tied({"/bin/sh", "-c", "cut -d' ' -f5 /proc/$$/stat; wc -l; pwd; echo \"$ORVO_TEST_VALUE\"; echo err >&2"},
             options);
    close(fd);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(ReadFile(log), std::to_string(r.Pid) + "\n2\n" + fs::canonical(folder).string() + "\none two\nerr\n");

    // Only the standard descriptors reach it.
    const int held = open(input.c_str(), O_RDONLY);
    ASSERT_GE(held, 3);
    r = tied({"/bin/sh", "-c", "ls /proc/$$/fd"}, capture);
    close(held);
    std::istringstream listed(r.Output);
    std::vector<std::string> fds;
    for (std::string n; listed >> n;)
        fds.push_back(n);
    EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));

    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{"orvo-no-such-program-here"}, {TestTmp() + "/missing/program"}, {input}}) {
        r = tied(argv);
        EXPECT_FALSE(r.Started) << argv[0];
        EXPECT_NE(r.Error.find(argv[0]), std::string::npos) << r.Error;
    }
    options = {};
    options.WorkingFolder = TestTmp() + "/no-such-folder";
    EXPECT_FALSE(tied({"/bin/true"}, options).Started);
}

TEST(Spawn, ChildrenNotWaitedForAreReaped)
{
    TSpawnOptions options;
    options.Wait = false;
    const TSpawnResult r = Spawn({"/bin/true"}, options);
    ASSERT_TRUE(r.Started);
    EXPECT_TRUE(WaitUntil([&] { return !fs::exists("/proc/" + std::to_string(r.Pid)); }))
        << "the child was left as a zombie";

    // Reap = false: the caller collects the exit code.
    options.Reap = false;
    const TSpawnResult kept = Spawn({"/bin/sh", "-c", "exit 7"}, options);
    ASSERT_TRUE(kept.Started);
    EXPECT_EQ(WaitForProcess(kept.Pid), 7);
}

TEST(Processes, ListsMapsAndEndsChildrenByImage)
{
    TChildGuard guard;
    const std::string image = CopySleepProgram(TestDir() + "/bin/orvo-sleeper");
    const pid_t first = guard.Add(StartChild({image, "60"}));
    const pid_t second = guard.Add(StartChild({image, "60"}));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);

    EXPECT_TRUE(Listed(first, image));
    EXPECT_TRUE(Listed(second, image));
    EXPECT_EQ(ProcessImagePath(first), image);
    const auto mapped = ProcessMappedFiles(first);
    EXPECT_NE(std::find(mapped.begin(), mapped.end(), image), mapped.end());
    EXPECT_TRUE(IsFileMappedByProcess(image));
    // Through another name of the same file.
    fs::create_symlink(image, TestDir() + "/bin/alias");
    EXPECT_TRUE(IsFileMappedByProcess(TestDir() + "/bin/alias"));

    WriteFile(TestTmp() + "/unused.bin", "nobody maps this");
    EXPECT_FALSE(IsFileMappedByProcess(TestTmp() + "/unused.bin"));
    EXPECT_FALSE(IsFileMappedByProcess(TestTmp() + "/missing.bin"));

    EXPECT_EQ(KillProcessesByImagePath(image), 2);
    // On return nothing runs the image any more (the file may be replaced at once); the
    // processes themselves finish exiting a moment later.
    EXPECT_FALSE(Listed(first, image));
    EXPECT_FALSE(Listed(second, image));
    EXPECT_FALSE(IsFileMappedByProcess(image));
    EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(first) && !ProcessAlive(second); }));
    EXPECT_EQ(KillProcessesByImagePath(image), 0);
}

TEST(Processes, SeesADataFileMappedByAnotherProcessButNotByThisOne)
{
    const std::string data = TestTmp() + "/mapped data.bin";
    WriteFile(data, std::string(8192, 'm'));

    // Mapped only by this process: not "in use by another process".
    const int fd = open(data.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    void* own = mmap(nullptr, 8192, PROT_READ, MAP_PRIVATE, fd, 0);
    ASSERT_NE(own, MAP_FAILED);
    EXPECT_FALSE(IsFileMappedByProcess(data));
    munmap(own, 8192);
    close(fd);

    if (!fs::exists("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is needed to map a file in another process";
    TChildGuard guard;
    const pid_t child = guard.Add(StartChild(
        {"/usr/bin/python3", "-c",
         "import mmap, sys, time\n"
         "f = open(sys.argv[1], 'rb')\n"
         "m = mmap.mmap(f.fileno(), 0, access=mmap.ACCESS_READ)\n"
         "f.close()\n"
         "time.sleep(60)\n",
         data}));
    ASSERT_GT(child, 0);
    EXPECT_TRUE(WaitUntil([&] { return IsFileMappedByProcess(data); }));
    // The image is python, not the data file: killing by the data file's path ends nothing.
    EXPECT_EQ(KillProcessesByImagePath(data), 0);
    EXPECT_TRUE(SendSignal(child, SIGKILL));
    EXPECT_TRUE(WaitUntil([&] { return !IsFileMappedByProcess(data); }));
}

// Run twice: the test starts a copy of this test program that calls KillProcessesByImagePath
// on its own image; the copy must survive it.
TEST(Processes, KillingByImageNeverEndsThisProcess)
{
    if (std::getenv("ORVO_TEST_KILL_OWN_IMAGE")) {
        const int killed = KillProcessesByImagePath(ExecutablePath());
        std::printf("killed %d\n", killed);
        EXPECT_EQ(killed, 0);
        return;
    }
    const std::string copy = TestDir() + "/bin/test-copy";
    fs::create_directories(TestDir() + "/bin");
    fs::copy_file(ExecutablePath(), copy);
    TSpawnOptions options;
    options.CaptureOutput = true;
    options.ExtraEnvironment = {"ORVO_TEST_KILL_OWN_IMAGE=1"};
    const TSpawnResult r = Spawn({copy, "--gtest_filter=Processes.KillingByImageNeverEndsThisProcess"}, options);
    ASSERT_TRUE(r.Started) << r.Error;
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    EXPECT_NE(r.Output.find("killed 0"), std::string::npos) << r.Output;
}

TEST(Processes, ShellOpenStartsTheHandlerWithoutLeavingAZombie)
{
    // A stand-in handler early in PATH records what it was asked to open and where it ran.
    const std::string bin = TestDir() + "/handler-bin";
    const std::string record = TestTmp() + "/opened.txt";
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n%s\\n' \"$1\" \"$(pwd)\" > \"" + record + ".part\"\nmv \""
                                     + record + ".part\" \"" + record + "\"\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    TScopedEnv pathEnv("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));

    const std::string document = TestTmp() + "/docs folder/licenza è.html";
    WriteFile(document, "<html/>");
    ASSERT_TRUE(ShellOpen(document));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(record); }));
    EXPECT_EQ(ReadFile(record), document + "\n" + fs::canonical(TestTmp() + "/docs folder").string() + "\n");
    EXPECT_TRUE(WaitUntil([] { return ZombieChildren() == 0; }));

    EXPECT_FALSE(ShellOpen(""));
}
