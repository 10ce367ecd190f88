// Classification of the Subversion library's error chains, the notification texts and the
// editing of the client's configuration files. No network.
#include "Fixtures/TestEnvironment.h"
#include "Transfer/SvnConfigFile.h"
#include "Transfer/SvnEngine.h"
#include "Transfer/SvnError.h"
#include "Transfer/SvnPool.h"

#include <gtest/gtest.h>
#include <svn_error.h>

#include <set>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

// Builds a chain outermost first and converts it the way the engine does.
ESvnError Convert(const std::vector<int>& chain)
{
    EnsureSvnLibraryInitialised();
    svn_error_t* err = nullptr;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        err = svn_error_create(*it, err, ("link " + std::to_string(*it)).c_str());
    try {
        ThrowIfSvnError(err);
    } catch (const ESvnError& e) {
        return e;
    }
    throw std::logic_error("no error raised");
}

struct TChainCase {
    std::vector<int> Chain;
    int Code;
    bool Connection;
};

TEST(SvnErrorTest, TheCodeThatExplainsAChainDecidesWhetherItIsAConnectionFailure)
{
    const std::vector<TChainCase> cases = {
        {{170013, 111}, 111, true},            // refused, wrapped by "cannot create session"
        {{170013, 175002, 111}, 111, true},    // innermost reason wins
        {{170013, 670002}, 670002, true},      // host not found (EAI_NONAME)
        {{170013, 670003}, 670003, true},      // resolver: try again
        {{170013, 670005}, 670005, true},      // resolver: no data
        {{170013, 104}, 104, true},            // connection reset
        {{170013, 101}, 101, true},            // network unreachable
        {{170013, 113}, 113, true},            // host unreachable
        {{170013, 730061}, 730061, true},      // the Windows numbers stay in the set
        {{731001}, 731001, true},
        {{120171}, 120171, true},              // serf SSL failure
        {{175012}, 175012, true},              // ra_dav time-out
        {{170013, 110}, 170013, false},        // a socket time-out is an ordinary error
        {{170013, 13}, 170013, false},         // EACCES is no connection failure on Linux
        {{170001, 215004}, 170001, false},     // authentication: what failed
        {{155004}, 155004, false},
    };
    for (const auto& c : cases) {
        const ESvnError e = Convert(c.Chain);
        EXPECT_EQ(e.Chain(), c.Chain);
        EXPECT_EQ(e.ErrorCode(), c.Code) << c.Chain.front();
        EXPECT_EQ(IsConnectionError(e.ErrorCode()), c.Connection) << c.Chain.front();
        EXPECT_FALSE(e.IsCancelled());
    }
    const ESvnError e = Convert({170013, 111});
    EXPECT_STREQ(e.what(), "link 170013: link 111");
}

TEST(SvnErrorTest, ACancellationIsRecognisedAnywhereInTheChain)
{
    EXPECT_TRUE(Convert({200015}).IsCancelled());
    EXPECT_TRUE(Convert({155000, 200015}).IsCancelled());
    EXPECT_NO_THROW(ThrowIfSvnError(nullptr));
}

TEST(SvnErrorTest, NotifyTextsAreStablePerAction)
{
    EXPECT_EQ(TSvnEngine::NotifyText("/wc/dir/", 9), "/wc/dir - [update_add]");
    EXPECT_EQ(TSvnEngine::NotifyText("/wc/a.txt", 41), "/wc/a.txt - [update_started]");
    EXPECT_EQ(TSvnEngine::NotifyText("/wc/a.txt", 11), "/wc/a.txt - [update_completed]");
    EXPECT_EQ(TSvnEngine::ActionName(8), "update_delete");
    EXPECT_EQ(TSvnEngine::ActionName(999), "action_999");
    // Every action has its own name.
    std::set<std::string> names;
    for (int a = 0; a < 86; ++a)
        names.insert(TSvnEngine::ActionName(a));
    EXPECT_EQ(names.size(), 86u);
}

TEST(SvnErrorTest, ConfigValuesAreReplacedOrAddedAndTheRestIsKept)
{
    const std::string file = TestTmp() + "/servers";
    WriteFile(file, "### comment\n[groups]\n# a = b\n\n[global]\n# http-timeout = 60\nhttp-compression = yes\n\n[other]\nhttp-timeout = 5\n");
    WriteSvnConfigValue(file, "global", "http-timeout", "30");
    EXPECT_EQ(ReadFile(file), "### comment\n[groups]\n# a = b\n\n[global]\n# http-timeout = 60\nhttp-compression = yes\nhttp-timeout = 30\n\n[other]\nhttp-timeout = 5\n");
    WriteSvnConfigValue(file, "global", "http-timeout", "45");
    EXPECT_NE(ReadFile(file).find("http-compression = yes\nhttp-timeout = 45\n"), std::string::npos);
    WriteSvnConfigValue(file, "new", "k", "v");
    EXPECT_NE(ReadFile(file).find("\n[new]\nk = v\n"), std::string::npos);

    const std::string missing = TestTmp() + "/none/servers";
    EXPECT_THROW(WriteSvnConfigValue(missing, "global", "k", "v"), EOSError);
}

} // namespace
