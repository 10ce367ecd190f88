/*
 * Turns a list of files, folders and patterns into a compact packing plan and gives libzip a
 * source that reads each planned file while the archive is written. AddListItem sends a pattern to
 * AddPattern, which walks the folder, sorts what it finds by path and passes each path to
 * AddNormalPath. A plain path goes through AddPath to AddNormalPath, which names and classifies
 * the entry and hands it to Add. Add drops duplicate names through an open-addressing hash table
 * over the shared name buffer. Item rebuilds one entry as a value, and NewFileEntrySource wraps it
 * in a TFileEntrySource whose callbacks all report to one shared TPackContext.
 */
#include "Utils/ZipPacking.h"

#include "Utils/PathListingOrder.h"

#include "Platform/FileStream.h"
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// Case-sensitive match of the whole text: '*' takes any run of characters, also an empty one, and
// '?' takes one character. For "*.so" against "a.so", the star first takes nothing, '.' fails
// against 'a', the star then takes "a", and ".so" matches.
bool WildcardMatch(const char* pattern, const char* text)
{
    // Iterative '*' / '?' matcher with backtracking to the last star.
    const char* starP = nullptr;
    const char* starT = nullptr;
    while (*text) {
        if (*pattern == '?' || *pattern == *text) {
            ++pattern;
            ++text;
        } else if (*pattern == '*') {
            starP = pattern++;
            starT = text;
        } else if (starP) {
            pattern = starP + 1;
            text = ++starT;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest, so "abc*" accepts "abc".
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// A libzip source that reads one file (or the text of a link) when libzip writes its entry: it
// asks the owner whether to stop before the file is read and reports the file once it has been
// read in full.
struct TFileEntrySource {
    // Shared by every source of one run, so a stop or error seen by one source reaches them all.
    TPackContext* Context;
    TPackItem Item;
    std::unique_ptr<Platform::TFileStream> In;
    // A link's content is its target text, handed out from this offset.
    std::size_t LinkPos = 0;
    std::int64_t BytesRead = 0;
    // AtEnd is set once a read returns 0. Reported makes sure OnUpdate fires at most once, even if
    // libzip opens the source again.
    bool AtEnd = false;
    bool Reported = false;
    // Set up in NewFileEntrySource, given to libzip on ZIP_SOURCE_ERROR and finished on
    // ZIP_SOURCE_FREE.
    zip_error_t Error;

    // Exceptions must not pass through libzip's C code. Only the first one is kept in the context,
    // and libzip gets ZIP_ER_INTERNAL so it fails the write.
    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        auto* self = static_cast<TFileEntrySource*>(userdata);
        try {
            return self->Handle(data, len, cmd);
        } catch (...) {
            if (!self->Context->Error)
                self->Context->Error = std::current_exception();
            zip_error_set(&self->Error, ZIP_ER_INTERNAL, 0);
            return -1;
        }
    }

    bool IsLink() const { return Item.Kind == TPackKind::Link; }

    zip_int64_t ReadSome(char* data, zip_uint64_t len)
    {
        if (IsLink()) {
            // Hands out at most len bytes of what is left of the target. Once LinkPos reaches the
            // end it returns 0, which marks the end.
            const std::size_t n = std::min<std::size_t>(len, Item.LinkTarget.size() - LinkPos);
            std::memcpy(data, Item.LinkTarget.data() + LinkPos, n);
            LinkPos += n;
            return static_cast<zip_int64_t>(n);
        }
        return static_cast<zip_int64_t>(In->Read(data, static_cast<std::size_t>(len)));
    }

    zip_int64_t Handle(void* data, zip_uint64_t len, zip_source_cmd_t cmd)
    {
        switch (cmd) {
        case ZIP_SOURCE_SUPPORTS:
            // No seek commands are listed, so libzip reads the source only forward.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t))
                return -1;
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            // Only size and time are given; for a link the size is the length of its target text.
            st->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            st->size = static_cast<zip_uint64_t>(IsLink() ? Item.LinkTarget.size() : Item.Size);
            st->mtime = Item.MTime;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_OPEN:
            // Stopped sticks, so after one stop every later open fails without asking again.
            // ZIP_ER_CANCELLED makes libzip give up writing.
            if (Context->Stopped || AskCancel(Context->OnCancel)) {
                Context->Stopped = true;
                zip_error_set(&Error, ZIP_ER_CANCELLED, 0);
                return -1;
            }
            // Reset so that a reopened source starts from the beginning.
            BytesRead = 0;
            AtEnd = false;
            LinkPos = 0;
            if (!IsLink())
                In = std::make_unique<Platform::TFileStream>(Item.FullPath, TFileMode::fmOpenRead);
            return 0;
        case ZIP_SOURCE_READ: {
            const zip_int64_t n = ReadSome(static_cast<char*>(data), len);
            // Counts what was actually read, so the size reported is what went into the archive,
            // not the planned Item.Size.
            BytesRead += n;
            if (n == 0)
                AtEnd = true;
            return n;
        }
        case ZIP_SOURCE_CLOSE:
            In.reset();
            // Only a source read to its end is reported; a close after a partial read reports
            // nothing.
            if (AtEnd && !Reported) {
                Reported = true;
                if (Context->OnUpdate)
                    Context->OnUpdate(Item.EntryName, BytesRead);
            }
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&Error, data, len);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&Error);
            // ZIP_SOURCE_FREE is the last command, and the object deletes itself here.
            delete this;
            return 0;
        default:
            zip_error_set(&Error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

} // namespace

namespace {

// 32-bit FNV-1a hash of the name's bytes, used for the buckets of Add, Contains and Rehash.
std::uint32_t NameHash(std::string_view AName)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : AName) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 16777619u;
    }
    return hash;
}


} // namespace

