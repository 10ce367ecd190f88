// The setup package description: reading it, the flags it sets, the data-file functions, the
// fetch at start-up from nginx on 127.0.0.1 and the availability test of the download server.
#include "Descriptor/FilesDispatcherData.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Syncronize/WebCDDispatch.h"
#include "Base/Exceptions.h"

#include "Fixtures/HttpServers.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestApps.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace OrvoStore;
using namespace OrvoTest;
namespace fs = std::filesystem;

namespace {

std::string Description(const std::string& nome, const std::string& option, const std::string& datas,
                        const std::string& files = "")
{
    return "<?xml version=\"1.0\"?>\n<pacchettoSetup><nome>" + nome + "</nome><options>" + option +
           "</options><datas>" + datas + "</datas><files>" + files + "</files></pacchettoSetup>";
}

const std::string kOneData =
    "<data bytesSize=\"1234\" hashSha256=\"AB12\" path=\"OrvoStore/Data/Calc_Std_Win32_IT_101.data\">"
    "Calc_Std_Win32_IT_101.data</data>";

// Every test leaves the process-wide description and flags as it found them: empty.
class WebCDDispatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Startup().MasterApp = TestAppInfo("Calc", "http://127.0.0.1:9/svn/calc", 101, 1, true, false).DatiApp;
        Startup().MasterApp.Nome = "Calc_IT";
        Startup().MasterApp.IsVersioneSviluppo = false;
        Startup().MasterAppAtStart = Startup().MasterApp;
        Startup().IsSetupOffLine = false;
    }
    void TearDown() override
    {
        SetPackageDescription(nullptr, {});
        Startup().IsSetupOffLine = false;
    }
    void Use(const std::string& xml)
    {
        auto description = std::make_unique<TFilesDispatcher>();
        ASSERT_TRUE(description->LoadText(xml));
        const TWebCDFlags flags = TWebCDFlags::FromOptions(description->Options());
        SetPackageDescription(std::move(description), flags);
    }
};

} // namespace

TEST_F(WebCDDispatchTest, ReadsOptionsAndFlagsLeniently)
{
    struct TCase {
        std::string Option, Datas, Files;
        bool Install, Update, InstallFiles, UpdateFiles;
    };
    const TCase cases[] = {
        {"<option installByData=\"TRUE\" updateByData=\"false\"/>", kOneData, "", true, false, false, false},
        {"<option installByData=\"1\" updateByData=\"-1\"/>", kOneData, "<f/>", true, true, false, false},
        // An empty "datas" makes both web-CD flags false whatever the options say; the web files
        // then follow "files".
        {"<option installByData=\"true\" updateByData=\"true\"/>", "", "<f/>", false, false, true, true},
        // Unreadable Booleans and a missing option read as false.
        {"<option installByData=\"yes\" updateByData=\"\"/>", kOneData, "", false, false, false, false},
        {"", kOneData, "<f/>", false, false, true, true},
    };
    for (const TCase& c : cases) {
        TFilesDispatcher d;
        ASSERT_TRUE(d.LoadText(Description("Calc_IT_101", c.Option, c.Datas, c.Files)));
        const TWebCDFlags f = TWebCDFlags::FromOptions(d.Options());
        EXPECT_EQ(f.IsInstallByWebCD, c.Install) << c.Option << c.Datas;
        EXPECT_EQ(f.IsUpdateByWebCD, c.Update) << c.Option << c.Datas;
        EXPECT_EQ(f.IsInstallByWebFiles, c.InstallFiles) << c.Option << c.Datas;
        EXPECT_EQ(f.IsUpdateByWebFiles, c.UpdateFiles) << c.Option << c.Datas;
        EXPECT_FALSE(f.IsInstallByWebCD && f.IsInstallByWebFiles);
        EXPECT_FALSE(f.IsUpdateByWebCD && f.IsUpdateByWebFiles);
    }

    TFilesDispatcher d;
    ASSERT_TRUE(d.LoadText(Description("calc_it_101", "", "<data bytesSize=\"x12\" hashSha256=\"a&#10;b\">n</data>")));
    EXPECT_TRUE(d.IsEqualNome("CALC_IT_101"));
    ASSERT_EQ(d.DataFiles().Count(), 1);
    EXPECT_EQ(d.DataFiles().GetFiles(0).BytesSize, 0);
    EXPECT_EQ(d.DataFiles().GetFiles(0).HashSha256, "a\r\nb");
    EXPECT_EQ(d.DataFiles().GetFiles(0).Path, "");
    // Not a description: no such element, not XML, no file.
    EXPECT_FALSE(d.LoadText("<other><nome>x</nome></other>"));
    EXPECT_TRUE(d.Nome().empty());
    EXPECT_FALSE(d.LoadText("not xml <"));
    EXPECT_FALSE(d.Load(TestTmp() + "/missing.info"));
}

