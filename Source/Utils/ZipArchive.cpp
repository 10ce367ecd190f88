/*
 * Wraps a libzip handle for reading and writing archives: OpenRead and Create open a handle, Entry
 * and ReadEntry read entries, and AddFolder, AddFile and AddRawFrom stage new ones that only Close
 * writes to the file. Each add finishes with SetAttributes, which records Unix mode bits and the
 * time on the staged entry. Every libzip failure goes through Raise, which throws EAcException
 * with libzip's text and error code. A handle that is not closed successfully is discarded by the
 * destructor, so the file on disk is not touched.
 */
#include "Utils/ZipArchive.h"

#include "Base/Exceptions.h"

#include <vector>
#include <zip.h>

namespace OrvoStore {
namespace {

// The MS-DOS directory bit, carried in the low byte of the external attributes.
constexpr std::uint32_t MsDosDirectory = 0x10;

// zip_open reports only an error code, so a zip_error_t is built from it to get libzip's text;
// fini releases what init set up.
std::string ErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// A name with any byte of 0x80 or above is marked UTF-8, so "ä.txt" gets ZIP_FL_ENC_UTF_8; a plain
// ASCII name gets no flag.
zip_flags_t NameFlags(const std::string& name)
{
    for (unsigned char c : name)
        if (c >= 0x80)
            return ZIP_FL_ENC_UTF_8;
    return 0;
}

} // namespace

// FSource is null once Release handed it to an archive, so only a source that was never added is
// freed.
TZipSource::~TZipSource()
{
    if (FSource)
        zip_source_free(FSource);
}

TZipArchive TZipArchive::OpenRead(const std::string& path, bool checkConsistency)
{
    int code = 0;
    // ZIP_CHECKCONS makes libzip compare the central directory with the local headers while
    // opening.
    zip_t* handle = zip_open(path.c_str(), ZIP_RDONLY | (checkConsistency ? ZIP_CHECKCONS : 0), &code);
    if (!handle)
        throw EAcException("ZIP: impossibile aprire l'archivio \"" + path + "\": " + ErrorText(code), code);
    return TZipArchive(handle, path);
}

TZipArchive TZipArchive::Create(const std::string& path)
{
    int code = 0;
    zip_t* handle = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!handle)
        throw EAcException("ZIP: impossibile creare l'archivio \"" + path + "\": " + ErrorText(code), code);
    return TZipArchive(handle, path);
}

TZipArchive::~TZipArchive()
{
    if (FZip)
        zip_discard(FZip);
}

// The moved-from object loses its handle, so its destructor does not discard the archive a second
// time.
TZipArchive::TZipArchive(TZipArchive&& other) noexcept : FZip(other.FZip), FPath(std::move(other.FPath))
{
    other.FZip = nullptr;
}

std::string TZipArchive::LastError() const
{
    return FZip ? std::string(zip_strerror(FZip)) : std::string("archivio chiuso");
}

// The error code is taken from the handle's last error; once the archive is closed it stays 0.
void TZipArchive::Raise(const std::string& what) const
{
    int code = 0;
    if (FZip)
        code = zip_error_code_zip(zip_get_error(FZip));
    throw EAcException("ZIP: " + what + " \"" + FPath + "\": " + LastError(), code);
}

std::int64_t TZipArchive::Count() const
{
    // libzip reports a failure with a negative count.
    const zip_int64_t n = zip_get_num_entries(FZip, 0);
    if (n < 0)
        Raise("impossibile leggere l'indice dell'archivio");
    return n;
}

TZipEntryInfo TZipArchive::Entry(std::int64_t index) const
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(FZip, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        Raise("impossibile leggere una voce dell'archivio");
    TZipEntryInfo info;
    info.Index = index;
    info.Name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : "";
    info.Size = (st.valid & ZIP_STAT_SIZE) ? static_cast<std::int64_t>(st.size) : 0;
    info.MTime = (st.valid & ZIP_STAT_MTIME) ? st.mtime : 0;
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(FZip, static_cast<zip_uint64_t>(index), 0, &opsys, &attributes) != 0)
        Raise("impossibile leggere gli attributi di una voce dell'archivio");
    // Unix mode bits sit in the upper 16 bits: attributes 0x81A40000 give mode 0100644, a regular
    // file.
    const std::uint32_t mode = attributes >> 16;
    info.HasUnixMode = opsys == ZIP_OPSYS_UNIX && mode != 0;
    if (info.HasUnixMode)
        info.UnixMode = mode;
    const bool unixDir = info.HasUnixMode && (mode & ZipMode::TypeMask) == ZipMode::Directory;
    const bool dosDir = opsys == ZIP_OPSYS_DOS && (attributes & MsDosDirectory) != 0;
    // A folder attribute counts only on an empty entry, so an entry marked as a folder that holds
    // data is read as a file.
    info.IsDir = (!info.Name.empty() && info.Name.back() == '/') || ((unixDir || dosDir) && info.Size == 0);
    info.IsSymlink = !info.IsDir && info.HasUnixMode && (mode & ZipMode::TypeMask) == ZipMode::Symlink;
    return info;
}

