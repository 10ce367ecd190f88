#pragma once
// Shared by the sync-engine tests: a snapshot of a folder to compare with `svn export`, an owner
// that follows the engine's cancel protocol, and the fixture that gives the engines the start-up
// values of one application's setup (its master, the setup program, a forced connection).
#include "Fixtures/TestEnvironment.h"
#include "Session/StartupContext.h"
#include "Syncronize/SyncEngine.h"
#include "Base/Exceptions.h"
#include "Utils/SystemQueries.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace OrvoTest {

// path -> kind, executable bit and content (a link's target text); the Subversion folder left
// out, and the installation information when skipInstallInfo.
inline std::map<std::string, std::string> Snapshot(const std::string& root, bool skipInstallInfo = true)
{
    namespace fs = std::filesystem;
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = it->path().lexically_relative(root).generic_string();
        if ((skipInstallInfo && rel.rfind(".InstallInfo", 0) == 0) || rel.rfind(".svn", 0) == 0) {
            if (it->is_directory() && !it->is_symlink())
                it.disable_recursion_pending();
            continue;
        }
        struct stat st {};
        lstat(it->path().c_str(), &st);
        if (S_ISLNK(st.st_mode))
            out[rel] = "link:" + fs::read_symlink(it->path()).string();
        else if (S_ISDIR(st.st_mode))
            out[rel + "/"] = "dir";
        else
            out[rel] = std::string((st.st_mode & 0111) ? "exe:" : "file:") + ReadFile(it->path().string());
    }
    return out;
}

// An owner that follows the cancel protocol: a failure or a stop it asks for sticks until reset.
struct TOwner {
    bool Stopped = false;
    OrvoStore::TOpCancel Reason = OrvoStore::TOpCancel::opcNone;
    std::vector<std::pair<std::string, int>> Errors;
    std::vector<OrvoStore::TOpCancel> Reasons;
    int Progress = 0;
    int StopAfterProgress = -1;
    OrvoStore::TOpCancel StopWith = OrvoStore::TOpCancel::opcPause;

    void Attach(OrvoStore::TSyncEngine& engine)
    {
        engine.OnCancel = [this](bool& cancel, OrvoStore::TOpCancel& op, const std::exception* e) {
            if (e) {
                const auto* ac = dynamic_cast<const OrvoStore::EAcException*>(e);
                Errors.push_back({e->what(), ac ? ac->ErrorCode() : 0});
            }
            if (cancel) {
                Stopped = true;
                Reason = op;
                Reasons.push_back(op);
                return;
            }
            if (!Stopped && StopAfterProgress >= 0 && Progress >= StopAfterProgress) {
                Stopped = true;
                Reason = StopWith;
            }
            if (Stopped) {
                cancel = true;
                op = Reason;
            }
        };
        engine.OnProgress = [this](const OrvoStore::TProgressInfo&) { ++Progress; };
    }
};

// The setup of one application ("Calc", installed under <root>/opt/Orvo/Calc/) as the engines
// see it: UseMaster names its descriptor; the connection counts as present.
class SyncEngineFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        OrvoStore::SetForceConnection(true);
        OrvoStore::Startup().ExecutableFile = ORVOSTORE_SETUP_EXE;
    }
    void TearDown() override { OrvoStore::SetForceConnection(false); }
    static void UseMaster(const OrvoStore::TDatiApp& master)
    {
        OrvoStore::Startup().MasterApp = master;
        OrvoStore::Startup().MasterAppAtStart = master;
    }
    static std::string InstallDir() { return TestRoot() + "/opt/Orvo/Calc/"; }
};

} // namespace OrvoTest