TEST_F(WebCDDispatchTest, DataFileSizeHashAndAddressComeFromTheListedFile)
{
    TScopedEnv base("ORVOSTORE_DOWNLOAD_BASE", std::string("https://dl.example:8443/"));
    Use(Description("Calc_IT_101", "<option installByData=\"true\"/>",
                    kOneData + "<data bytesSize=\"7\" hashSha256=\"cd\" path=\"/abs/Other.data\">Other.data</data>"
                               "<data bytesSize=\"-5\" path=\"/x.data\">Negative.data</data>"));
    EXPECT_TRUE(IsWebCDAvailable(false));
    TAppInfo calc = TestAppInfo("Calc", "u", 101, 1, true, false);
    ASSERT_EQ(calc.NameDataFile(), "Calc_Std_Win32_IT_101.data");
    EXPECT_EQ(DataFileSize("calc_std_win32_it_101.DATA"), 1234);
    EXPECT_EQ(DataFileHash(calc.NameDataFile()), "AB12");
    // A path without a leading "/" gets one; one with it is used as it is.
    EXPECT_EQ(DataFileAddress(calc), "https://dl.example:8443/OrvoStore/Data/Calc_Std_Win32_IT_101.data");
    TAppInfo other = calc;
    other.DatiApp.ProgramName = "Other";
    EXPECT_EQ(DataFileSize("Other.data"), 7);
    // Not listed: nothing.
    EXPECT_EQ(DataFileSize(other.NameDataFile()), 0);
    EXPECT_EQ(DataFileHash(other.NameDataFile()), "");
    EXPECT_EQ(DataFileAddress(other), "");
    // A negative size reads as 0.
    EXPECT_EQ(DataFileSize("Negative.data"), 0);
    // An offline setup has no web data, flags or not.
    EXPECT_FALSE(IsWebCDAvailable(true));
}

TEST_F(WebCDDispatchTest, AddressOfAnotherHostIsRefused)
{
    TScopedEnv base("ORVOSTORE_DOWNLOAD_BASE", std::string("https://dl.example"));
    TAppInfo app = TestAppInfo("X", "u", 1, 1, true, false);
    const std::string name = app.NameDataFile();
    for (const char* path : {"//evil.example/x.data", "http://evil.example/x.data", "/a b.data", "/a\\b.data"}) {
        Use(Description("Calc_IT_101", "<option installByData=\"true\"/>",
                        "<data bytesSize=\"1\" path=\"" + std::string(path) + "\">" + name + "</data>"));
        EXPECT_EQ(DataFileAddress(app), "") << path;
    }
}

TEST_F(WebCDDispatchTest, ProxyPortThatIsNotANumberFailsTheClient)
{
    TConfigProxy proxy;
    proxy.ExistProxy = true;
    proxy.Host = "127.0.0.1";
    proxy.Port = "80a";
    EXPECT_THROW(NewHTTPClient(proxy), EConvertError);
    proxy.Port = " 3128 ";
    auto client = NewHTTPClient(proxy);
    EXPECT_EQ(client->HTTPClient().ProxyParams.Port, 3128);
    EXPECT_EQ(client->HTTPClient().ProxyParams.Scheme, "http");
}

namespace {

// nginx serving the download server's folder, with the download base pointing at it.
class WebCDFetchTest : public WebCDDispatchTest {
protected:
    void SetUp() override
    {
        WebCDDispatchTest::SetUp();
        fs::create_directories(Root);
        Nginx.Start();
        Base = std::make_unique<TScopedEnv>("ORVOSTORE_DOWNLOAD_BASE", Nginx.BaseUrl());
    }
    void Publish(const std::string& xml)
    {
        WriteFile(Root + "/OrvoStore/Info/Calc/12/Std_Win32_IT/101.info", xml);
    }
    std::string Log() const
    {
        const std::string file = GetLogDir() + "Calc.aclog";
        return fs::exists(file) ? ReadFile(file) : "";
    }
    std::string Root = TestDir() + "/www";
    TNginxServer Nginx{Root};
    std::unique_ptr<TScopedEnv> Base;
};

} // namespace

