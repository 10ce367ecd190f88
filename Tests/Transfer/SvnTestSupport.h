#pragma once
// Shared pieces of the Subversion engine tests: a standard repository history, an engine
// factory and a recorder of every event an engine raises.
#include "Fixtures/SvnServer.h"
#include "Fixtures/TestEnvironment.h"
#include "Transfer/SvnEngine.h"
#include "Transfer/SvnError.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace OrvoTest {


// r1: trunk with files and a docs folder; r2: a.txt changed, docs/readme.txt deleted, new/ added;
// r3: docs deleted, big.bin added; r4: trunk moved to app.
inline void BuildStandardHistory(TSvnRepository& repo)
{
    repo.Commit({"mkdir", "trunk", "mkdir", "trunk/docs", "mkdir", "trunk/docs/img",
                 "put", repo.Content("alpha\n"), "trunk/a.txt",
                 "put", repo.Content("read me\n"), "trunk/docs/readme.txt",
                 "put", repo.Content(RandomBytes(3000, 1)), "trunk/docs/img/logo.png",
                 "put", repo.Content(RandomBytes(200000, 2)), "trunk/bin.dat"});
    repo.Commit({"put", repo.Content("alpha 2\n"), "trunk/a.txt",
                 "rm", "trunk/docs/readme.txt",
                 "mkdir", "trunk/new", "put", repo.Content("n\n"), "trunk/new/n.txt"});
    repo.Commit({"rm", "trunk/docs", "put", repo.Content(RandomBytes(500000, 3)), "trunk/big.bin"});
    repo.Commit({"mv", "trunk", "app"});
}

struct TEngineRecorder {
    std::vector<OrvoStore::TProgressInfo> Progress;
    struct TReport {
        OrvoStore::TOpCancel Op;
        std::string Message;
        int Code;
    };
    std::vector<TReport> Errors; // OnCancel calls that carried an exception
    std::int64_t MaxBytes = 0;
    int CancelAfterProgress = -1; // asks to cancel once this many records have arrived

    void Attach(OrvoStore::TSvnEngine& engine)
    {
        engine.OnProgress = [this](const OrvoStore::TProgressInfo& info) { Progress.push_back(info); };
        engine.OnBytes = [this](std::int64_t bytes) { MaxBytes = std::max(MaxBytes, bytes); };
        engine.OnCancel = [this](bool& cancel, OrvoStore::TOpCancel& op, const std::exception* e) {
            if (e) {
                const auto* ac = dynamic_cast<const OrvoStore::EAcException*>(e);
                Errors.push_back({op, e->what(), ac ? ac->ErrorCode() : 0});
                return;
            }
            if (CancelAfterProgress >= 0 && static_cast<int>(Progress.size()) >= CancelAfterProgress)
                cancel = true;
        };
    }
    int CountAction(int action) const
    {
        int n = 0;
        for (const auto& p : Progress)
            n += p.Action == action;
        return n;
    }
};

inline std::unique_ptr<OrvoStore::TSvnEngine> MakeEngine(const std::string& url, const std::string& wc,
                                                         const std::string& user = {},
                                                         const std::string& password = {},
                                                         const OrvoStore::TConfigProxy& proxy = {},
                                                         const std::string& caFile = {})
{
    return std::make_unique<OrvoStore::TSvnEngine>(TestTmp() + "/Resource/svn/", user, password, url, wc,
                                                   proxy, caFile);
}

// The tree the svn command exports for url at revision.
inline std::vector<std::pair<std::string, std::string>> ExportedTree(const std::string& url, int revision)
{
    static int n = 0;
    const std::string dest = TestTmp() + "/export-" + std::to_string(++n);
    SvnCommand({"export", "-q", "-r", std::to_string(revision), url + "@" + std::to_string(revision), dest});
    return TreeOf(dest);
}

} // namespace OrvoTest
