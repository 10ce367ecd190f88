/*
 * Decompresses a zstd stream and feeds its output straight into a ustar reader that creates
 * folders and files below an open root folder. UnpackRunTime drives the decompressor from the
 * caller's `feed` callback and passes each piece of output to TTarSink::Feed. Feed gathers
 * 512-byte headers, writes file bodies and skips padding, and FHeaderFill, FRemaining and FPadding
 * track which of these it is doing. After all the input, Finish checks that the end marker was
 * reached with nothing half read, and returns the entries in archive order.
 */
#include "FirstStage/RunTimeUnpack.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zstd.h>

namespace OrvoStore::Stage {
namespace {

constexpr std::size_t kBlock = 512;
// A frame that needs a larger window is refused by the decompressor instead of being given the
// memory.
constexpr int kMaxWindowLog = 27;   // the archive is written with a window of at most 128 MB

// Every format error goes through here, so all such messages share one prefix.
[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error("the carried run-time is damaged: " + why); }

// Names are made by the build: short, of plain characters, with no empty, "." or ".." part.
bool SafeName(const std::string& name)
{
    if (name.empty() || name.size() > 200 || name.front() == '/')
        return false;
    std::size_t start = 0;
    // The loop runs once past the last slash, so a trailing or doubled slash yields an empty part:
    // "a/" gives "a" and then "" and is refused.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        for (const char c : part) {
            if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-' || c == '+'))
                return false;
        }
        start = end + 1;
    }
    return true;
}

// Skips leading spaces, then reads octal digits up to a NUL, a space or the field's end, so
// "0000644\0" gives 420. An empty or all-space field gives 0.
unsigned long long Octal(const char* field, std::size_t size)
{
    unsigned long long value = 0;
    std::size_t i = 0;
    while (i < size && field[i] == ' ')
        ++i;
    for (; i < size && field[i] >= '0' && field[i] <= '7'; ++i)
        value = value * 8 + static_cast<unsigned>(field[i] - '0');
    if (i < size && field[i] != '\0' && field[i] != ' ')
        Fail("a size or mode is not an octal number");
    return value;
}