TEST_F(WebCDFetchTest, TheExpectedDescriptionSetsTheFlagsLogs450AndIsDeleted)
{
    ASSERT_EQ(PackageDescriptionAddress(Startup().MasterAppAtStart),
              Nginx.BaseUrl() + "/OrvoStore/Info/Calc/12/Std_Win32_IT/101.info");
    Publish(Description("CALC_it_101", "<option installByData=\"true\" updateByData=\"true\"/>", kOneData));
    const std::string local = GetPackageDescriptionFile();
    FetchPackageDescription(Startup().MasterAppAtStart, {});
    EXPECT_TRUE(WebCDFlags().IsInstallByWebCD);
    EXPECT_TRUE(WebCDFlags().IsUpdateByWebCD);
    EXPECT_TRUE(IsWebCDAvailable(false));
    EXPECT_FALSE(fs::exists(local));
    EXPECT_NE(Log().find("; stlgExistsWebCD; "), std::string::npos) << Log();
    EXPECT_NE(Log().find("-InstallByWebCD-UpdateByWebCD"), std::string::npos) << Log();
    EXPECT_EQ(Nginx.Requests(1).size(), 2u); // HEAD and GET, one attempt
}

TEST_F(WebCDFetchTest, ADescriptionOfAnotherReleaseIsKeptAndSetsNoFlag)
{
    Publish(Description("Calc_IT_100", "<option installByData=\"true\"/>", kOneData));
    const std::string local = GetPackageDescriptionFile();
    FetchPackageDescription(Startup().MasterAppAtStart, {});
    EXPECT_FALSE(WebCDFlags().IsInstallByWebCD);
    EXPECT_FALSE(IsWebCDAvailable(false));
    EXPECT_TRUE(fs::exists(local));
    EXPECT_EQ(Log().find("stlgExistsWebCD"), std::string::npos) << Log();
}

// A server that answers that the release has no description has said all there is to say: one
// request, one log line, and the start goes on without waiting for two more.
TEST_F(WebCDFetchTest, AnUnpublishedDescriptionIsAskedForOnceAndLogged)
{
    FetchPackageDescription(Startup().MasterAppAtStart, {});
    EXPECT_FALSE(IsWebCDAvailable(false));
    EXPECT_EQ(Nginx.Requests(1).size(), 1u); // one HEAD answered 404
    EXPECT_EQ(Log().find("[_DowloadInfo: 2]"), std::string::npos) << Log();
    EXPECT_NE(Log().find("[_DowloadInfo: 1] [-2012] [-2003]"), std::string::npos) << Log();
}

// A server that cannot be reached may be back in a moment: three attempts, each logged.
TEST_F(WebCDFetchTest, AnUnreachableServerIsTriedThreeTimesAndLogged)
{
    Nginx.Stop();
    FetchPackageDescription(Startup().MasterAppAtStart, {});
    EXPECT_FALSE(IsWebCDAvailable(false));
    std::size_t attempts = 0;
    for (std::size_t at = Log().find("[_DowloadInfo: "); at != std::string::npos; at = Log().find("[_DowloadInfo: ", at + 1))
        ++attempts;
    EXPECT_EQ(attempts, 3u) << Log();
}

TEST_F(WebCDFetchTest, DownloadServerTestAsksForTheTestFile)
{
    std::string info;
    int code = 0;
    EXPECT_FALSE(DownloadServerTest({}, info, code));
    EXPECT_EQ(code, -10);
    EXPECT_EQ(info, "(404) Not Found");
    WriteFile(Root + "/OrvoStore/test.txt", "ok\n");
    EXPECT_TRUE(DownloadServerTest({}, info, code));
    EXPECT_EQ(code, -10);
    EXPECT_EQ(info, "");
    Nginx.Stop();
    EXPECT_FALSE(DownloadServerTest({}, info, code));
    EXPECT_FALSE(info.empty());
}
