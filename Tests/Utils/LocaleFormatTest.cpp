/*
 * Checks the locale helper. UserLocaleFormat holds decimal and date separators taken from the
 * POSIX locale variables, and ReloadUserLocaleFormat reads them again. FormatFloat, ParseFloat,
 * FormatFixed and FormatDate use either that held format or a separator or format passed in. The
 * fixture clears the locale variables before and after each test and reloads afterwards, so no
 * setting reaches later tests that read the held format.
 */
#include "Utils/LocaleFormat.h"

#include "Base/Exceptions.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace OrvoStore;

namespace {

// Clears every locale variable for the test and restores the cached format afterwards.
class LocaleFormatEnv : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"})
            ::unsetenv(name);
    }
    void TearDown() override
    {
        for (const char* name : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG", "LOCPATH"})
            ::unsetenv(name);
        // Reloading after clearing makes the held format reflect no locale variables for whatever
        // test runs next.
        ReloadUserLocaleFormat();
    }
    // Compiles real locales into a private LOCPATH folder (the system may have none installed).
    void CompileLocales()
    {
        // localedef builds each locale as a folder named like "it_IT.UTF-8" under this path, and
        // pointing LOCPATH there lets the C library load locales that the system may lack.
        const std::string folder = OrvoTest::TestTmp() + "/locales";
        std::filesystem::create_directories(folder);
        for (const char* name : {"it_IT", "de_DE", "en_US"}) {
            const OrvoTest::TToolResult made =
                OrvoTest::RunTool({"localedef", "-i", name, "-f", "UTF-8", folder + "/" + name + ".UTF-8"});
            // Any failure stops with the tool's output, because every later case depends on these
            // locales existing.
            ASSERT_EQ(made.ExitCode, 0) << name << ": " << made.Output;
        }
        ::setenv("LOCPATH", folder.c_str(), 1);
    }
};

} // namespace

TEST_F(LocaleFormatEnv, NamedLocalesGiveTheirSeparatorsWithPosixPrecedence)
{
    CompileLocales();
    struct Case {
        const char* all;
        const char* numeric;
        const char* time;
        const char* lang;
        const char* decimal;
        const char* date;
    };
    // The decimal separator comes from the numeric category and the date separator from the time
    // category. LC_ALL overrides both, and either one overrides LANG. With LC_NUMERIC set to
    // German and LANG to English, for example, the result is "," and "/". An unknown locale, or no
    // variables at all, gives "." and "/".
    const Case cases[] = {
        {"it_IT.UTF-8", nullptr, nullptr, nullptr, ",", "/"},
        {"de_DE.UTF-8", nullptr, nullptr, nullptr, ",", "."},
        {nullptr, nullptr, nullptr, "en_US.UTF-8", ".", "/"},
        {nullptr, "de_DE.UTF-8", nullptr, "en_US.UTF-8", ",", "/"},
        {nullptr, nullptr, "de_DE.UTF-8", "en_US.UTF-8", ".", "."},
        {"en_US.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", "de_DE.UTF-8", ".", "/"},
        {"xx_YY.UTF-8", nullptr, nullptr, nullptr, ".", "/"},
        {nullptr, nullptr, nullptr, nullptr, ".", "/"},
    };
    for (const Case& c : cases) {
        const std::pair<const char*, const char*> vars[] = {
            {"LC_ALL", c.all}, {"LC_NUMERIC", c.numeric}, {"LC_TIME", c.time}, {"LANG", c.lang}};
        // Every variable is set or unset on each pass, so a value from the previous case cannot
        // leak into this one.
        for (const auto& [name, value] : vars) {
            if (value)
                ::setenv(name, value, 1);
            else
                ::unsetenv(name);
        }
        // The format is held until it is reloaded, so changing the environment alone would not
        // change it.
        ReloadUserLocaleFormat();
        const TLocaleFormat format = UserLocaleFormat();
        const std::string label = std::string(c.all ? c.all : "-") + " " + (c.numeric ? c.numeric : "-") + " " +
                                  (c.time ? c.time : "-") + " " + (c.lang ? c.lang : "-");
        EXPECT_EQ(format.DecimalSeparator, c.decimal) << label;
        EXPECT_EQ(format.DateSeparator, c.date) << label;
    }
    ::setenv("LC_ALL", "it_IT.UTF-8", 1);
    ReloadUserLocaleFormat();
    // Calls without an explicit separator use the held Italian ",", which is why "3.25" is
    // rejected.
    EXPECT_EQ(FormatFloat(1234.5, 2), "1234,50");
    EXPECT_EQ(ParseFloat("3,25"), 3.25);
    EXPECT_THROW(ParseFloat("3.25"), EConvertError);
    EXPECT_EQ(FormatDate(EncodeDate(2026, 12, 1)), "01/12/2026");
}