void WriteAll(int fd, const char* data, std::size_t size, const std::string& name)
{
    // Loops because write may take only part of the bytes, and retries when a signal interrupts
    // it.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::runtime_error("cannot write " + name + ": " + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// A ustar reader fed in arbitrary chunks.
class TTarSink {
public:
    explicit TTarSink(int rootFd) : FRoot(rootFd) {}
    ~TTarSink()
    {
        if (FFile >= 0)
            ::close(FFile);
    }

    void Feed(const char* data, std::size_t size)
    {
        while (size > 0) {
            // A ustar archive ends with zero blocks and may be padded to a record size. Any
            // nonzero byte after the first zero header is refused.
            if (FEnded) {
                // Only zero blocks may follow the end marker.
                for (std::size_t i = 0; i < size; ++i) {
                    if (data[i] != 0)
                        Fail("data after the end of the archive");
                }
                return;
            }
            // A header can arrive split across chunks, so bytes are copied until the block is
            // full, and only then parsed.
            if (FRemaining == 0 && FPadding == 0) {
                const std::size_t take = std::min(size, kBlock - FHeaderFill);
                std::memcpy(FHeader + FHeaderFill, data, take);
                FHeaderFill += take;
                data += take;
                size -= take;
                if (FHeaderFill == kBlock) {
                    FHeaderFill = 0;
                    Header();
                }
                continue;
            }
            if (FRemaining > 0) {
                const auto take = static_cast<std::size_t>(std::min<unsigned long long>(size, FRemaining));
                WriteAll(FFile, data, take, FFiles.back().Path);
                FRemaining -= take;
                data += take;
                size -= take;
                if (FRemaining == 0)
                    CloseFile();
                continue;
            }
            // Bodies are padded to whole blocks. These bytes are dropped unchecked.
            const auto take = static_cast<std::size_t>(std::min<unsigned long long>(size, FPadding));
            FPadding -= take;
            data += take;
            size -= take;
        }
    }

    std::vector<TUnpackedFile> Finish()
    {
        // A missing end marker or a partly filled header means the input stopped early.
        if (!FEnded || FRemaining > 0 || FHeaderFill != 0)
            Fail("the archive is cut short");
        return std::move(FFiles);
    }

private:
    void Header()
    {
        bool zero = true;
        // A header of all zeros is the end marker. One is enough here.
        for (const char c : FHeader)
            zero = zero && c == 0;
        if (zero) {
            FEnded = true;
            return;
        }
        if (std::memcmp(FHeader + 257, "ustar", 5) != 0)
            Fail("an entry is not in the ustar format");
        // The checksum counts every header byte, with its own 8-byte field counted as spaces.
        unsigned long long sum = 0;
        for (std::size_t i = 0; i < kBlock; ++i)
            sum += (i >= 148 && i < 156) ? ' ' : static_cast<unsigned char>(FHeader[i]);
        if (sum != Octal(FHeader + 148, 8))
            Fail("an entry header does not match its checksum");
        // The name (100 bytes) and prefix (155 bytes) fields need no NUL when full, hence strnlen.
        std::string name(FHeader, strnlen(FHeader, 100));
        const std::string prefix(FHeader + 345, strnlen(FHeader + 345, 155));
        if (!prefix.empty())
            name = prefix + "/" + name;
        // Folder entries end with "/". It is stripped so SafeName accepts them.
        while (!name.empty() && name.back() == '/')
            name.pop_back();
        if (!SafeName(name))
            Fail("the entry name \"" + name + "\" is not allowed");
        const unsigned long long size = Octal(FHeader + 124, 12);
        // Only the owner's execute bit of the mode field matters: it picks 0500 over 0400.
        const bool executable = (Octal(FHeader + 100, 8) & 0100) != 0;
        const char type = FHeader[156];
        if (type == '5') {
            // mkdirat fails on an existing name, so a repeated folder entry fails the unpack.
            if (::mkdirat(FRoot, name.c_str(), 0700) != 0)
                throw std::runtime_error("cannot create the folder " + name + ": " + std::strerror(errno));
            FFiles.push_back({name, true, 0});
            return;
        }
        if (type != '0' && type != '\0')
            Fail("the entry " + name + " is neither a file nor a folder");
        // O_EXCL refuses a name that already exists, and O_NOFOLLOW refuses a link in the last
        // part.
        FFile = ::openat(FRoot, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         executable ? 0500 : 0400);
        if (FFile < 0)
            throw std::runtime_error("cannot create " + name + ": " + std::strerror(errno));
        FFiles.push_back({name, false, size});
        FRemaining = size;
        // The body is rounded up to a block: a size of 1000 leaves 24 padding bytes, and 1024
        // leaves none.
        FPadding = (kBlock - size % kBlock) % kBlock;
        // An empty file gets no body bytes to trigger CloseFile, so it is closed here.
        if (size == 0)
            CloseFile();
    }

    void CloseFile()
    {
        if (::close(FFile) != 0) {
            // Cleared before throwing, so the destructor does not close it a second time.
            FFile = -1;
            throw std::runtime_error("cannot write " + FFiles.back().Path + ": " + std::strerror(errno));
        }
        FFile = -1;
    }

    int FRoot;
    char FHeader[kBlock] = {};
    std::size_t FHeaderFill = 0;
    unsigned long long FRemaining = 0;
    unsigned long long FPadding = 0;
    int FFile = -1;
    bool FEnded = false;
    std::vector<TUnpackedFile> FFiles;
};

struct TDStreamFree {
    void operator()(ZSTD_DStream* s) const { ZSTD_freeDStream(s); }
};

} // namespace

std::vector<TUnpackedFile> UnpackRunTime(int rootFd,
                                         const std::function<void(const std::function<void(const char*, std::size_t)>&)>& feed)
{
    std::unique_ptr<ZSTD_DStream, TDStreamFree> stream(ZSTD_createDStream());
    if (!stream || ZSTD_isError(ZSTD_initDStream(stream.get())) ||
        ZSTD_isError(ZSTD_DCtx_setParameter(stream.get(), ZSTD_d_windowLogMax, kMaxWindowLog)))
        throw std::runtime_error("cannot start the decompressor");
    TTarSink tar(rootFd);
    std::string out(ZSTD_DStreamOutSize(), '\0');
    // Starts nonzero, so input that never reaches feed's callback counts as cut short. The call
    // returns 0 only once a frame is fully decoded and flushed.
    std::size_t lastResult = 1;
    feed([&](const char* data, std::size_t size) {
        ZSTD_inBuffer in{data, size, 0};
        // A full output buffer may hide more output for input already taken: call until it is not.
        bool outputFull = false;
        while (in.pos < in.size || outputFull) {
            ZSTD_outBuffer o{out.data(), out.size(), 0};
            lastResult = ZSTD_decompressStream(stream.get(), &o, &in);
            if (ZSTD_isError(lastResult))
                Fail(ZSTD_getErrorName(lastResult));
            tar.Feed(out.data(), o.pos);
            // Errors thrown by the decompressor or by tar.Feed leave through `feed` and end the
            // unpack.
            outputFull = o.pos == o.size;
        }
    });
    if (lastResult != 0)
        Fail("the compressed data is cut short");
    return tar.Finish();
}

} // namespace OrvoStore::Stage
