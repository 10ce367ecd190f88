#include "Fixtures/Undeletable.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace OrvoTest {
namespace {

bool SetImmutable(const std::string& path, bool on, std::string& error)
{
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = std::string("cannot open ") + path + ": " + std::strerror(errno);
        return false;
    }
    int flags = 0;
    bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    if (!ok)
        error = std::string("the file system does not take the immutable attribute: ") + std::strerror(errno);
    close(fd);
    return ok;
}

} // namespace

TUndeletable::TUndeletable(const std::string& path) : FPath(path)
{
    if (geteuid() == 0) {
        FImmutable = FActive = SetImmutable(path, true, FReason);
        return;
    }
    // Without root, a read-only folder keeps its entries.
    struct stat st{};
    const bool isFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!isFolder)
        FPath = std::filesystem::path(path).parent_path().string();
    if (stat(FPath.c_str(), &st) != 0) {
        FReason = "cannot inspect " + FPath;
        return;
    }
    FOldMode = st.st_mode & 07777;
    FActive = chmod(FPath.c_str(), 0555) == 0;
    if (!FActive)
        FReason = "cannot make " + FPath + " read-only";
}

TUndeletable::~TUndeletable()
{
    if (!FActive)
        return;
    std::string ignored;
    if (FImmutable)
        SetImmutable(FPath, false, ignored);
    else
        chmod(FPath.c_str(), FOldMode);
}

} // namespace OrvoTest
