// An application's hooks live no longer than the setup that runs them: a setup killed with
// SIGKILL in the middle of a hook leaves neither the hook nor anything the hook started (also a
// child that left the hook's process group), and the next start runs the hook again; a hook
// that ends leaves nothing running behind it.
#include "Fixtures/ChildProcesses.h"
#include "Faults/SetupRunFixture.h"
#include "Syncronize/InstallHooks.h"

#include <algorithm>
#include <csignal>
#include <sstream>

using namespace OrvoTest;
using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// The hook's processes, as the hook wrote them down: its shell, a background child and a child
// that left the group with setsid.
const char* const HookPidFiles[] = {"shell.pid", "child.pid", "escaped.pid"};

// A hook that counts its runs in <folder>/runs; its first run starts two children and waits for
// them.
std::string LingeringHook(const std::string& folder)
{
    return "dir='" + folder + "'\n"
           "echo run >> \"$dir/runs\"\n"
           "if [ \"$(wc -l < \"$dir/runs\")\" -eq 1 ]; then\n"
           "  sleep 300 > /dev/null 2>&1 &\n"
           "  echo $! > \"$dir/child.pid\"\n"
           "  setsid sleep 300 > /dev/null 2>&1 &\n"
           "  echo $! > \"$dir/escaped.pid\"\n"
           "  echo $$ > \"$dir/shell.pid\"\n"
           "  wait\n"
           "fi\n";
}

std::vector<pid_t> HookPids(const std::string& folder)
{
    std::vector<pid_t> pids;
    for (const char* name : HookPidFiles) {
        const std::string file = folder + "/" + name;
        if (fs::exists(file))
            pids.push_back(static_cast<pid_t>(std::stol(ReadFile(file))));
    }
    return pids;
}

// The children of a process, from the kernel's list.
std::vector<pid_t> ChildrenOf(pid_t parent)
{
    std::vector<pid_t> children;
    const std::string list = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::istringstream in(fs::exists(list) ? ReadFile(list) : std::string());
    for (long pid = 0; in >> pid;)
        children.push_back(static_cast<pid_t>(pid));
    return children;
}

std::size_t Runs(const std::string& folder)
{
    const std::string text = fs::exists(folder + "/runs") ? ReadFile(folder + "/runs") : std::string();
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

class HookLifetime : public TSetupRunFixture {};

} // namespace

TEST_F(HookLifetime, SetupKilledDuringAHookLeavesNoHookProcessAndTheNextStartRunsItAgain)
{
    StartServer(4, 1024);
    const std::string hookDir = TestTmp() + "/hook";
    fs::create_directories(hookDir);
    auto& repo = Server->Repository(Calc.Repo);
    Calc.Revision = repo.Commit({"mkdir", ".InstallInfo", "put", repo.Content(LingeringHook(hookDir)),
                                 ".InstallInfo/RegisterApp"},
                                "hook");
    const std::string setup = PackSetup(Calc);
    const std::vector<std::string> args = {setup, "-SILENTMODE", "-FORCECONNECTION"};

    TChildGuard guard;
    const pid_t first = guard.Add(Start(args));
    ASSERT_TRUE(WaitUntil([&] { return HookPids(hookDir).size() == 3; }, 120.0)) << Output();
    std::vector<pid_t> pids = HookPids(hookDir);
    for (pid_t pid : pids)
        guard.Add(pid);
    for (pid_t pid : pids)
        ASSERT_TRUE(ProcessAlive(pid)) << pid;

    // The copy of the setup that runs the job (the first process's child) is killed as
    // `kill -9` would.
    const std::string copy = TempArea() + "Resource/0_" + std::to_string(Calc.Release) + "/calc-setup";
    pid_t job = -1;
    for (pid_t child : ChildrenOf(first))
        if (Platform::ProcessImagePath(child) == copy)
            job = child;
    ASSERT_GT(job, 0) << "no copy of the setup runs";
    ASSERT_TRUE(Platform::SendSignal(job, SIGKILL));
    ASSERT_TRUE(WaitUntil([&] { return !ProcessAlive(first); }, 60.0));
    EXPECT_EQ(Platform::WaitForProcess(first), 128 + SIGKILL) << Output();

    for (std::size_t i = 0; i < pids.size(); ++i)
        EXPECT_TRUE(WaitUntil([&] { return !ProcessAlive(pids[i]); }, 10.0))
            << HookPidFiles[i] << " " << pids[i] << " still runs";

    const auto again = Run(args);
    ASSERT_EQ(again.ExitCode, 0) << again.Output;
    EXPECT_EQ(Runs(hookDir), 2u) << "the hook did not run again";
}

// A hook's work is over when it ends: children it left running end with it, also one that left
// its process group; its own end is waited for as before.
TEST(HookLeftovers, EndWithTheHook)
{
    struct TCase {
        const char* Name;
        const char* File;   // the hook's file in the installation information folder
        bool Executable;
    };
    const TCase cases[] = {
        {"script", "RegisterApp", false},
        {"helper program", InstallerHelperExe, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string folder = TestTmp() + "/" + c.File + "-info/";
        const std::string pidFolder = TestTmp() + "/" + c.File + "-pids";
        fs::create_directories(folder);
        fs::create_directories(pidFolder);
        WriteFile(folder + c.File, std::string(c.Executable ? "#!/bin/sh\n" : "") +
                                       "sleep 300 > /dev/null 2>&1 &\n"
                                       "echo $! > '" + pidFolder + "/child.pid'\n"
                                       "setsid sleep 300 > /dev/null 2>&1 &\n"
                                       "echo $! > '" + pidFolder + "/escaped.pid'\n"
                                       "echo done > '" + pidFolder + "/ended'\n");
        if (c.Executable)
            fs::permissions(folder + c.File, fs::perms(0755));

        TChildGuard guard;
        TAppInfo app;
        app.DatiApp.ProgramName = "Calc";
        const auto started = std::chrono::steady_clock::now();
        RunScript("RegisterApp", "-RA", folder, folder, folder, TScriptContext{app, TSyncOp::sncopInstall, "/c/"});
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));

        ASSERT_TRUE(fs::exists(pidFolder + "/ended")) << "the hook did not run";
        const std::vector<pid_t> pids = HookPids(pidFolder);
        ASSERT_EQ(pids.size(), 2u);
        for (pid_t pid : pids) {
            guard.Add(pid);
            EXPECT_FALSE(ProcessAlive(pid)) << pid << " outlived its hook";
        }
    }
}
