/*
 * Checks the registry layer's key creation and batch writes on the store the test environment sets
 * up. Creating a key also creates its parents and leaves an existing key's values alone. A batch
 * of typed values is written in the given order and may change a value's type. A batch is refused
 * as a whole when any entry carries an unknown type.
 */
#include "Platform/Registry.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace OrvoStore::Platform;

TEST(RegistryBatchTest, CreateKeyMakesTheKeyAndItsParentsWithoutValues)
{
    // The leading and trailing backslashes are trimmed, so the key is stored as SOFTWARE\Test\A\B,
    // and a freshly created key holds no values.
    EXPECT_TRUE(RegCreateKey(TRegRoot::HKLM, "\\SOFTWARE\\Test\\A\\B\\"));
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE\\Test\\A\\B"));
    EXPECT_TRUE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE\\Test\\A"));
    EXPECT_TRUE(RegValueNames(TRegRoot::HKLM, "SOFTWARE\\Test\\A\\B").empty());
    ASSERT_TRUE(RegWriteString(TRegRoot::HKLM, "SOFTWARE\\Test\\A\\B", "kept", "v"));
    // Key paths match without regard to case, so this spelling reaches the key created above and
    // its value survives.
    EXPECT_TRUE(RegCreateKey(TRegRoot::HKLM, "software\\test\\a\\b")); // existing: kept as it is
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, "SOFTWARE\\Test\\A\\B"), std::vector<std::string>{"kept"});
}

TEST(RegistryBatchTest, WriteValuesKeepsOrderAndTypesAndRefusesUnknownTypes)
{
    const std::string key = "SOFTWARE\\Test\\Batch";
    // Each entry gives a name, a type, text data and numeric data; only the field that fits the
    // type is filled here.
    ASSERT_TRUE(RegWriteValues(TRegRoot::HKLM, key,
                               {{"S", TRegType::String, "text", 0},
                                {"E", TRegType::ExpandString, "$HOME/x", 0},
                                {"D", TRegType::DWord, {}, 4294967295u}}));
    // Names come back in the order they were written, not sorted.
    EXPECT_EQ(RegValueNames(TRegRoot::HKLM, key), (std::vector<std::string>{"S", "E", "D"}));
    std::string text;
    EXPECT_TRUE(RegReadString(TRegRoot::HKLM, key, "E", 0, text));
    EXPECT_EQ(text, "$HOME/x");
    std::uint32_t number = 0;
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "D", number));
    EXPECT_EQ(number, 4294967295u);

    // Rewriting a value changes its type and data in place.
    ASSERT_TRUE(RegWriteValues(TRegRoot::HKLM, key, {{"S", TRegType::DWord, {}, 7}}));
    EXPECT_TRUE(RegReadInteger(TRegRoot::HKLM, key, "S", number));
    EXPECT_EQ(number, 7u);

    // A batch with a bad type writes nothing at all.
    EXPECT_FALSE(RegWriteValues(TRegRoot::HKLM, "SOFTWARE\\Test\\Bad",
                                {{"ok", TRegType::String, "x", 0}, {"bad", static_cast<TRegType>(3), "y", 0}}));
    // The refused batch did not even create its key, so no part of it reached the store.
    EXPECT_FALSE(RegKeyExists(TRegRoot::HKLM, "SOFTWARE\\Test\\Bad"));
}
