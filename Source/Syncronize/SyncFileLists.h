#pragma once
// The file lists and byte sizes a sync engine works with for one application:
// - FileList: every entry of the repository at the wanted revision (or of an offline package's
//   "Files.info"), made on first use by the source the engine supplies and kept until Empty;
// - FileUpdate: the absolute names, in the cache working copy, of the files an update adds or
//   changes, made on first use likewise;
// - the checkout and update sizes that announce a transfer, computed once and restorable from
//   the engine's saved state (0 means "not computed yet", so an empty repository is summed again
//   at every call).
// Owned by one engine and used on that engine's worker thread only.
#include "Syncronize/FileList.h"
#include "Utils/Enums.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace OrvoStore {

// What decides where the transfer sizes come from.
struct TSyncSizeSource {
    bool CreateMaster = false;   // "-CREATEMASTER" is on the command line
    bool WebCDAvailable = false; // the application comes as a data file of the web package
    bool UpdateByWebCD = false;  // updates come from the web package too
    // Size of the application's data file in the package description, 0 when not listed there.
    std::function<std::int64_t()> WebCDDataFileSize;
};

// The files an update brings, from the repository paths of a revision difference (added or
// changed files, "/"-separated, possibly with one leading "/"): each with ASetupDir (the cache
// working copy, ending with "/") in front. A path that is absolute after the leading "/" is
// removed, or has a ".." component, raises ESyncEngineException (ErrUnsafeFileListEntry).
std::vector<std::string> FileUpdateFromDiff(const std::vector<std::string>& ADiffPaths, const std::string& ASetupDir);

// The files that a run of revisions added or changed, from the changes of the repository's log
// in the order they came (oldest revision first): a path added, modified or replaced is listed
// once, where it first appeared; a later deletion (of it or a folder above it) takes it out
// again, and a replacement takes out what was below the old path. Folders are left out.
class TChangedFiles {
public:
    // One changed path: "/"-separated below the application's URL; AAction 'A', 'M', 'R' or
    // 'D'; ANodeKind the library's node kind (2 a folder).
    void Add(const std::string& APath, char AAction, int ANodeKind);
    std::vector<std::string> Files() const;

private:
    void Forget(const std::string& APath);

    std::vector<std::string> FOrder;
    std::set<std::string> FListed;
};

// The key in a file list of an absolute name inside the cache working copy ASetupDir: the part
// after the working copy folder ("" for the folder itself). Names that are not below
// ASetupDir are found by the folder's own name as a whole path component; false when that
// fails too.
bool FileListKeyOf(const std::string& AFileName, const std::string& ASetupDir, std::string& AKey);

class TSyncFileLists {
public:
    using TFileListSource = std::function<void(TFileList& AList)>;
    using TFileUpdateSource = std::function<void(std::vector<std::string>& AList)>;

    TSyncFileLists(TFileListSource AFileListSource, TFileUpdateSource AFileUpdateSource);

    // The lists, made by their sources on first use. A source that raises leaves the list as far
    // as it got; it is still kept (the failure was reported through the engine's cancel event).
    TFileList& FileList();
    const std::vector<std::string>& FileUpdate();
    // Number of entries of FileList: the progress maximum for repair, copying and removal.
    int FileListCount() { return FileList().Count(); }

    // The size FileList records for a file named by its absolute path in the cache working copy
    // ASetupDir; 0 when it is not listed (for example a file of the administrative folder).
    std::int64_t FileSizeByName(const std::string& AFileName, const std::string& ASetupDir);

    std::int64_t FilesCheckoutSize(const TSyncSizeSource& ASource);
    std::int64_t FilesUpdateSize(const TSyncSizeSource& ASource, TSyncOp AOperation, const std::string& ASetupDir);

    // The stored sizes, for the engine's saved state.
    std::int64_t CheckoutSize() const { return FCheckoutSize; }
    std::int64_t UpdateSize() const { return FUpdateSize; }
    void RestoreSizes(std::int64_t ACheckoutSize, std::int64_t AUpdateSize);

    // Frees both lists and resets both sizes to 0.
    void Empty();
    // Frees FileList only: its source makes it anew at the next use (the working copy moved to
    // another revision).
    void ForgetFileList() { FFileList.reset(); }

private:
    TFileListSource FFileListSource;
    TFileUpdateSource FFileUpdateSource;
    std::unique_ptr<TFileList> FFileList;
    std::unique_ptr<std::vector<std::string>> FFileUpdate;
    std::int64_t FCheckoutSize = 0;
    std::int64_t FUpdateSize = 0;
};

} // namespace OrvoStore
