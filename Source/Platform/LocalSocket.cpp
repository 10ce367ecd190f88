/*
 * Serves and sends one-line requests over a Unix-domain stream socket. Listen first tries a client
 * connect to refuse a live server, removes a stale socket file, binds under a 0177 umask and
 * starts a thread running Serve. Serve polls the listening socket and a wake pipe, handles one
 * client at a time and answers only peers with this process's effective user id. Close writes a
 * byte into the wake pipe so that Serve returns, joins the thread, then closes the descriptors and
 * unlinks the path. LocalRequest connects, sends its line plus a newline and reads one answer line
 * before a deadline.
 */
#include "Platform/LocalSocket.h"
#include "Platform/SignalWaiter.h"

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

// The longest line ReadLine collects; at this length it returns true with the line so far, even
// without a newline.
constexpr std::size_t kMaxLine = 4096;

bool MakeAddress(const std::string& path, sockaddr_un& addr)
{
    // The path and its terminating zero must fit in sun_path, so a path of sizeof(sun_path) bytes
    // or more is refused.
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
    // SO_PEERCRED reports the credentials of the connected process; a failed query counts as a
    // different user.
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
        // The time left is recomputed for every byte, so the deadline bounds the whole line, not
        // each read.
        int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        // At end of stream a partial line without a newline still counts as an answer; an empty
        // one does not.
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
        // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE.
        ssize_t n = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

TUniqueFd Connect(const std::string& path)
{
    sockaddr_un addr{};
    if (!MakeAddress(path, addr))
        return {};
    TUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid() || connect(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return {};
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
    if (Connect(path).Valid())
        return false; // a live server answers there
    struct stat st{};
    if (lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode))
            return false; // never remove something that is not a socket
        unlink(path.c_str());
    }
    TUniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd.Valid())
        return false;
    // umask 0177 clears every group and other bit, so the socket file is created as 0600; the old
    // mask is restored right after bind.
    mode_t old = umask(0177);
    int bound = bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    umask(old);
    int wake[2];
    if (bound != 0 || listen(fd.Get(), 8) != 0 || pipe2(wake, O_CLOEXEC) != 0)
        return false;
    FWakeRead.Reset(wake[0]);
    FWakeWrite.Reset(wake[1]);
    FFd = std::move(fd);
    FPath = path;
    FHandler = std::move(handler);
    FThread = std::thread([this] {
        BlockTerminationSignalsInThisThread(); // they belong to the process's signal waiter
        Serve();
    });
    return true;
}

void TLocalServer::Close()
{
    if (!FFd.Valid())
        return;
    char wake = 'x';
    (void)!write(FWakeWrite.Get(), &wake, 1);
    if (FThread.joinable())
        FThread.join();
    FFd.Reset();
    FWakeRead.Reset();
    FWakeWrite.Reset();
    unlink(FPath.c_str());
}

void TLocalServer::Serve()
{
    for (;;) {
        pollfd fds[2] = {{FFd.Get(), POLLIN, 0}, {FWakeRead.Get(), POLLIN, 0}};
        int r = poll(fds, 2, -1);
        if (r < 0 && errno == EINTR)
            continue;
        // A wake byte ends the loop even when a client is also waiting.
        if (r < 0 || (fds[1].revents & POLLIN))
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const TUniqueFd client(accept4(FFd.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        if (!client.Valid())
            continue;
        std::string request;
        if (PeerIsSameUser(client.Get()) &&
            ReadLine(client.Get(), request, std::chrono::steady_clock::now() + std::chrono::seconds(5))) {
            // With no handler the client gets an empty line.
            std::string answer = FHandler ? FHandler(request) : std::string();
            WriteAll(client.Get(), answer + "\n");
        }
    }
}

bool LocalRequest(const std::string& path, const std::string& request, std::string& answer, int timeoutMs)
{
    answer.clear();
    const TUniqueFd fd = Connect(path);
    if (!fd.Valid())
        return false;
    return WriteAll(fd.Get(), request + "\n") &&
           ReadLine(fd.Get(), answer, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

} // namespace OrvoStore::Platform
