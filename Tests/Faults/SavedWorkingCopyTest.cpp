// The saved working copy of an installation ("Update.info") is what an update starts from
// instead of downloading the whole application. A pause of the update, while the archive is
// unpacked into the cache or while the transfer runs, leaves it as good as it was: it stays, and
// the paused update resumes and finishes.
#include "Syncronize/SyncEngineSupport.h"

#include "Fixtures/SvnServer.h"
#include "Fixtures/TestApps.h"
#include "Session/WorkingFolders.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

struct TPauseRow {
    const char* Name;
    // The progress record at which the owner pauses the update.
    bool (*PauseAt)(const TProgressInfo& AInfo);
    // The working copy the install kept is gone (the user cleared the temporary area): the
    // update starts from the archive.
    bool KeptCopyDeleted = false;
};
// A row prints as its name (the name ctest lists the case by).
void PrintTo(const TPauseRow& ARow, std::ostream* AOut) { *AOut << ARow.Name; }

const TPauseRow PauseRows[] = {
    // The unpacking reports one record without an action per entry.
    {"WhileTheArchiveIsUnpacked", [](const TProgressInfo& AInfo) { return AInfo.Action < 0; }, true},
    // The transfer reports the files it wrote (update_add 9, update_update 10).
    {"WhileTheTransferRuns", [](const TProgressInfo& AInfo) { return AInfo.Action == 9 || AInfo.Action == 10; }},
};

class SavedWorkingCopy : public SyncEngineFixture, public ::testing::WithParamInterface<TPauseRow> {
protected:
    void SetUp() override
    {
        SyncEngineFixture::SetUp();
        auto& repo = Server.Repository("calc");
        std::vector<std::string> first{"mkdir", "bin"}, second;
        for (int i = 0; i < 12; ++i) {
            const std::string name = "bin/f" + std::to_string(i) + ".bin";
            first.insert(first.end(), {"put", repo.Content(RandomBytes(32 * 1024, 300 + i)), name});
            if (i % 3 == 0)
                second.insert(second.end(), {"put", repo.Content(RandomBytes(32 * 1024, 400 + i)), name});
        }
        repo.Commit(first);
        repo.Commit(second);
        repo.ServeAsWebUser();
        Server.Start();
        UseMaster(App(101, 1).DatiApp);
    }

    TAppInfo App(std::int64_t ARelease, int ARevision) const
    {
        return TestAppInfo("Calc", Server.Url("calc"), ARelease, ARevision, true, true);
    }

    TSvnHttpServer Server{TestDir() + "/svn"};
};

} // namespace

TEST_P(SavedWorkingCopy, APausedUpdateKeepsItAndResumes)
{
    {
        TSyncEngine engine(App(101, 1), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        engine.Install();
        ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    }
    const std::string archive = InstallDir() + ".InstallInfo/Update.info";
    ASSERT_TRUE(fs::exists(archive));
    const std::string saved = ReadFile(archive);
    if (GetParam().KeptCopyDeleted)
        fs::remove_all(TestTmp() + "/~OrvoStoreSetup/WorkingCopies");

    UseMaster(App(102, 2).DatiApp);
    std::string state;
    {
        TSyncEngine engine(App(102, 2), {}, TakeJobContext());
        TOwner owner;
        owner.Attach(engine);
        bool pause = false;
        engine.OnProgress = [&pause](const TProgressInfo& AInfo) { pause = pause || GetParam().PauseAt(AInfo); };
        engine.OnCancel = [&](bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE) {
            if (AE)
                owner.Errors.push_back({AE->what(), 0});
            if (!ACancel && pause) {
                ACancel = true;
                AOpCancel = TOpCancel::opcPause;
            }
        };
        engine.Install();
        EXPECT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
        EXPECT_EQ(engine.SyncOp(), TSyncOp::sncopUpdate);
        EXPECT_EQ(engine.OpCancel(), TOpCancel::opcPause);
        EXPECT_LT(engine.SyncState(), TSyncState::syncDownload);
        engine.SaveStateXml(state);
    }
    ASSERT_TRUE(fs::exists(archive)) << "the pause took the saved working copy";
    EXPECT_TRUE(ReadFile(archive) == saved);

    TSyncEngine engine(App(102, 2), {}, TakeJobContext());
    engine.LoadStateXml(state);
    TOwner owner;
    owner.Attach(engine);
    engine.Install();
    ASSERT_TRUE(owner.Errors.empty()) << owner.Errors[0].first;
    EXPECT_EQ(engine.SyncState(), TSyncState::syncInstalled);
    const std::string exported = TestTmp() + "/export";
    SvnCommand({"export", "-q", Server.Repository("calc").FileUrl() + "@2", exported});
    EXPECT_EQ(Snapshot(InstallDir(), true), Snapshot(exported, true));
}

INSTANTIATE_TEST_SUITE_P(Faults, SavedWorkingCopy, ::testing::ValuesIn(PauseRows),
                         [](const ::testing::TestParamInfo<TPauseRow>& info) { return info.param.Name; });
