// Interrupted checkouts: cancelled by the owner, or the process dying mid-way; cleanup and a
// repeated checkout bring the working copy to the wanted revision.
#include "Transfer/SvnTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

constexpr int Folders = 8;
constexpr int FilesPerFolder = 8;

class SvnEngineInterruptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Server = std::make_unique<TSvnHttpServer>(TestTmp() + "/apache");
        Repo = &Server->Repository("calc");
        std::vector<std::string> actions;
        for (int d = 0; d < Folders; ++d) {
            const std::string dir = "dir" + std::to_string(d);
            actions.insert(actions.end(), {"mkdir", dir});
            for (int f = 0; f < FilesPerFolder; ++f)
                actions.insert(actions.end(), {"put", Repo->Content(RandomBytes(20000, d * 100 + f)),
                                               dir + "/file" + std::to_string(f) + ".bin"});
        }
        Repo->Commit(actions);
        Server->Start();
        Url = Server->Url("calc");
        Wc = TestTmp() + "/Cache/calc/";
    }
    std::unique_ptr<TSvnEngine> Engine()
    {
        return MakeEngine(Url, Wc, Server->Options().User, Server->Options().Password);
    }
    // True when `svn status` shows a locked folder (an "L" in the third column).
    static bool ShowsLock(const std::string& status)
    {
        std::istringstream lines(status);
        for (std::string line; std::getline(lines, line);)
            if (line.size() > 2 && line[2] == 'L')
                return true;
        return false;
    }
    static int FileCount(const std::string& root)
    {
        int n = 0;
        for (const auto& [path, content] : TreeOf(root))
            n += path.back() != '/';
        return n;
    }

    std::unique_ptr<TSvnHttpServer> Server;
    TSvnRepository* Repo = nullptr;
    std::string Url, Wc;
};

TEST_F(SvnEngineInterruptTest, CancelFromOnCancelStopsTheCheckoutSilentlyAndARepeatedCheckoutContinuesIt)
{
    auto engine = Engine();
    TEngineRecorder rec;
    rec.CancelAfterProgress = 20;
    rec.Attach(*engine);
    EXPECT_FALSE(engine->Checkout(1));
    EXPECT_TRUE(rec.Errors.empty()) << rec.Errors[0].Message; // the owner asked: nothing to report
    const int firstRun = rec.CountAction(9);
    EXPECT_GE(firstRun, 19);
    EXPECT_LT(FileCount(Wc), Folders * FilesPerFolder);
    EXPECT_TRUE(engine->IsWCVersioned());
    // As the sync engine does: every operation gets its own client context. The cancelled
    // checkout left the working copy locked with work queued; the repeated checkout finishes it.
    engine.reset();

    auto again = Engine();
    TEngineRecorder rec2;
    rec2.Attach(*again);
    ASSERT_TRUE(again->Checkout(1)) << rec2.Errors[0].Message;
    EXPECT_EQ(TreeOf(Wc), ExportedTree(Repo->FileUrl(), 1));
    // What the first run finished is not fetched again.
    EXPECT_LT(rec2.CountAction(9), Folders * FilesPerFolder + Folders);
    EXPECT_LT(rec2.MaxBytes, Folders * FilesPerFolder * 20000); // less than the whole content
    EXPECT_TRUE(rec2.Errors.empty());
}

TEST_F(SvnEngineInterruptTest, CleanupAfterACheckoutWhoseProcessDiedThenTheCheckoutFinishes)
{
    // A child process checks out and dies without any clean-up half-way, leaving the working
    // copy locked, as a power cut or a killed setup would.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto engine = Engine();
        int seen = 0;
        engine->OnProgress = [&](const TProgressInfo&) {
            if (++seen == 25)
                _exit(0);
        };
        engine->Checkout(1);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child was not interrupted";

    auto engine = Engine();
    TEngineRecorder rec;
    rec.Attach(*engine);
    ASSERT_TRUE(engine->IsWCVersioned());
    // The svn command sees the working copy locked ("L" in the third column).
    const std::string lockedStatus = SvnCommand({"status", Wc});
    EXPECT_TRUE(ShowsLock(lockedStatus)) << lockedStatus;

    ASSERT_TRUE(engine->Cleanup()) << rec.Errors[0].Message;
    EXPECT_FALSE(ShowsLock(SvnCommand({"status", Wc})));
    ASSERT_TRUE(engine->Checkout(1)) << rec.Errors[0].Message;
    EXPECT_EQ(TreeOf(Wc), ExportedTree(Repo->FileUrl(), 1));
    EXPECT_EQ(SvnCommand({"status", Wc}), "");
    EXPECT_EQ(engine->WCMaxRevision(), 1);
    EXPECT_TRUE(engine->Upgrade());
}

TEST_F(SvnEngineInterruptTest, AnExceptionOfAnEventHandlerEndsTheOperationAsAnError)
{
    auto engine = Engine();
    TEngineRecorder rec;
    rec.Attach(*engine);
    int seen = 0;
    engine->OnProgress = [&](const TProgressInfo&) {
        if (++seen == 5)
            throw EAcException("handler failed", 42);
    };
    EXPECT_FALSE(engine->Checkout(1));
    ASSERT_EQ(rec.Errors.size(), 1u);
    EXPECT_EQ(rec.Errors[0].Message, "handler failed");
    EXPECT_EQ(rec.Errors[0].Op, TOpCancel::opcError);
    // The library released its locks: the next checkout just continues.
    engine->OnProgress = nullptr;
    ASSERT_TRUE(engine->Checkout(1));
    EXPECT_EQ(TreeOf(Wc), ExportedTree(Repo->FileUrl(), 1));
}

} // namespace
