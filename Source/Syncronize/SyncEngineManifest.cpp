// The check of Subversion content against the maker's signed release manifest: after a checkout
// every file of the working copy, after an update only the files the revisions since the
// installed one added or changed, before anything of it is installed or any hook runs; and the
// maker's consent, in the same manifest, before a release replaces a newer one.
#include "Syncronize/SyncEngine.h"

#include "Base/TextUtils.h"
#include "Session/SetupLog.h"
#include "Syncronize/ReleaseTrust.h"
#include "Syncronize/SyncFileLists.h"
#include "Transfer/SvnEngine.h"

#include <string>
#include <vector>

namespace OrvoStore {
namespace {

// The library's node kind of a folder.
constexpr int SvnNodeDir = 2;

} // namespace

void TSyncEngine::VerifyReleaseManifest()
{
    if (FIsInstallBoot || !SetupVerifiesReleases())
        return;
    const TReleaseManifest manifest = FetchVerifiedManifest(FAppInfo, FConfigProxy);
    std::vector<std::string> files;
    bool everyFile = true;
    if (FSyncOp == TSyncOp::sncopUpdate) {
        // What the repository's log says the revisions since the installed one brought; a
        // folder added as a copy hides its content there, so then every file is checked.
        TAppInfo installed;
        if (installed.LoadFromFile(FAppInfo.AppInstallInfoName(false)) && installed.DatiApp.SvnRev > 0 &&
            installed.DatiApp.SvnRev <= FAppInfo.DatiApp.SvnRev) {
            TChangedFiles changed;
            bool folderAdded = false;
            auto engine = NewSvnEngine();
            if (engine->ChangedPaths(installed.DatiApp.SvnRev, FAppInfo.DatiApp.SvnRev,
                                     [&](const std::string& APath, char AAction, int ANodeKind) {
                                         folderAdded = folderAdded || (ANodeKind == SvnNodeDir &&
                                                                       (AAction == 'A' || AAction == 'R'));
                                         changed.Add(APath, AAction, ANodeKind);
                                     }) &&
                !folderAdded) {
                files = changed.Files();
                everyFile = false;
            }
        }
    }
    if (everyFile) {
        for (const TFileListEntry& entry : FileList())
            if (!entry.Info.IsDir)
                files.push_back(WithoutTrailingSlashes(entry.Key));
        CheckManifestComplete(manifest, files, SetupDir());
    }
    for (const std::string& rel : files)
        CheckManifestFile(manifest, rel, SetupDir() + rel);
    WriteLog(stlgSvnDownLoad, "Manifesto del rilascio verificato: " + std::to_string(files.size()) + " file" +
                                  (everyFile ? "" : " cambiati"));
}

bool TSyncEngine::AllowSignedDowngrade(std::int64_t AInstalledRelease)
{
    try {
        CheckSignedDowngrade(FAppInfo, AInstalledRelease, FConfigProxy);
        return !Cancelled();
    } catch (const std::exception& e) {
        ReportError(e);
        return false;
    }
}

} // namespace OrvoStore