// Root and archive are made absolute and normal, so AddNormalPath can compare them with paths as
// text.
TPackPlan::TPackPlan(const std::string& rootDir, const std::string& archivePath)
    : FRoot(fs::absolute(fs::path(rootDir)).lexically_normal()),
      FArchive(fs::absolute(fs::path(archivePath)).lexically_normal())
{
    FRootText = FRoot.native();
    // "/data/app" becomes "/data/app/", while "/" stays "/", so Item can append an entry name
    // directly.
    if (FRootText.empty() || FRootText.back() != '/')
        FRootText += '/';
}

void TPackPlan::AddListItem(const std::string& item)
{
    std::string path = item;
    // Trailing slashes go, but a lone "/" is kept. "folder/" therefore becomes "folder" and is
    // added as the folder's own entry.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::size_t slash = path.rfind('/');
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    // Only the last component is tested for wildcards, so a '*' in a folder part is taken
    // literally.
    if (HasWildcard(last)) {
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
        AddPattern(folder, last == "*.*" ? std::string("*") : last);
    } else {
        AddPath(fs::path(path));
    }
}

void TPackPlan::AddPattern(const std::string& folder, const std::string& pattern)
{
    std::error_code ec;
    // With symlink_status, a link to a folder is not taken as the folder. Any status error also
    // ends up in this "does not exist" message.
    if (!fs::is_directory(fs::symlink_status(folder, ec)))
        throw EAcException("ZIP: la cartella \"" + folder + "\" non esiste");
    // Walked from its absolute, normal form: every path found is in that form already. What is
    // found is kept as the part below the folder, in one buffer, and sorted by path.
    const fs::path start = fs::absolute(fs::path(folder)).lexically_normal();
    const std::string startText = start.native();
    // Cuts the walked paths down to the part below the folder: for start "/r/x", prefix is 5, and
    // "/r/x/a/b" is kept as "a/b".
    const std::size_t prefix = startText.size() + (startText.back() == '/' ? 0 : 1);
    std::string found;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> spans; // offset, length in `found`
    for (auto it = fs::recursive_directory_iterator(start, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // "*" takes everything, the folders too, so that empty ones survive; a narrower pattern
        // takes only the files it names (asking for the kind only then).
        bool take = pattern == "*";
        if (!take) {
            const fs::file_status st = it->symlink_status(ec);
            // A status error ends the walk and is raised below, before any path of this pattern
            // has been added.
            if (ec)
                break;
            // Only the file name is matched. Folders never match, but a link to a folder can,
            // since its status is a link.
            take = !fs::is_directory(st) && WildcardMatch(pattern.c_str(), it->path().filename().c_str());
        }
        if (take) {
            const std::string& text = it->path().native();
            spans.emplace_back(static_cast<std::uint32_t>(found.size()), static_cast<std::uint32_t>(text.size() - prefix));
            found.append(text, prefix, std::string::npos);
        }
    }
    if (ec)
        throw EAcException("ZIP: impossibile leggere la cartella \"" + folder + "\": " + ec.message(), ec.value());
    const std::string_view all(found);
    // Sorts the offset pairs by comparing views into the single buffer, so no path string is
    // copied.
    std::sort(spans.begin(), spans.end(), [&all](const auto& a, const auto& b) {
        return PathListingOrder(all.substr(a.first, a.second), all.substr(b.first, b.second));
    });
    std::string full = startText;
    if (full.back() != '/')
        full += '/';
    const std::size_t base = full.size();
    // One buffer is rebuilt for each path. It is already absolute and normal, so it serves as both
    // arguments.
    for (const auto& [offset, length] : spans) {
        full.resize(base);
        full.append(all.substr(offset, length));
        AddNormalPath(fs::path(full), fs::path(full));
    }
}

void TPackPlan::AddPath(const fs::path& path)
{
    AddNormalPath(fs::absolute(path).lexically_normal(), path);
}

void TPackPlan::AddNormalPath(const fs::path& full, const fs::path& path)
{
    if (full == FArchive)
        return; // never pack the archive into itself
    // One status call gives the kind, mode, size and time (links not followed).
    struct stat st {};
    // lstat does not follow links, so a link is classified as a link; any failure is reported as a
    // missing file with ENOENT.
    if (lstat(full.c_str(), &st) != 0)
        throw EAcException("ZIP: il file \"" + path.string() + "\" non esiste", ENOENT);
    // Below the root the relative name is the rest of the path; anything else is worked out.
    const std::string& fullText = full.native();
    const std::string& rootText = FRoot.native();
    // Root "/r" with "/r/a/b" gives "a/b". "/rx/a" fails the '/' check, and lexically_relative
    // gives "../rx/a", which is refused below.
    const bool below = fullText.size() > rootText.size() + 1 && fullText.compare(0, rootText.size(), rootText) == 0 &&
                       (rootText.back() == '/' || fullText[rootText.size()] == '/');
    const std::string relText = below ? fullText.substr(rootText.size() + (rootText.back() == '/' ? 0 : 1))
                                      : full.lexically_relative(FRoot).generic_string();
    // An empty name or "." is the root itself; ".." or a leading "../" lies outside the root.
    if (relText.empty() || relText == "." || relText == ".." || relText.rfind("../", 0) == 0) {
        if (S_ISDIR(st.st_mode) && (relText == "." || relText.empty()))
            return; // the root itself has no entry
        throw EAcException("ZIP: il file \"" + full.string() + "\" non si trova nella cartella \"" +
                           FRoot.string() + "\"");
    }
    TEntry entry;
    // Only the read, write and execute bits of owner, group and others are kept.
    entry.Permissions = static_cast<std::uint32_t>(st.st_mode) & 0777u;
    std::string linkTarget;
    std::string name = relText;
    if (S_ISLNK(st.st_mode)) {
        std::error_code ec;
        entry.Kind = TPackKind::Link;
        linkTarget = fs::read_symlink(full, ec).string();
        if (ec)
            throw EAcException("ZIP: impossibile leggere il collegamento \"" + full.string() + "\": " +
                               ec.message(), ec.value());
        entry.Permissions = 0777u;
    } else if (S_ISDIR(st.st_mode)) {
        entry.Kind = TPackKind::Folder;
        // The trailing '/' keeps the file "a" and the folder "a/" apart as names.
        name += '/';
    } else if (S_ISREG(st.st_mode)) {
        entry.Kind = TPackKind::File;
        entry.Size = static_cast<std::int64_t>(st.st_size);
    } else {
        // Devices, sockets and fifos end up here.
        throw EAcException("ZIP: \"" + full.string() + "\" non e' un file ordinario");
    }
    if (entry.Kind != TPackKind::Link)
        entry.MTime = st.st_mtim.tv_sec;
    Add(name, entry, std::move(linkTarget));
}

void TPackPlan::Add(const std::string& AName, const TEntry& AEntry, std::string ALinkTarget)
{
    // The first occurrence of a name wins, and later duplicates are dropped without an error.
    if (Contains(AName))
        return;
    // Keeps name offsets and lengths within 32 bits and index+1 within a bucket.
    if (FNames.size() + AName.size() >= 0xFFFFFFFFu || FEntries.size() >= 0x7FFFFFFFu)
        throw EAcException("ZIP: troppi file da comprimere");
    TEntry entry = AEntry;
    entry.NameOffset = static_cast<std::uint32_t>(FNames.size());
    entry.NameLength = static_cast<std::uint32_t>(AName.size());
    FNames += AName;
    FEntries.push_back(entry);
    const auto index = static_cast<std::uint32_t>(FEntries.size() - 1);
    if (entry.Kind == TPackKind::Link)
        FLinkTargets.emplace_back(index, std::move(ALinkTarget));
    // Buckets stay at most half full and a power of two, starting at 64, so the mask works: the
    // 33rd entry gives 66 > 64 and 128 buckets.
    if (2 * FEntries.size() > FBuckets.size())
        Rehash(FBuckets.empty() ? 64 : 2 * FBuckets.size());
    const std::size_t mask = FBuckets.size() - 1;
    std::size_t at = NameHash(AName) & mask;
    // Linear probing. A free slot always exists because at most half the buckets are used.
    while (FBuckets[at] != 0)
        at = (at + 1) & mask;
    // Index+1 is stored so that 0 can mark a free slot.
    FBuckets[at] = index + 1;
}

bool TPackPlan::Contains(std::string_view AName) const
{
    if (FBuckets.empty())
        return false;
    const std::size_t mask = FBuckets.size() - 1;
    // The search stops at the first free slot. Nothing is ever removed, so probe chains are never
    // broken.
    for (std::size_t at = NameHash(AName) & mask; FBuckets[at] != 0; at = (at + 1) & mask)
        if (EntryName(FBuckets[at] - 1) == AName)
            return true;
    return false;
}

void TPackPlan::Rehash(std::size_t ABuckets)
{
    std::vector<std::uint32_t> buckets(ABuckets, 0);
    const std::size_t mask = ABuckets - 1;
    for (std::uint32_t i = 0; i < FEntries.size(); ++i) {
        std::size_t at = NameHash(EntryName(i)) & mask;
        while (buckets[at] != 0)
            at = (at + 1) & mask;
        buckets[at] = i + 1;
    }
    FBuckets.swap(buckets);
}

std::string_view TPackPlan::EntryName(std::size_t AIndex) const
{
    const TEntry& entry = FEntries[AIndex];
    // A view into FNames, valid only until the next Add appends to it.
    return std::string_view(FNames).substr(entry.NameOffset, entry.NameLength);
}

TPackItem TPackPlan::Item(std::size_t AIndex) const
{
    // at() throws for a bad index, unlike EntryName, Kind and Size, which index without a check.
    const TEntry& entry = FEntries.at(AIndex);
    TPackItem item;
    item.EntryName = EntryName(AIndex);
    // "/r/" plus "a/" gives "/r/a" once the folder's '/' is removed.
    item.FullPath = FRootText + item.EntryName;
    if (entry.Kind == TPackKind::Folder)
        item.FullPath.pop_back();
    item.Kind = entry.Kind;
    item.Permissions = entry.Permissions;
    item.MTime = entry.MTime;
    item.Size = entry.Size;
    if (entry.Kind == TPackKind::Link) {
        // Add appends link targets in rising index order, so a binary search finds one. A link
        // without a match keeps an empty target.
        const auto found = std::lower_bound(FLinkTargets.begin(), FLinkTargets.end(), AIndex,
                                            [](const auto& AEntry, std::size_t AAt) { return AEntry.first < AAt; });
        if (found != FLinkTargets.end() && found->first == AIndex)
            item.LinkTarget = found->second;
    }
    return item;
}

TZipSource NewFileEntrySource(TPackContext& context, const TPackItem& item)
{
    // After a successful create, the libzip source owns the state and frees it on ZIP_SOURCE_FREE.
    auto* state = new TFileEntrySource{&context, item, nullptr, 0, 0, false, false, {}};
    zip_error_init(&state->Error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_function_create(&TFileEntrySource::Callback, state, &error);
    // libzip never took the state, so it is freed here before the error is raised.
    if (!source) {
        zip_error_fini(&state->Error);
        delete state;
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        throw EAcException("ZIP: " + text);
    }
    zip_error_fini(&error);
    return TZipSource(source);
}

} // namespace OrvoStore
