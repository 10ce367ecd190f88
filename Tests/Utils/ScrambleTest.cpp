/*
 * Checks ScrambleText and UnscrambleText. A value becomes upper-case hex of a counted string, and
 * unscrambling accepts either case and restores the exact UTF-8 text. Short values use a two-digit
 * length form; from 100 characters a long form is used, whose length field starts with '#' once
 * the first byte is XORed with 1. Malformed or truncated input raises EAcException.
 */
#include "Utils/Scramble.h"

#include "Base/Exceptions.h"
#include "Utils/IOStream.h"
#include "Utils/XmlText.h"

#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

// Joins the unit the given number of times; zero or a negative count gives "".
std::string Repeat(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

} // namespace

TEST(Scramble, ShortValuesGiveTheTwoDigitBytes)
{
    // Computed independently from the algorithm over UTF-16 code units.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "0400000031323135"},
        {"\xC3\xA8", "080000003133C3ABC3AF3637"},
        {"Password1", "16000000313B5365767570677B6E3A3663756860646476472E27"},
        {"caff\xC3\xA8 \xE2\x82\xAC", "18000000313560656360C3AF28E282A5E282AF23C3A36D6D6A702423"},
        {Repeat("x", 99),
         "15010000383B7B7C7D7E7F707172737475767768696A6B6C6D6E6F606162636465666758595A5B5C5D5E5F50515253545556"
         "5748494A4B4C4D4E4F404142434445464738393A3B3C3D3E3F303132333435363728292A2B2C2D2E2F20212223242526271819"
         "1A1B1C1D7B7B737373734B4B4B4B535353535B5B5B5B535353534B4B4B4BC2B3C2B3C2B3C2B3C2BBC2BBC2BBC2BBC2B3C2B3C2"
         "B3C2B3C38BC38BC38BC38BC393C393C393C393C39BC39BC39BC39BC393C393C393C393C38BC38BC38BC38BC3B3C3B3C3B3C3B3"
         "C3BBC3BBC3BBC3BBC3B3C3B3C3B3C3B3C38BC38BC38BC38BC393C393C393C393C39BC39BC39BC39BC393C393C393C393C38BC3"
         "8BC38BC38BC2B3C2B3C2B3C2B3C2BBC2BBC2BBC2BBC2B3C3B2C3B2"},
    };
    // Each known result must be produced exactly and must also unscramble back to its value.
    for (const auto& [value, hex] : cases) {
        EXPECT_EQ(ScrambleText(value), hex) << value;
        EXPECT_EQ(UnscrambleText(hex), value) << hex;
    }
}

TEST(Scramble, ValuesOfEveryLengthRoundTrip)
{
    // The lengths 98, 99 and 100 cover the switch between the two length forms. The longest values
    // push positions past 16 bits, and characters outside the 16-bit range must survive unchanged.
    const std::vector<std::string> values = {
        "",
        "a",
        "\xC3\xA8",
        "https://svn.example.test/repos/Calc",
        "p\xC3\xA0ss \"w'<&>\" \xE2\x82\xAC \xF0\x9F\x98\x80", // a character outside the 16-bit range
        Repeat("x", 98),
        Repeat("x", 99),
        Repeat("x", 100),
        Repeat("\xC3\xA9", 150),
        Repeat("https://svn.example.test/", 12), // 300 characters
        Repeat("\xE2\x82\xAC", 3000),            // positions beyond 16 bits of XOR range
        Repeat("\xF0\x9F\x98\x80", 40000),
    };
    for (const std::string& value : values) {
        const std::string hex = ScrambleText(value);
        // Even an empty value yields non-empty, upper-case hex.
        EXPECT_FALSE(hex.empty());
        EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
        EXPECT_EQ(UnscrambleText(hex), value) << value.size();
        // Lower-case hexadecimal reads the same.
        std::string lower = hex;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(UnscrambleText(lower), value) << value.size();
    }
}

TEST(Scramble, LongValuesAreNotReadableAsTwoDigitValues)
{
    // The length field of a long value starts with "#": a reader of the two-digit form fails on it
    // instead of returning the first 99 characters.
    const std::string hex = ScrambleText(Repeat("y", 100));
    auto stream = HexToStream(hex);
    ASSERT_NE(stream, nullptr);
    TIOStream io(*stream);
    // The scrambled hex decodes to a counted string, whose first character, XORed with 1, must be
    // '#'.
    const std::string w = io.ReadString();
    ASSERT_GE(w.size(), 2u);
    EXPECT_EQ(static_cast<char>(w[0] ^ 1), '#');
}

TEST(Scramble, DamagedTextRaises)
{
    const std::string good = ScrambleText("secret");
    struct Case {
        const char* name;
        std::string hex;
    };
    // Each damaged input must raise rather than return partial text: invalid digits, counts that
    // overrun the data or are negative, and length fields that disagree with the content.
    const Case cases[] = {
        {"not hexadecimal", "04000000313231ZZ"},
        {"empty", ""},
        {"count runs past the end", "0A00000031323135"},
        {"cut in half", good.substr(0, good.size() / 2)},
        {"string shorter than its count", "0200000031"},
        {"length beyond the value", "0100000034"}, // "5", read as "50"
        {"length not a number", "0400000041424344"}, // "@@.."
        {"long form without its closing mark", "0300000022333435"},
        {"negative count", "FFFFFFFF"},
    };
    for (const Case& c : cases)
        EXPECT_THROW(UnscrambleText(c.hex), EAcException) << c.name;
}
