// Credentials written into addresses never reach the setup log, the service's reports or the
// notifications.
#include "Apps/SetupNotify.h"
#include "Fixtures/TestEnvironment.h"
#include "Session/SetupLog.h"
#include "Session/StartupContext.h"
#include "Session/WorkingFolders.h"
#include "Utils/SecretMask.h"
#include "Startup/StartupFolders.h"

#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoTest;

TEST(SecretMask, UserInformationOfAddressesIsMasked)
{
    struct TCase { std::string Text, Expected; };
    const TCase cases[] = {
        {"http://user:password@host/repo", "http://***@host/repo"},
        {"svn at 'https://u:p%40ss@svn.example:8443/calc' failed", "svn at 'https://***@svn.example:8443/calc' failed"},
        {"a http://x:y@h1/ and svn+ssh://z@h2", "a http://***@h1/ and svn+ssh://***@h2"},
        {"http://u:p:q@@host?x=1", "http://***@host?x=1"},
        {"http://host/path@v1 mail me@example.org", "http://host/path@v1 mail me@example.org"},
        {"no address ://user@x", "no address ://user@x"},
        {"http://host:8080/", "http://host:8080/"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskUrlCredentials(c.Text), c.Expected) << c.Text;
}

TEST(SecretMask, LogLinesAndNotificationsCarryNoPassword)
{
    Startup() = TStartupContext();
    Startup().ExecutableFile = "/opt/setups/calc-setup";
    Startup().MasterApp.ProgramName = "Calc";
    Startup().MasterApp.IDLicenza = "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B";
    const std::string url = "http://orvo:s3cr3t-pw@127.0.0.1:1/svn/calc";
    WriteLog(stlgInError, "checkout " + url, "E170013: Unable to connect to a repository at URL '" + url + "'", 1);
    WriteLogError("Calc", "relocate to " + url + " failed", 2);
    const std::string log = ReadFile(StartupLogFile());
    EXPECT_EQ(log.find("s3cr3t-pw"), std::string::npos) << log;
    EXPECT_NE(log.find("http://***@127.0.0.1:1/svn/calc"), std::string::npos) << log;

    const auto arguments = SetupNotifyArguments(Startup().MasterApp, TSetupNotifyEvent::snCancel, "at " + url);
    for (const auto& text : arguments)
        EXPECT_EQ(text.find("s3cr3t-pw"), std::string::npos) << text;
    Startup() = TStartupContext();
}
