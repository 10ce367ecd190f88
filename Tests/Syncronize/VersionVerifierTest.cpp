#include "Platform/Registry.h"
#include "Syncronize/VersionVerifier.h"

#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoStore::Platform;

TEST(VersionVerifierTest, ReleaseNumberOfProductVersionTexts)
{
    struct TCase {
        const char* Text;
        std::int32_t Number;
    };
    const TCase cases[] = {
        {"12.00 - (3.1234)", 1234},
        {"Calc 12,00 - beta 2 - (3.77)", 77},
        {"(3.0)", 0},
        {"", 0},
        {"no dots", 0},
        {"12.00 - (3.)", 0},
        {"12.00 - (3.12a4)", 0},
        {"12.00 - (3.-5)", -5},
        {"12.00 - (3.99999999999)", 0}, // beyond 32 bits
        {"x.1234", 123},                // the last character is dropped whatever it is
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TVersionVerifier::ReleaseNumber(c.Text), c.Number) << c.Text;
}

TEST(VersionVerifierTest, ReadsWhatTheInstallRecorded)
{
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Common\\Calc", "VersioneRegistry", "12,00"));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Common\\Calc\\12,00", "AppPath", "/opt/Orvo/.Common/Calc"));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Common\\Calc\\12,00", "ProductVers", "Calc 12,00 - (3.1234)"));
    TVersionVerifier verifier;
    EXPECT_EQ(verifier.GetVersion("Common\\Calc"), "12,00");
    EXPECT_EQ(verifier.GetInstallDir("Common\\Calc"), "/opt/Orvo/.Common/Calc");
    EXPECT_EQ(verifier.GetProductVers("common\\CALC"), "Calc 12,00 - (3.1234)");
    EXPECT_TRUE(verifier.IsInstalled("Common\\Calc"));
    EXPECT_TRUE(verifier.IsUpdated("Common\\Calc", "Calc 12,00 - (3.1234)"));  // equal
    EXPECT_TRUE(verifier.IsUpdated("Common\\Calc", "Calc 11,00 - (3.1000)"));  // older wanted
    EXPECT_FALSE(verifier.IsUpdated("Common\\Calc", "Calc 12,00 - (3.1235)")); // newer wanted
    EXPECT_FALSE(verifier.IsUpdated("Common\\Calc", ""));                      // no release number
}

TEST(VersionVerifierTest, AKeyWithoutVersionReadsTheApplicationKeyItself)
{
    // Values in the application key but no "VersioneRegistry": the reads look at the application
    // key, where these names are not, so everything is empty.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Calc", "Language", "IT"));
    TVersionVerifier verifier;
    EXPECT_EQ(verifier.GetVersion("Calc"), "");
    EXPECT_EQ(verifier.GetInstallDir("Calc"), "");
    EXPECT_EQ(verifier.GetProductVers("Calc"), "");
    EXPECT_FALSE(verifier.IsInstalled("Calc"));
    EXPECT_FALSE(verifier.IsUpdated("Calc", "Calc 12,00 - (3.1)"));
    // Nothing was written by reading.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Calc"), std::vector<std::string>{"Language"});
    // An application that was never installed, with no store at all.
    EXPECT_FALSE(verifier.IsInstalled("Never"));

    // A version key holding a release number but no install folder: updated but not installed.
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Half", "VersioneRegistry", "1,00"));
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Orvo\\Half\\1,00", "ProductVers", "Half 1,00 - (1.5)"));
    EXPECT_FALSE(verifier.IsInstalled("Half"));
    EXPECT_TRUE(verifier.IsUpdated("Half", "Half 1,00 - (1.5)"));
}
