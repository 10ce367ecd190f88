// The changed paths of a run of revisions from the repository's log, below an application
// folder that is not the repository's root.
#include "Transfer/SvnEngine.h"
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>
#include <tuple>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

using TChange = std::tuple<std::string, char, int>;

// Collects each (path, action, kind) callback in the order ChangedPaths makes the calls; AOk gets
// its return value.
std::vector<TChange> Changes(TSvnEngine& AEngine, int AFrom, int ATo, bool& AOk)
{
    std::vector<TChange> changes;
    AOk = AEngine.ChangedPaths(AFrom, ATo, [&](const std::string& APath, char AAction, int AKind) {
        changes.emplace_back(APath, AAction, AKind);
    });
    return changes;
}

TEST(SvnChangedPathsTest, ChangesBelowTheUrlComeOldestFirstWithoutTheFolderAbove)
{
    TSvnRepository repo(TestTmp() + "/repos/suite");
    // r1 builds apps/calc next to apps/other, r2 changes a.txt and o.txt and moves lib to lib2,
    // and r3 removes a.txt and adds new.txt.
    repo.Commit({"mkdir", "apps", "mkdir", "apps/calc", "mkdir", "apps/calc/lib", "mkdir", "apps/other",
                 "put", repo.Content("1\n"), "apps/calc/a.txt", "put", repo.Content("2\n"), "apps/calc/lib/x.dll",
                 "put", repo.Content("3\n"), "apps/other/o.txt"});
    repo.Commit({"put", repo.Content("1b\n"), "apps/calc/a.txt", "put", repo.Content("3b\n"), "apps/other/o.txt",
                 "mv", "apps/calc/lib", "apps/calc/lib2"});
    repo.Commit({"rm", "apps/calc/a.txt", "put", repo.Content("n\n"), "apps/calc/new.txt"});
    // The engine's URL is apps/calc, so paths come relative to it and nothing from apps/other
    // shows up.
    auto engine = MakeEngine(repo.FileUrl() + "/apps/calc", TestTmp() + "/unused/");
    bool ok = false;
    // r1's own additions are absent, so the run starts after AFrom; the move shows as lib deleted,
    // then lib2 added.
    EXPECT_EQ(Changes(*engine, 1, 3, ok),
              (std::vector<TChange>{{"a.txt", 'M', nkFile}, {"lib", 'D', nkDir}, {"lib2", 'A', nkDir},
                                    {"a.txt", 'D', nkFile}, {"new.txt", 'A', nkFile}}));
    EXPECT_TRUE(ok);
    // Equal bounds give no changes but still succeed.
    EXPECT_TRUE(Changes(*engine, 3, 3, ok).empty());
    EXPECT_TRUE(ok);
}

TEST(SvnChangedPathsTest, AMissingRevisionIsReportedThroughTheEngine)
{
    TSvnRepository repo(TestTmp() + "/repos/calc");
    repo.Commit({"put", repo.Content("1\n"), "a.txt"});
    auto engine = MakeEngine(repo.FileUrl(), TestTmp() + "/unused/");
    TEngineRecorder rec;
    rec.Attach(*engine);
    bool ok = true;
    // Revision 7 does not exist: no changes, ok is false, and exactly one opcError goes through
    // the engine.
    EXPECT_TRUE(Changes(*engine, 1, 7, ok).empty());
    EXPECT_FALSE(ok);
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcError);
}

} // namespace
