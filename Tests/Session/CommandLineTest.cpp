/*
 * Checks how TCommandLine recognises switches and how the setup type is derived. A switch matches
 * only a whole parameter with a leading dash, ignoring ASCII case, at any position.
 * ComputeTypeSetup maps flag combinations to numeric codes, and GetTypeSetupName and
 * IsTypeSetupWebCD map codes back to names and kinds.
 */
#include "Session/CommandLine.h"
#include "Session/SetupType.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

TEST(CommandLine, SwitchesMatchWholeParametersIgnoringAsciiCase)
{
    struct Case { std::vector<std::string> params; bool update; };
    const Case cases[] = {
        {{"-UPDATE"}, true},
        {{"-update"}, true},
        {{"x", "-UpDaTe"}, true},
        {{"-UPDATES"}, false},   // no prefix matching
        {{"/UPDATE"}, false},    // no slash form
        {{"-UPDAT"}, false},
        {{}, false},
    };
    // The message shows the first parameter, or nothing for an empty list.
    for (const auto& c : cases)
        EXPECT_EQ(TCommandLine(c.params).IsUpdate(), c.update) << (c.params.empty() ? "" : c.params[0]);

    // A folder path, the silent switch and a braced identifier together make a temporary copy; the
    // silent switch is found in the middle position.
    TCommandLine temp({"/some/folder/", "-SILENTMODE", "{1ecc418f-f354-4a02-9808-70d08d7af70f}"});
    EXPECT_TRUE(temp.IsTempCopy());
    EXPECT_TRUE(temp.IsSilentMode());
    EXPECT_FALSE(temp.IsUninstall());
    EXPECT_TRUE(TCommandLine({"-unistall"}).IsUninstall());
    EXPECT_FALSE(TCommandLine({"-UNINSTALL"}).IsUninstall()); // the switch is spelled with one L
}

TEST(SetupType, FirstMatchingRuleWins)
{
    // The code is compared as an int, since the expectations are the numeric codes.
    auto type = [](TSetupTypeInputs in) { return static_cast<int>(ComputeTypeSetup(in)); };
    EXPECT_EQ(type({}), 0);
    // Each pair sets two flags that could each choose a code, so the expected value shows which
    // rule is checked first.
    EXPECT_EQ(type({.IsSetupOffLine = true, .Uninstall = true}), 10);
    EXPECT_EQ(type({.Uninstall = true, .CreateMaster = true}), 20);
    EXPECT_EQ(type({.CreateMaster = true, .CreateBoot = true}), 30);
    EXPECT_EQ(type({.CreateSetupOffline = true}), 40);
    // Web data raises the offline and boot codes by one: 40 becomes 41 and 50 becomes 51.
    EXPECT_EQ(type({.CreateSetupOffline = true, .IsWebCDAvailable = true}), 41);
    EXPECT_EQ(type({.CreateBoot = true}), 50);
    EXPECT_EQ(type({.CreateBoot = true, .IsWebCDAvailable = true}), 51);
    // Web data alone keeps code 0; it gives 1 only with a first installation or an update by web
    // data.
    EXPECT_EQ(type({.IsWebCDAvailable = true}), 0);
    EXPECT_EQ(type({.IsWebCDAvailable = true, .IsAppFirstInstall = true}), 1);
    EXPECT_EQ(type({.IsWebCDAvailable = true, .IsUpdateByWebCD = true}), 1);
}

TEST(SetupType, NamesOfTheCodes)
{
    EXPECT_EQ(GetTypeSetupName(0), "tpsetupWeb");
    EXPECT_EQ(GetTypeSetupName(41), "tpsetupCreaOffLineWebCD");
    EXPECT_EQ(GetTypeSetupName(51), "tpsetupCreateBootWebCD");
    // A number with no code gives an empty name.
    EXPECT_EQ(GetTypeSetupName(2), "");
    EXPECT_TRUE(IsTypeSetupWebCD(41));
    EXPECT_FALSE(IsTypeSetupWebCD(40));
}
