/*
 * Protects a path for as long as a TUndeletable lives, choosing how by what the process can do. A
 * process whose effective capabilities override permission bits sets the immutable flag through
 * ioctl. Any other process makes the folder mode 0555 and restores the saved mode in the
 * destructor. RerunWithoutRootPowers covers root without the flag: it runs the current test again
 * in a child started through setpriv. The child carries a marker variable so that it never starts
 * a rerun of its own.
 */
#include "Fixtures/Undeletable.h"

#include "Fixtures/RunTool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace OrvoTest {
namespace {

// Set in the rerun child's environment; its presence makes RerunWithoutRootPowers answer false
// there.
constexpr const char* RerunVariable = "ORVO_TEST_WITHOUT_ROOT_POWERS";
constexpr int CapDacOverride = 1;

// True when the process's effective capabilities let it ignore permission bits.
bool OverridesPermissions()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("CapEff:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> CapDacOverride) & 1u;
    }
    // Without a readable CapEff line, only an effective uid of 0 counts as overriding.
    return geteuid() == 0;
}

bool SetImmutable(const std::string& path, bool on, std::string& error)
{
    if (std::getenv("ORVO_TEST_NO_IMMUTABLE")) {
        error = "the immutable attribute is switched off (ORVO_TEST_NO_IMMUTABLE)";
        return false;
    }
    // O_NOFOLLOW stops a link at the path from passing the flag to its target. O_NONBLOCK keeps
    // the open from waiting on a FIFO.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        // Read-modify-write, so the file's other attribute flags are kept.
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        error = std::string("the immutable attribute cannot be set here: ") + std::strerror(errno);
    close(fd);
    return ok;
}

} // namespace

TUndeletable::TUndeletable(const std::string& path) : FPath(path)
{
    if (OverridesPermissions()) {
        // Both flags take the outcome, and FOldMode stays 0. If this fails, the destructor does
        // nothing, because FActive is false.
        FImmutable = FActive = SetImmutable(path, true, FReason);
        return;
    }
    // Permissions count: a read-only folder keeps its entries.
    struct stat st{};
    const bool isFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!isFolder)
        FPath = std::filesystem::path(path).parent_path().string();
    if (stat(FPath.c_str(), &st) != 0) {
        FReason = "cannot inspect " + FPath;
        return;
    }
    // Keeps the setuid, setgid and sticky bits as well as rwx, so the destructor puts back the
    // exact mode.
    FOldMode = st.st_mode & 07777;
    // 0555 drops all write bits: no entry in the folder can be created, renamed or removed.
    FActive = chmod(FPath.c_str(), 0555) == 0;
    if (!FActive)
        FReason = "cannot make " + FPath + " read-only";
}

TUndeletable::~TUndeletable()
{
    if (!FActive)
        return;
    std::string ignored;
    // Failures are ignored: a destructor has no way to report them.
    if (FImmutable)
        SetImmutable(FPath, false, ignored);
    else
        chmod(FPath.c_str(), FOldMode);
}

bool RerunWithoutRootPowers(bool& passed, std::string& output)
{
    passed = false;
    // Refused inside the rerun child and for processes that permission bits already stop.
    if (std::getenv(RerunVariable) || !OverridesPermissions())
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return false;
    const TToolResult run =
        RunTestsInChild({"setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner,-linux_immutable"},
                        std::string(test->test_suite_name()) + "." + test->name(), {std::string(RerunVariable) + "=1"});
    if (run.ExitCode < 0)
        return false;
    output = run.Output;
    // setpriv itself failing (no right to change the bounding set) is "cannot be done".
    if (run.ExitCode != 0 && output.find("[==========]") == std::string::npos)
        return false;
    // A skip in the child counts as not passed, even when it exits with 0.
    passed = run.ExitCode == 0 && output.find("[  PASSED  ] 1 test") != std::string::npos
        && output.find("[  SKIPPED ]") == std::string::npos;
    return true;
}

} // namespace OrvoTest
