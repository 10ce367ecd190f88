/*
 * Turns revision differences into cache file names, keeps the files a run of log changes added or
 * changed, maps absolute names back to file list keys, and keeps the lists and transfer sizes of
 * TSyncFileLists. TSyncFileLists builds FileList and FileUpdate through the sources given to its
 * constructor at their first use and keeps them until Empty or ForgetFileList. The two sizes are
 * kept once computed, and 0 counts as "not computed". RestoreSizes puts back saved values, and
 * Empty clears everything.
 */
#include "Syncronize/SyncFileLists.h"

#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

namespace OrvoStore {
std::vector<std::string> FileUpdateFromDiff(const std::vector<std::string>& ADiffPaths, const std::string& ASetupDir)
{
    const std::string folder = WithoutTrailingSlashes(ASetupDir) + "/";
    std::vector<std::string> files;
    files.reserve(ADiffPaths.size());
    for (const std::string& diffPath : ADiffPaths) {
        // Only one leading "/" is stripped, so "/bin/x" becomes "bin/x" and "//bin/x" becomes
        // "/bin/x". The second is then checked as an absolute path.
        const std::string relative = !diffPath.empty() && diffPath.front() == '/' ? diffPath.substr(1) : diffPath;
        if (!IsSafeFileListKey(relative))
            throw ESyncEngineException("Elenco dei file non valido: la voce \"" + diffPath +
                                           "\" indica un percorso esterno alla cartella dell'applicazione!",
                                       ErrUnsafeFileListEntry);
        files.push_back(folder + relative);
    }
    return files;
}

void TChangedFiles::Forget(const std::string& APath)
{
    // The set is ordered, so the loop starts at APath and erases the following entries while they
    // equal APath or begin with APath + "/". Forget("lib") erases "lib" and "lib/a.so" and stops
    // at "library".
    const std::string below = APath + "/";
    for (auto it = FListed.lower_bound(APath); it != FListed.end() && (*it == APath || it->rfind(below, 0) == 0);)
        it = FListed.erase(it);
}

void TChangedFiles::Add(const std::string& APath, char AAction, int ANodeKind)
{
    // FOrder is left as it is; Files skips the paths that are no longer in FListed.
    if (AAction == 'D' || AAction == 'R')
        Forget(APath);
    constexpr int folder = 2;
    // A path already in FListed keeps its first place. A path added again after a deletion gets a
    // second FOrder slot: "A x", "D x", "A x" gives FOrder [x, x], and Files reports x once, at
    // the first slot.
    if (AAction != 'D' && ANodeKind != folder && FListed.insert(APath).second)
        FOrder.push_back(APath);
}

std::vector<std::string> TChangedFiles::Files() const
{
    std::vector<std::string> files;
    std::set<std::string> taken;
    // taken drops the repeated FOrder slots that a re-added path leaves.
    for (const std::string& path : FOrder)
        if (FListed.count(path) && taken.insert(path).second)
            files.push_back(path);
    return files;
}

bool FileListKeyOf(const std::string& AFileName, const std::string& ASetupDir, std::string& AKey)
{
    const std::string folder = WithoutTrailingSlashes(ASetupDir);
    // The working copy folder itself, with or without one trailing "/", maps to the empty key.
    if (AFileName == folder || AFileName == folder + "/") {
        AKey.clear();
        return true;
    }
    // With ASetupDir "/c/app/", the name "/c/app/bin/x" gives "bin/x".
    if (AFileName.compare(0, folder.size() + 1, folder + "/") == 0) {
        AKey = AFileName.substr(folder.size() + 1);
        return true;
    }
    // The same folder reached by another spelling of its parents: look for its own name as a
    // whole component (exact case), the first time it occurs.
    const std::string name = folder.substr(folder.rfind('/') + 1);
    // An empty last component could match any "//", so the search gives up here.
    if (name.empty())
        return false;
    const std::string inside = "/" + name + "/";
    // Only the first occurrence counts. With the folder "/c/app", the name "/mnt/c/app/bin/x"
    // gives "bin/x", and "/x/app/app/f" gives "app/f".
    const std::size_t at = AFileName.find(inside);
    if (at != std::string::npos) {
        AKey = AFileName.substr(at + inside.size());
        return true;
    }
    const std::string last = "/" + name;
    // A name that ends with the folder's own component is the folder itself, so its key is empty.
    if (AFileName.size() >= last.size() && AFileName.compare(AFileName.size() - last.size(), last.size(), last) == 0) {
        AKey.clear();
        return true;
    }
    return false;
}

TSyncFileLists::TSyncFileLists(TFileListSource AFileListSource, TFileUpdateSource AFileUpdateSource)
    : FFileListSource(std::move(AFileListSource)), FFileUpdateSource(std::move(AFileUpdateSource))
{
}

TFileList& TSyncFileLists::FileList()
{
    if (!FFileList) {
        FFileList = std::make_unique<TFileList>();
        // Without a source the list stays empty, and it is still kept.
        if (FFileListSource)
            FFileListSource(*FFileList);
    }
    return *FFileList;
}

const std::vector<std::string>& TSyncFileLists::FileUpdate()
{
    if (!FFileUpdate) {
        FFileUpdate = std::make_unique<std::vector<std::string>>();
        if (FFileUpdateSource)
            FFileUpdateSource(*FFileUpdate);
    }
    return *FFileUpdate;
}

std::int64_t TSyncFileLists::FileSizeByName(const std::string& AFileName, const std::string& ASetupDir)
{
    std::string key;
    if (!FileListKeyOf(AFileName, ASetupDir, key))
        return 0;
    std::int64_t size = 0;
    // A listed entry whose size FindSize cannot give also counts as 0.
    return FileList().FindSize(key, size) ? size : 0;
}

std::int64_t TSyncFileLists::FilesCheckoutSize(const TSyncSizeSource& ASource)
{
    if (ASource.CreateMaster || !ASource.WebCDAvailable) {
        // An empty repository totals 0, so it is summed again at each call.
        if (FCheckoutSize == 0)
            FCheckoutSize = FileList().TotalBytes();
        return FCheckoutSize;
    }
    // A web package without a size callback reports 0.
    return ASource.WebCDDataFileSize ? ASource.WebCDDataFileSize() : 0;
}

std::int64_t TSyncFileLists::FilesUpdateSize(const TSyncSizeSource& ASource, TSyncOp AOperation,
                                             const std::string& ASetupDir)
{
    if (ASource.CreateMaster || !ASource.WebCDAvailable || !ASource.UpdateByWebCD) {
        // Only an update transfers files by this route. A checkout or any other operation reports
        // 0 here.
        if (AOperation != TSyncOp::sncopUpdate)
            return 0;
        if (FUpdateSize == 0) {
            std::int64_t total = 0;
            // Names that FileSizeByName cannot place add 0, so files outside the working copy do
            // not raise the total.
            for (const std::string& fileName : FileUpdate())
                total += FileSizeByName(fileName, ASetupDir);
            FUpdateSize = total;
        }
        return FUpdateSize;
    }
    return ASource.WebCDDataFileSize ? ASource.WebCDDataFileSize() : 0;
}

void TSyncFileLists::RestoreSizes(std::int64_t ACheckoutSize, std::int64_t AUpdateSize)
{
    // Restoring 0 for either size makes its next request compute it again.
    FCheckoutSize = ACheckoutSize;
    FUpdateSize = AUpdateSize;
}

void TSyncFileLists::Empty()
{
    FFileList.reset();
    FFileUpdate.reset();
    FCheckoutSize = 0;
    FUpdateSize = 0;
}

} // namespace OrvoStore
