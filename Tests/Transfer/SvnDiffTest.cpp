// TSvnDiff on a file:// repository: property-only changes, repeated runs and failures.
#include "Transfer/SvnDiff.h"
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

TEST(SvnDiffTest, APropertyOnlyChangeIsRecordedButInNoListAndRunsDoNotAccumulate)
{
    TSvnRepository repo(TestTmp() + "/repos/calc");
    repo.Commit({"mkdir", "lib", "put", repo.Content("1\n"), "lib/a.dll", "put", repo.Content("2\n"), "b.txt"});
    // r2 sets only a property on lib/a.dll and changes the content of b.txt.
    repo.Commit({"propset", "svn:mime-type", "application/octet-stream", "lib/a.dll",
                 "put", repo.Content("2b\n"), "b.txt"});
    auto engine = MakeEngine(repo.FileUrl(), TestTmp() + "/unused/");
    TSvnDiff diff(*engine, 1, 2);
    ASSERT_TRUE(diff.Execute());
    // Two records: the property-only change and the content change.
    ASSERT_EQ(diff.Records().size(), 2u);
    bool sawPropertyOnly = false;
    for (const auto& r : diff.Records()) {
        if (r.path == "lib/a.dll") {
            sawPropertyOnly = true;
            // The property-only change has summarize kind skNormal with prop_changed set, so it
            // lands in neither list.
            EXPECT_EQ(r.summarize_kind, skNormal);
            EXPECT_TRUE(r.prop_changed);
            EXPECT_EQ(r.node_kind, nkFile);
        }
    }
    EXPECT_TRUE(sawPropertyOnly);
    EXPECT_EQ(diff.Files().Added, std::vector<std::string>{"b.txt"});
    // Count covers only entries that landed in the lists, so the property-only change adds
    // nothing.
    EXPECT_EQ(diff.Count(), 1);

    // A second Execute gives the same sizes, so each run replaces the records instead of appending
    // to them.
    ASSERT_TRUE(diff.Execute());
    EXPECT_EQ(diff.Records().size(), 2u);
    EXPECT_EQ(diff.Count(), 1);

    // Backwards the modified file is modified again; nothing is deleted.
    TSvnDiff back(*engine, 2, 1);
    ASSERT_TRUE(back.Execute());
    EXPECT_EQ(back.Files().Added, std::vector<std::string>{"b.txt"});
    EXPECT_TRUE(back.Files().Deleted.empty());
}

TEST(SvnDiffTest, AFailedComparisonIsReportedThroughTheEngineAndReturnsFalse)
{
    TSvnRepository repo(TestTmp() + "/repos/calc");
    repo.Commit({"put", repo.Content("1\n"), "a.txt"});
    auto engine = MakeEngine(repo.FileUrl(), TestTmp() + "/unused/");
    TEngineRecorder rec;
    rec.Attach(*engine);
    TSvnDiff diff(*engine, 1, 7); // no revision 7
    EXPECT_FALSE(diff.Execute());
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcError);
    // A failed run leaves Count at 0.
    EXPECT_EQ(diff.Count(), 0);
}

} // namespace
