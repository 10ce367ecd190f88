#pragma once
// Thin owner of a libzip archive handle and its sources. Every libzip failure becomes an
// EAcException naming the archive and libzip's text; a handle that was not closed is discarded,
// so a failed or abandoned write leaves the archive file as it was.
//
// Threading: an object is used by one thread at a time.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

struct zip;
struct zip_source;

namespace OrvoStore {

// Unix file type and permission bits as the ZIP external attributes carry them.
namespace ZipMode {
constexpr std::uint32_t TypeMask = 0170000;
constexpr std::uint32_t Regular = 0100000;
constexpr std::uint32_t Directory = 0040000;
constexpr std::uint32_t Symlink = 0120000;
constexpr std::uint32_t PermMask = 07777;
} // namespace ZipMode

struct TZipEntryInfo {
    std::int64_t Index = 0;
    std::string Name;           // as stored, "/"-separated, UTF-8
    std::int64_t Size = 0;      // uncompressed
    std::time_t MTime = 0;      // 0 when unknown
    bool IsDir = false;         // name ends with "/" or the attributes say folder
    bool IsSymlink = false;     // Unix attributes say symbolic link
    bool HasUnixMode = false;   // made on a Unix system: UnixMode is meaningful
    std::uint32_t UnixMode = 0; // type and permission bits
};

// A source not yet handed to an archive; freed when dropped.
class TZipSource {
public:
    explicit TZipSource(zip_source* source) : FSource(source) {}
    ~TZipSource();
    TZipSource(const TZipSource&) = delete;
    TZipSource& operator=(const TZipSource&) = delete;
    TZipSource(TZipSource&& other) noexcept : FSource(other.FSource) { other.FSource = nullptr; }

    zip_source* Get() const { return FSource; }
    zip_source* Release() { zip_source* s = FSource; FSource = nullptr; return s; }

private:
    zip_source* FSource;
};

class TZipArchive {
public:
    // Opens an existing archive for reading; with checkConsistency the central directory is
    // checked against the local headers as well.
    static TZipArchive OpenRead(const std::string& path, bool checkConsistency = false);
    // Starts a new archive at `path`; the file appears (replacing an older one) only on Close.
    static TZipArchive Create(const std::string& path);

    ~TZipArchive();
    TZipArchive(const TZipArchive&) = delete;
    TZipArchive& operator=(const TZipArchive&) = delete;
    TZipArchive(TZipArchive&& other) noexcept;

    const std::string& Path() const { return FPath; }
    zip* Handle() const { return FZip; }

    std::int64_t Count() const;
    TZipEntryInfo Entry(std::int64_t index) const;
    // Streams the entry's bytes to `sink`; its checksum is verified at the end (EAcException).
    void ReadEntry(std::int64_t index, const std::function<void(const char*, std::size_t)>& sink) const;

    std::int64_t AddFolder(const std::string& name, std::uint32_t permissions, std::time_t mtime);
    // A file entry; `compress` false stores the bytes as they are (for data that does not shrink).
    std::int64_t AddFile(const std::string& name, TZipSource source, std::uint32_t unixMode,
                         std::time_t mtime, bool compress = true);
    // Entry `index` of `base` under `name`, copied as its stored bytes: neither unpacked nor
    // packed again. `base` must stay open until this archive is closed.
    std::int64_t AddRawFrom(const std::string& name, const TZipArchive& base, std::int64_t index,
                            std::uint32_t unixMode, std::time_t mtime);

    // Writes the archive. On failure the handle stays open (and is discarded when dropped).
    void Close();
    // Drops every change; the archive file stays as it was.
    void Discard();

    // libzip's last error text for this archive.
    std::string LastError() const;

private:
    TZipArchive(zip* handle, std::string path) : FZip(handle), FPath(std::move(path)) {}
    [[noreturn]] void Raise(const std::string& what) const;
    void SetAttributes(std::int64_t index, std::uint32_t externalAttributes, std::time_t mtime);

    zip* FZip = nullptr;
    std::string FPath;
};

} // namespace OrvoStore
