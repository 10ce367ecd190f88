#include "Platform/ProcessKeeper.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// Everything from the fork on runs in a copy of a process with many threads: only
// async-signal-safe calls (system calls, no allocation, no locks) until exec or _exit.

namespace OrvoStore::Platform {
namespace {

// The keeper's report to this process on a close-on-exec pipe: the program's process, or the
// errno of a failed start. The pipe's end tells that the program runs (its exec closed it).
struct TReport {
    int Kind;
    int Value;
};
constexpr int ReportProgram = 1;
constexpr int ReportError = 2;

// The keeper's descriptors: the program's three standard ones, then the report pipe.
constexpr int KeeperReportFd = 3;
// Where descriptors are parked while the standard ones are arranged.
constexpr int ParkingFd = 10;

// How long what a program left behind has after SIGTERM, and how long the keeper keeps trying
// to end a tree (a process stuck in the kernel cannot be waited for without end).
constexpr long LeftoverGraceMs = 1000;
constexpr long EndTreeLimitMs = 5000;
// How often the keeper checks its parent without a signal.
constexpr long ParentCheckMs = 1000;

void WriteReport(int fd, int kind, int value)
{
    const TReport report{kind, value};
    while (write(fd, &report, sizeof report) < 0 && errno == EINTR) {
    }
}

long NowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

// Waits up to `ms` for SIGCHLD (or the parent-death signal); both are blocked in the keeper.
void AwaitSignal(long ms)
{
    if (ms <= 0)
        return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGTERM);
    timespec timeout{ms / 1000, (ms % 1000) * 1000000L};
    sigtimedwait(&set, nullptr, &timeout);
}

// Collects every child that has ended. Answers false when the keeper has no child left; the
// program's status goes to *AStatus when it is among them.
bool ReapChildren(pid_t AProgram, int* AStatus, bool* AProgramEnded)
{
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid > 0) {
            if (pid == AProgram) {
                *AStatus = status;
                *AProgramEnded = true;
            }
            continue;
        }
        if (pid < 0 && errno == EINTR)
            continue;
        return pid == 0; // 0: children that still run; -1 (ECHILD): none
    }
}

bool GroupExists(pid_t AGroup) { return kill(-AGroup, 0) == 0 || errno != ESRCH; }

// Writes the decimal digits of a positive number at `out`; answers the end.
char* AppendNumber(char* out, long value)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

// Sends the signal to every direct child of the keeper (the program's orphans come here, as the
// keeper is their subreaper) and to the process group each of them may lead. The list is the
// kernel's /proc/self/task/<tid>/children; without it only the program's group is reached.
void SignalChildren(int ASignal)
{
    char path[64] = "/proc/self/task/";
    char* end = AppendNumber(path + 16, static_cast<long>(getpid()));
    const char tail[] = "/children";
    for (const char* t = tail; *t; ++t)
        *end++ = *t;
    *end = '\0';
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    char buffer[512];
    long pid = 0;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] >= '0' && buffer[i] <= '9') {
                pid = pid * 10 + (buffer[i] - '0');
            } else if (pid > 0) {
                kill(static_cast<pid_t>(pid), ASignal);
                kill(-static_cast<pid_t>(pid), ASignal);
                pid = 0;
            }
        }
    }
    if (pid > 0) {
        kill(static_cast<pid_t>(pid), ASignal);
        kill(-static_cast<pid_t>(pid), ASignal);
    }
    close(fd);
}

// Ends the program's group and every process below the keeper: first with AFirstSignal and
// AGraceMs to go, then with SIGKILL until nothing is left (or the time limit has passed).
void EndTree(pid_t AGroup, int AFirstSignal, long AGraceMs, pid_t AProgram, int* AStatus, bool* AProgramEnded)
{
    auto gone = [&] { return !ReapChildren(AProgram, AStatus, AProgramEnded) && !GroupExists(AGroup); };
    if (gone())
        return;
    if (AFirstSignal != SIGKILL) {
        kill(-AGroup, AFirstSignal);
        SignalChildren(AFirstSignal);
        const long until = NowMs() + AGraceMs;
        while (!gone() && NowMs() < until)
            AwaitSignal(std::min<long>(50, until - NowMs()));
    }
    const long limit = NowMs() + EndTreeLimitMs;
    while (!gone() && NowMs() < limit) {
        kill(-AGroup, SIGKILL);
        SignalChildren(SIGKILL);
        AwaitSignal(20);
    }
}

int DecodedStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 127;
}

// Parks the descriptor above the standard ones and the report's; -1 stays -1.
int Park(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD, ParkingFd); }

[[noreturn]] void RunProgram(const TKeptProgram& AProgram)
{
    setpgid(0, 0);
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    for (int sig = 1; sig < NSIG; ++sig)
        if (sig != SIGKILL && sig != SIGSTOP)
            sigaction(sig, &defaults, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (AProgram.WorkingFolder && chdir(AProgram.WorkingFolder) != 0) {
        WriteReport(KeeperReportFd, ReportError, errno);
        _exit(127);
    }
    execve(AProgram.Program, AProgram.Argv, AProgram.Envp);
    WriteReport(KeeperReportFd, ReportError, errno);
    _exit(127);
}

[[noreturn]] void RunKeeper(const TKeptProgram& AProgram, int AReportFd, pid_t AParent)
{
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, nullptr);
    // SIGCHLD must be generated (an ignored one would reap the children behind the keeper's back).
    struct sigaction defaults{};
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(SIGCHLD, &defaults, nullptr);
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != AParent)
        _exit(127); // the parent is gone already: nothing is started
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // A name of its own: ending the setup by its name ("pkill -9 <setup>") leaves the keeper to
    // end the program.
    prctl(PR_SET_NAME, "orvo-hookkeeper");

    // The program's standard descriptors, the report pipe as 3, nothing else.
    const int in = Park(AProgram.Stdin), out = Park(AProgram.Stdout), err = Park(AProgram.Stderr);
    const int report = Park(AReportFd);
    if (in >= 0)
        dup2(in, 0);
    if (out >= 0)
        dup2(out, 1);
    if (err >= 0)
        dup2(err, 2);
    dup2(report, KeeperReportFd);
    fcntl(KeeperReportFd, F_SETFD, FD_CLOEXEC);
    if (close_range(KeeperReportFd + 1, ~0U, 0) != 0)
        for (int fd = KeeperReportFd + 1; fd < 4096; ++fd)
            close(fd);

    // _Fork: no fork handlers run here, in the copy of a process with many threads.
    const pid_t program = _Fork();
    if (program == 0)
        RunProgram(AProgram);
    if (program < 0) {
        WriteReport(KeeperReportFd, ReportError, errno);
        _exit(127);
    }
    setpgid(program, program); // also here: no signal to the group may miss it
    WriteReport(KeeperReportFd, ReportProgram, program);
    close(KeeperReportFd);

    int status = 0;
    bool ended = false;
    for (;;) {
        ReapChildren(program, &status, &ended);
        if (getppid() != AParent) {
            EndTree(program, SIGKILL, 0, program, &status, &ended);
            _exit(128 + SIGKILL);
        }
        if (ended)
            break;
        AwaitSignal(ParentCheckMs);
    }
    // The program's work ends with it: what it left running goes too.
    EndTree(program, SIGTERM, LeftoverGraceMs, program, &status, &ended);
    _exit(DecodedStatus(status));
}

} // namespace

TKeptStart StartKeptProgram(const TKeptProgram& AProgram)
{
    TKeptStart start;
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        start.Error = errno;
        return start;
    }
    const pid_t parent = getpid();
    const pid_t keeper = fork();
    if (keeper == 0) {
        close(report[0]);
        RunKeeper(AProgram, report[1], parent);
    }
    const int forkError = errno;
    close(report[1]);
    if (keeper < 0) {
        close(report[0]);
        start.Error = forkError;
        return start;
    }
    start.Keeper = keeper;
    TReport message{};
    for (;;) {
        const ssize_t n = read(report[0], &message, sizeof message);
        if (n < 0 && errno == EINTR)
            continue;
        if (n != static_cast<ssize_t>(sizeof message))
            break;
        if (message.Kind == ReportProgram)
            start.Program = message.Value;
        else if (message.Kind == ReportError)
            start.Error = message.Value;
    }
    close(report[0]);
    if (start.Error == 0 && start.Program < 0)
        start.Error = ECHILD; // the keeper ended without starting the program
    return start;
}

} // namespace OrvoStore::Platform
