/*
 * Starts and ends test servers as child processes and probes loopback TCP ports for them.
 * FreeTcpPort lets the kernel pick a port, WaitForTcpPort polls it with fresh connects until a
 * server listens, and TServerProcess spawns the server in its own process group. Start ends any
 * child it still holds before spawning, and Stop, also run by the destructor, signals the whole
 * group and reaps the child, so FPid is -1 whenever no child is held.
 */
#include "Fixtures/ServerProcess.h"

#include "Platform/Process.h"
#include "Platform/UniqueFd.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace OrvoTest {

int FreeTcpPort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("socket failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 makes bind take any free port; getsockname then reads back the one chosen. The socket
    // is closed before returning, so the port is free but not reserved.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        throw std::runtime_error("cannot find a free port");
    }
    close(fd);
    return ntohs(addr.sin_port);
}

bool WaitForTcpPort(int port, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<uint16_t>(port));
        // A fresh socket is made for each attempt; a refused connect is retried every 50 ms until
        // the deadline.
        bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (ok)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

TServerProcess::~TServerProcess() { Stop(); }

void TServerProcess::Start(const std::vector<std::string>& argv, const std::string& logFile,
                           const std::vector<std::string>& extraEnvironment)
{
    if (argv.empty())
        throw std::runtime_error("no program to start");
    // Ending a previous child first means calling Start twice never leaves two servers running.
    Stop();
    const OrvoStore::Platform::TUniqueFd noInput(open("/dev/null", O_RDONLY | O_CLOEXEC));
    OrvoStore::Platform::TSpawnOptions options;
    options.Wait = false;
    options.Reap = false; // Stop collects it
    options.StdinFd = noInput.Get();
    options.OutputFile = logFile;
    options.DiscardOutput = logFile.empty();
    // Its own group lets Stop signal the server and every process it forks with kill(-pid).
    options.NewProcessGroup = true;
    options.ExtraEnvironment = extraEnvironment;
    const OrvoStore::Platform::TSpawnResult run = OrvoStore::Platform::Spawn(argv, options);
    if (!run.Started)
        throw std::runtime_error(run.Error);
    FPid = run.Pid;
}

void TServerProcess::Stop()
{
    if (FPid <= 0)
        return;
    kill(-FPid, SIGTERM);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    // waitpid answers 0 while the child still runs; a reaped child or an error ends the poll.
    // After 5 s of polling every 20 ms, SIGKILL and a blocking wait follow.
    while (waitpid(FPid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(-FPid, SIGKILL);
            waitpid(FPid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Daemons that left the group behind (Apache's children) go with the group.
    kill(-FPid, SIGKILL);
    FPid = -1;
}

} // namespace OrvoTest