void TZipArchive::ReadEntry(std::int64_t index, const std::function<void(const char*, std::size_t)>& sink) const
{
    zip_file_t* file = zip_fopen_index(FZip, static_cast<zip_uint64_t>(index), 0);
    if (!file)
        Raise("impossibile aprire una voce dell'archivio");
    // Closes the entry on every way out, including an exception thrown by sink.
    struct TCloser {
        zip_file_t* F;
        ~TCloser() { zip_fclose(F); }
    } closer{file};
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer.data(), buffer.size());
        if (n < 0)
            throw EAcException("ZIP: errore di lettura nell'archivio \"" + FPath + "\" (voce " +
                                   Entry(index).Name + "): " + zip_file_strerror(file),
                               zip_error_code_zip(zip_file_get_error(file)));
        // A read of zero bytes ends the entry.
        if (n == 0)
            break;
        sink(buffer.data(), static_cast<std::size_t>(n));
    }
}

void TZipArchive::SetAttributes(std::int64_t index, std::uint32_t externalAttributes, std::time_t mtime)
{
    const auto idx = static_cast<zip_uint64_t>(index);
    if (zip_file_set_external_attributes(FZip, idx, 0, ZIP_OPSYS_UNIX, externalAttributes) != 0)
        Raise("impossibile impostare gli attributi di una voce");
    // With mtime 0 or below, the time libzip chose is left as it is.
    if (mtime > 0 && zip_file_set_mtime(FZip, idx, mtime, 0) != 0)
        Raise("impossibile impostare la data di una voce");
}

std::int64_t TZipArchive::AddFolder(const std::string& name, std::uint32_t permissions, std::time_t mtime)
{
    const zip_int64_t index = zip_dir_add(FZip, name.c_str(), NameFlags(name));
    if (index < 0)
        Raise("impossibile aggiungere la cartella " + name + " all'archivio");
    // Both the Unix folder type and the DOS folder bit are set; permissions 0755 give (040755 <<
    // 16) | 0x10.
    SetAttributes(index, ((ZipMode::Directory | (permissions & ZipMode::PermMask)) << 16) | MsDosDirectory, mtime);
    return index;
}

std::int64_t TZipArchive::AddFile(const std::string& name, TZipSource source, std::uint32_t unixMode,
                                  std::time_t mtime, bool compress)
{
    // ZIP_FL_OVERWRITE replaces a staged entry of the same name instead of failing.
    const zip_int64_t index = zip_file_add(FZip, name.c_str(), source.Get(), NameFlags(name) | ZIP_FL_OVERWRITE);
    if (index < 0)
        Raise("impossibile aggiungere il file " + name + " all'archivio");
    // When the add fails, source still owns the libzip source and frees it on the throw.
    source.Release(); // the archive owns it now
    // Deflate at its fastest level: archives of administrative folders run to hundreds of
    // megabytes and are written on every update, where the time matters more than the size.
    if (zip_set_file_compression(FZip, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 compress ? 1 : 0) != 0)
        Raise("impossibile impostare la compressione di " + name);
    SetAttributes(index, unixMode << 16, mtime);
    return index;
}

std::int64_t TZipArchive::AddRawFrom(const std::string& name, const TZipArchive& base, std::int64_t index,
                                     std::uint32_t unixMode, std::time_t mtime)
{
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(base.FZip, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
        !(st.valid & ZIP_STAT_COMP_METHOD))
        base.Raise("impossibile leggere una voce dell'archivio");
    // ZIP_FL_COMPRESSED reads the entry's stored bytes; start 0 and length -1 take all of them.
    zip_source_t* raw = zip_source_zip(FZip, base.FZip, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED, 0, -1);
    if (!raw)
        Raise("impossibile riprendere la voce " + name);
    TZipSource source(raw);
    const zip_int64_t added = zip_file_add(FZip, name.c_str(), source.Get(), NameFlags(name) | ZIP_FL_OVERWRITE);
    if (added < 0)
        Raise("impossibile aggiungere il file " + name + " all'archivio");
    source.Release();
    // The same method as the stored bytes: libzip then copies them without unpacking.
    if (zip_set_file_compression(FZip, static_cast<zip_uint64_t>(added), static_cast<zip_int32_t>(st.comp_method), 0) != 0)
        Raise("impossibile impostare la compressione di " + name);
    SetAttributes(added, unixMode << 16, mtime);
    return added;
}

void TZipArchive::Close()
{
    if (!FZip)
        return;
    if (zip_close(FZip) != 0)
        Raise("impossibile scrivere l'archivio");
    // The handle is cleared only after a successful write; after a failure the destructor discards
    // it.
    FZip = nullptr;
}

void TZipArchive::Discard()
{
    if (FZip)
        zip_discard(FZip);
    // Clearing FZip makes a second Discard, and the destructor, do nothing.
    FZip = nullptr;
}

} // namespace OrvoStore