TEST(LocaleFormat, DateSeparatorOfPatterns)
{
    // The separator is the literal text between the first two conversions, and the E modifier
    // belongs to its conversion. A pattern whose only separators are spaces, or an empty pattern,
    // gives "/". A multi-byte UTF-8 literal comes back whole.
    for (const auto& [pattern, separator] : std::vector<std::pair<std::string, std::string>>{
             {"%d/%m/%Y", "/"}, {"%d.%m.%Y", "."}, {"%Y-%m-%d", "-"}, {"%m/%d/%y", "/"}, {"%Ey.%m.%d", "."},
             {"%d %B %Y", "/"}, {"", "/"}, {"%Y\xE5\xB9\xB4%m", "\xE5\xB9\xB4"}})
        EXPECT_EQ(DateSeparatorFromPattern(pattern), separator) << pattern;
}

TEST(LocaleFormat, FixedFormatRoundsHalfAwayFromZero)
{
    struct Case {
        double value;
        int decimals;
        const char* text;
    };
    // Halves round away from zero in both signs: 2.5 gives 3 and -2.5 gives -3. 1.15 is stored in
    // binary as slightly less than 1.15, yet it must give 1.2. A value that rounds to zero loses
    // its sign, so -0.04 gives "0.0". Carries ripple through, so 99.95 becomes "100.0", and 1e20
    // prints every digit with no exponent.
    const Case cases[] = {
        {0, 1, "0.0"},         {1.25, 1, "1.3"},     {1.15, 1, "1.2"},       {-1.25, 1, "-1.3"},
        {0.125, 2, "0.13"},    {2.5, 0, "3"},        {-2.5, 0, "-3"},        {9.999, 2, "10.00"},
        {99.95, 1, "100.0"},   {-0.04, 1, "0.0"},    {1234567.891, 2, "1234567.89"},
        {1e-7, 3, "0.000"},    {3, 2, "3.00"},       {0.5, 0, "1"},          {1e20, 0, "100000000000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals, "."), c.text) << c.value << " " << c.decimals;
    // The third argument replaces "." as the decimal mark in the output.
    EXPECT_EQ(FormatFixed(-3.14159, 3, ","), "-3,142");
}

TEST(LocaleFormat, ParseAcceptsOnlyNumbersInTheGivenFormat)
{
    // Surrounding spaces, a sign, a missing integer or fraction part and an e/E exponent are all
    // accepted around the given "," separator.
    for (const auto& [text, value] : std::vector<std::pair<std::string, double>>{
             {"1,5", 1.5}, {"-2", -2}, {"+0,25", 0.25}, {" 7 ", 7}, {",5", 0.5}, {"5,", 5}, {"1,5e3", 1500},
             {"1E-2", 0.01}})
        EXPECT_EQ(ParseFloat(text, ","), value) << text;
    // Rejected: the wrong separator, a bare sign or separator, an exponent without digits, two
    // separators, the words nan and inf, and an exponent that overflows to infinity.
    for (const char* bad : {"", " ", "1.5", "abc", "1,5x", "-", ",", "1e", "1e+", "1,5,6", "nan", "inf", "1e999"})
        EXPECT_THROW(ParseFloat(bad, ","), EConvertError) << bad;
    try {
        ParseFloat("x1", ",");
    } catch (const EConvertError& e) {
        // The message quotes the rejected text inside single quotes.
        EXPECT_STREQ(e.what(), "'x1' is not a valid floating point value");
    }
}

TEST(LocaleFormat, DateFormatWithSeparator)
{
    TLocaleFormat dotted;
    dotted.DateSeparator = ".";
    EXPECT_EQ(FormatDate(EncodeDate(1999, 1, 2), dotted), "02.01.1999");
    // Day 0 is 30 December 1899, and the time of day never changes the printed date.
    EXPECT_EQ(FormatDate(0.0, TLocaleFormat{}), "30/12/1899");
    EXPECT_EQ(FormatDate(EncodeDateTime(2024, 2, 29, 23, 59, 59), TLocaleFormat{}), "29/02/2024");
    // -1.25 lies before day -1, so flooring gives day -2, which is 28 December 1899.
    EXPECT_EQ(FormatDate(-1.25, TLocaleFormat{}), "28/12/1899"); // before day 0 belongs to the day before
    // Day numbers count from that base: 1 January 2024 is day 45292.
    EXPECT_EQ(EncodeDate(2024, 1, 1), 45292.0);
}
