#include "Platform/LocalSocket.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace OrvoStore::Platform {
namespace {

constexpr std::size_t kMaxLine = 4096;

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    if (path.size() >= sizeof(addr.sun_path))
        return false;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsSameUser(int fd)
{
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == geteuid();
}

// Reads up to a newline or the limit, waiting at most until the deadline.
bool ReadLine(int fd, std::string& line, std::chrono::steady_clock::time_point deadline)
{
    line.clear();
    char c;
    while (line.size() < kMaxLine) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return !line.empty();
        if (c == '\n')
            return true;
        line += c;
    }
    return true;
}

bool WriteAll(int fd, const std::string& data)
{
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int Connect(const std::string& path)
{
    sockaddr_un addr{};
    if (!MakeAddress(path, addr))
        return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TLocalServer::~TLocalServer() { Close(); }

bool TLocalServer::Listen(const std::string& path, THandler handler)
{
    Close();
    sockaddr_un addr{};
    if (!MakeAddress(path, addr))
        return false;
    if (int probe = Connect(path); probe >= 0) {
        close(probe);
        return false; // a live server answers there
    }
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false; // never remove something that is not a socket
        unlink(path.c_str());
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    mode_t old = umask(0177);
    int bound = bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    if (bound != 0 || listen(fd, 8) != 0 || pipe2(FWakePipe, O_CLOEXEC) != 0) {
        close(fd);
        return false;
    }
    FFd = fd;
    FPath = path;
    FHandler = std::move(handler);
    FThread = std::thread([this] { Serve(); });
    return true;
}

void TLocalServer::Close()
{
    if (FFd < 0)
        return;
    char wake = 'x';
    (void)!write(FWakePipe[1], &wake, 1);
    if (FThread.joinable())
        FThread.join();
    close(FFd);
    close(FWakePipe[0]);
    close(FWakePipe[1]);
    FFd = -1;
    FWakePipe[0] = FWakePipe[1] = -1;
    unlink(FPath.c_str());
}

void TLocalServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{FFd, POLLIN, 0}, {FWakePipe[0], POLLIN, 0}};
        int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        int client = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        std::string request;
        if (PeerIsSameUser(client) &&
            ReadLine(client, request, std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
            std::string answer = FHandler ? FHandler(request) : std::string();
            WriteAll(client, answer + "\n");
        }
        close(client);
    }
}

bool LocalRequest(const std::string& path, const std::string& request, std::string& answer, int timeoutMs)
{
    answer.clear();
    int fd = Connect(path);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, request + "\n") &&
              ReadLine(fd, answer, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
    close(fd);
    return ok;
}

} // namespace OrvoStore::Platform
