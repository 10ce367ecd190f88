/*
 * Checks ReadIniValue on a file with a UTF-8 byte order mark, CRLF line ends, ';' and '#'
 * comments, padded section and key text, and a non-ASCII section name. Section and key match
 * regardless of case, including the accented letter, and surrounding spaces are trimmed. Only the
 * matching section counts, so the Host under [Other] is never returned. A key or section that is
 * not in the file gives false with an empty value, and a file that does not exist also gives
 * false.
 */
#include "Utils/IniFile.h"

#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

TEST(IniFile, ReadsOneValueIgnoringCaseOfSectionAndKey)
{
    const std::string file = OrvoTest::TestTmp() + "/Config.ini";
    OrvoTest::WriteFile(file, "\xEF\xBB\xBF; proxy settings\r\n"
                              "[Other]\r\nHost=wrong\r\n"
                              "[ Proxy ]\r\n# comment\r\n  Host = proxy.local \r\nPort=8080\r\n"
                              "[Citt\xC3\xA0]\r\nNome=Orvieto\r\n");
    struct Case {
        const char* section;
        const char* key;
        bool found;
        const char* value;
    } cases[] = {
        {"Proxy", "Host", true, "proxy.local"},
        {"PROXY", "port", true, "8080"},
        {"CITT\xC3\x80", "NOME", true, "Orvieto"}, // beyond ASCII
        {"Proxy", "User", false, ""},
        {"Missing", "Host", false, ""},
    };
    for (const Case& c : cases) {
        std::string value;
        EXPECT_EQ(ReadIniValue(file, c.section, c.key, value), c.found) << c.section << "/" << c.key;
        EXPECT_EQ(value, c.value) << c.section << "/" << c.key;
    }
    std::string value;
    EXPECT_FALSE(ReadIniValue(OrvoTest::TestTmp() + "/none.ini", "Proxy", "Host", value));
}
