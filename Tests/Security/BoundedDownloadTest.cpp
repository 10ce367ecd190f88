// What the network sends is bounded: a download never writes more than the server announced nor
// more than the caller expects, a server that trickles is given up like a silent one, and each
// of these failures, like a redirect loop or a redirect to another scheme, says its own cause.
#include "Transfer/AcHTTPClient.h"
#include "Syncronize/DataFileEntries.h"
#include "Base/Exceptions.h"

#include "Fixtures/HttpServers.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

struct TBoundCase {
    const char* Name;
    std::string Path;           // below the fault server, naming the file "data.bin"
    std::int64_t MaxLength;     // the caller's limit, 0 for none
    int Code;                   // the error code
    const char* Text;           // part of the message
    bool KeepsNothing;          // no partial file larger than the announced length stays either
};

} // namespace

TEST(BoundedDownload, EveryOverrunIsRefusedWithItsOwnCause)
{
    TScopedEnv stall("ORVOSTORE_TRANSFER_STALL_SECONDS", "2");
    const std::string root = TestTmp() + "/www";
    fs::create_directories(root);
    WriteFile(root + "/data.bin", std::string(200 * 1024, 'x'));
    TFaultHttpServer server(root);
    server.Start();

    const TBoundCase cases[] = {
        {"body-longer-than-announced", "/length/100/data.bin", 0, HTTPErrorCode::PartialTooLarge,
         "più dei 100 byte annunciati", true},
        {"announced-more-than-expected", "/data.bin", 1000, HTTPErrorCode::ContentLength,
         "oltre i 1000 byte attesi", true},
        {"trickle", "/slow/200/20/data.bin", 0, HTTPErrorCode::Other, "meno di 1024 byte al secondo", false},
        {"redirect-loop", "/loop/data.bin", 0, HTTPErrorCode::Other, "troppi redirect", true},
        {"redirect-to-file", "/to-file/data.bin", 0, HTTPErrorCode::Other, "sono ammessi solo http e https", true},
    };
    for (const TBoundCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string target = TestTmp() + "/" + c.Name + ".bin";
        TAcHTTPClient client;
        client.SetMaxContentLength(c.MaxLength);
        const auto started = std::chrono::steady_clock::now();
        try {
            client.Download(server.BaseUrl() + c.Path, target);
            ADD_FAILURE() << "the download was taken";
        } catch (const EAcHTTPException& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.Text), std::string::npos) << e.what();
        }
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
        EXPECT_FALSE(fs::exists(target));
        std::error_code ec;
        const auto kept = fs::file_size(target + ".parts", ec);
        if (c.KeepsNothing) {
            EXPECT_TRUE(ec || kept <= 100) << kept;
        }
    }
}

// A data file of a few hundred kilobytes whose entry unpacks to 200 MB of zeros is refused
// before anything is written: what may come out is bounded by the size the descriptor announces.
TEST(BoundedUnpacking, AnArchiveThatUnpacksBeyondTheAnnouncedSizeIsRefusedFirst)
{
    const std::string zip = TestTmp() + "/bomb.data";
    const auto made = RunTool({"python3", "-c",
                               "import sys, zipfile\n"
                               "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                               "    with z.open('~30200/zeros.bin', 'w') as f:\n"
                               "        for _ in range(200): f.write(bytes(1 << 20))\n",
                               zip});
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    const auto bytes = static_cast<std::int64_t>(fs::file_size(zip));
    ASSERT_LT(bytes, 1024 * 1024);
    try {
        CheckDataFileEntries(zip, {"~30200"}, DataFileUnpackLimit(1, bytes));
        ADD_FAILURE() << "the archive was taken";
    } catch (const ESyncEngineException& e) {
        EXPECT_NE(std::string(e.what()).find("oltre i"), std::string::npos) << e.what();
    }
    // Without an announced size the bound follows the data file's own size.
    EXPECT_THROW(CheckDataFileEntries(zip, {"~30200"}, DataFileUnpackLimit(0, bytes)), ESyncEngineException);
    // An announced size that holds it lets it through.
    EXPECT_NO_THROW(CheckDataFileEntries(zip, {"~30200"}, DataFileUnpackLimit(100, bytes)));
}
