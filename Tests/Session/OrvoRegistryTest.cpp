/*
 * Checks the registry helpers: identifiers are read from the ServiziWeb key, taken from VantelKey
 * when missing there, or made fresh. Values are read and written under the maker's key per
 * application, and a delete is refused when its subkey would reach more than one application.
 */
#include "Session/OrvoRegistry.h"

#include <gtest/gtest.h>

using namespace OrvoStore;
using Platform::TRegRoot;

TEST(Identifiers, KeptMadeOrTakenFromTheFamilyKey)
{
    // Nothing stored: a new identifier, written to ServiziWeb only.
    const std::string made = ReadOrCreateIdentifier(TRegRoot::HKLM, "IdLocalMachine", false);
    // 38 characters is the braced form seen below, 36 characters between braces, and a second call
    // returns the same stored value.
    EXPECT_EQ(made.size(), 38u);
    EXPECT_EQ(ReadOrCreateIdentifier(TRegRoot::HKLM, "IdLocalMachine", false), made);
    // With false as the last argument nothing is written to VantelKey, so that key does not even
    // exist.
    EXPECT_FALSE(Platform::RegKeyExists(TRegRoot::HKLM, VantelKey));

    // The family key supplies a missing ServiziWeb value.
    Platform::RegWriteString(TRegRoot::HKCU, VantelKey, "IdCurrentUser", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    EXPECT_EQ(ReadOrCreateIdentifier(TRegRoot::HKCU, "IdCurrentUser", false), "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
    std::string stored;
    Platform::RegReadString(TRegRoot::HKCU, ServiziWebKey, "IdCurrentUser", 512, stored);
    EXPECT_EQ(stored, "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

    // A blank stored value counts as missing; the family gets the new one too.
    Platform::RegDeleteKey(TRegRoot::HKCU, "SOFTWARE\\Orvo");
    Platform::RegWriteString(TRegRoot::HKCU, ServiziWebKey, "IdCurrentUser", "   ");
    // Whitespace alone is treated as no value, so a new identifier is made, and true writes it to
    // VantelKey as well as to ServiziWeb.
    const std::string fresh = ReadOrCreateIdentifier(TRegRoot::HKCU, "IdCurrentUser", true);
    EXPECT_EQ(fresh.size(), 38u);
    Platform::RegReadString(TRegRoot::HKCU, VantelKey, "IdCurrentUser", 512, stored);
    EXPECT_EQ(stored, fresh);
}

TEST(OrvoValues, WrittenUnderTheMakersKeyAndNeverWipedWhole)
{
    EXPECT_TRUE(WriteOrvoString("Calc", "AppPath", "/opt/Orvo/Calc/"));
    EXPECT_TRUE(WriteOrvoString("Common\\Runtime", "AppPath", "/opt/Orvo/.Common/Runtime/"));
    EXPECT_EQ(ReadOrvoString("Calc", "AppPath"), "/opt/Orvo/Calc/");
    // A missing key reads as an empty string rather than failing.
    EXPECT_EQ(ReadOrvoString("Missing", "AppPath"), "");
    // An empty subkey and one ending in a separator are both refused, and the Common\\Runtime
    // value survives the attempt.
    EXPECT_FALSE(DeleteOrvoKey(""));
    EXPECT_FALSE(DeleteOrvoKey("Common\\"));
    EXPECT_EQ(ReadOrvoString("Common\\Runtime", "AppPath"), "/opt/Orvo/.Common/Runtime/");
    EXPECT_TRUE(DeleteOrvoKey("Calc"));
    EXPECT_EQ(ReadOrvoString("Calc", "AppPath"), "");
}
