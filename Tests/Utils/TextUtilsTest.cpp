/*
 * Checks the text helpers with table-driven cases: path and key delimiter edits, file-name
 * cleaning, padding counted in code points, random GUID text, decoding from code pages into UTF-8,
 * and case folding. The case tests cover UTF-8 letters beyond ASCII as well as bytes that are not
 * valid UTF-8, which must pass through unchanged and still compare as distinct. A final loop
 * checks that the upper- and lower-case maps agree with each other and keep the UTF-8 byte length,
 * which substring search depends on.
 */
#include "Base/TextUtils.h"

#include "Base/Exceptions.h"
#include "Utils/IOStream.h"
#include "Base/TextEncoding.h"

#include <gtest/gtest.h>

#include <set>

using namespace OrvoStore;

TEST(TextUtils, PathAndKeyDelimiters)
{
    // Each case holds the function under test by pointer, so one loop covers them all and prints
    // the label and input on failure.
    struct Case {
        std::string (*fn)(const std::string&);
        const char* name;
        const char* in;
        const char* out;
    };
    // Include only touches nonempty text and Exclude drops one delimiter (/opt/Orvo// gives
    // /opt/Orvo/); StripTrailingSlashes can empty a text, while WithoutTrailingSlashes keeps a
    // lone / from ///; EnsureLeadingSlash trims blanks first, so all-blank input gives empty;
    // QuotePath completes a half-quoted path and turns a lone quote into a pair; StripBraces
    // removes every brace, inner ones too.
    const Case cases[] = {
        {IncludeTrailingPathDelimiter, "include /", "/opt/Orvo", "/opt/Orvo/"},
        {IncludeTrailingPathDelimiter, "include /", "/opt/Orvo/", "/opt/Orvo/"},
        {IncludeTrailingPathDelimiter, "include /", "", ""},
        {ExcludeTrailingPathDelimiter, "exclude /", "/opt/Orvo//", "/opt/Orvo/"},
        {ExcludeTrailingPathDelimiter, "exclude /", "/opt/Orvo", "/opt/Orvo"},
        {IncludeTrailingBackslash, "include \\", "SOFTWARE\\Orvo", "SOFTWARE\\Orvo\\"},
        {IncludeTrailingBackslash, "include \\", "SOFTWARE\\Orvo\\", "SOFTWARE\\Orvo\\"},
        {IncludeTrailingBackslash, "include \\", "", ""},
        {ExcludeTrailingBackslash, "exclude \\", "SOFTWARE\\Orvo\\\\", "SOFTWARE\\Orvo\\"},
        {StripTrailingSlashes, "strip /", "http://host/repo///", "http://host/repo"},
        {StripTrailingSlashes, "strip /", "///", ""},
        {WithOneTrailingSlash, "one /", "/opt/Orvo", "/opt/Orvo/"},
        {WithOneTrailingSlash, "one /", "/opt/Orvo///", "/opt/Orvo/"},
        {WithOneTrailingSlash, "one /", "///", "/"},
        {WithOneTrailingSlash, "one /", "", ""},
        {WithoutTrailingSlashes, "no final /", "/opt/Orvo//", "/opt/Orvo"},
        {WithoutTrailingSlashes, "no final /", "///", "/"},
        {WithoutTrailingSlashes, "no final /", "a", "a"},
        {EnsureLeadingSlash, "leading /", "  trunk/app \t", "/trunk/app"},
        {EnsureLeadingSlash, "leading /", "/trunk", "/trunk"},
        {EnsureLeadingSlash, "leading /", "   ", ""},
        {StripLeadingBackslash, "strip \\", "\\\\SOFTWARE", "\\SOFTWARE"},
        {StripLeadingBackslash, "strip \\", "SOFTWARE", "SOFTWARE"},
        {QuotePath, "quote", "/opt/a b", "\"/opt/a b\""},
        {QuotePath, "quote", "\"/opt/a b", "\"/opt/a b\""},
        {QuotePath, "quote", "/opt/a b\"", "\"/opt/a b\""},
        {QuotePath, "quote", "\"x\"", "\"x\""},
        {QuotePath, "quote", "\"", "\"\""},
        {QuotePath, "quote", "", ""},
        {SlashesToBackslashes, "to \\", "a/b//c", "a\\b\\\\c"},
        {BackslashesToSlashes, "to /", "a\\b\\\\c", "a/b//c"},
        {StripBraces, "braces", "{1ECC-{x}}", "1ECC-x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fn(c.in), c.out) << c.name << ": " << c.in;
}

TEST(TextUtils, MakeValidFileNameReplacesEveryUnsafeCharacter)
{
    // With an empty replacement, unsafe characters, the space among them, are dropped.
    EXPECT_EQ(MakeValidFileName("a b:c", ""), "abc");
    EXPECT_EQ(MakeValidFileName(" \\/:*+?\"><|#%{}^[]`", ""), "");
    // Each unsafe character becomes one underscore: the space, [ and ] of "Calc 2.0 [beta]" give
    // Calc_2.0__beta_.
    EXPECT_EQ(MakeValidFileName("Calc 2.0 [beta]", "_"), "Calc_2.0__beta_");
    // UTF-8 letters, hyphen, underscore, parentheses and the dot are all kept.
    EXPECT_EQ(MakeValidFileName("caff\xC3\xA8-ok_(1).txt", ""), "caff\xC3\xA8-ok_(1).txt");
}

TEST(TextUtils, PaddingCountsCharactersNotBytes)
{
    // Widths count code points: PadRightTo cuts longer text keeping its start, and PadLeftTo keeps
    // its end (12345 to width 3 gives 345).
    EXPECT_EQ(PadRightTo("ab", 4, U'.'), "ab..");
    EXPECT_EQ(PadRightTo("abcdef", 3, U'.'), "abc");
    EXPECT_EQ(PadRightTo("\xC3\xA8\xC3\xA8\xC3\xA8", 2, U' '), "\xC3\xA8\xC3\xA8");
    EXPECT_EQ(PadLeftTo("7", 3, U'0'), "007");
    EXPECT_EQ(PadLeftTo("12345", 3, U'0'), "345");
    // One two-byte letter plus two fill characters, each also two bytes in UTF-8, giving 3
    // characters in 6 bytes.
    EXPECT_EQ(PadLeftTo("\xC3\xA8", 3, U'\u00B7'), "\xC2\xB7\xC2\xB7\xC3\xA8");
    EXPECT_EQ(PadLeftTo("", 0, U'x'), "");
}

TEST(TextUtils, NewGuidsAreWellFormedAndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string guid = NewGUIDString();
        // Normalizing a fresh GUID must leave it as it is, so the generator already writes the
        // normalized upper-case form.
        EXPECT_EQ(NormalizeGUIDText(guid), guid);
        // Version and variant digits sit one place later than in bare dash-separated UUID text, so
        // the normalized form carries one leading character before the hex digits.
        EXPECT_EQ(guid[15], '4'); // version 4
        EXPECT_NE(std::string("89AB").find(guid[20]), std::string::npos);
        seen.insert(guid);
    }
    // 200 distinct entries in the set means no draw repeated.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(TextUtils, MultiByteToTextDecodesCodePages)
{
    // A length of -1 reads up to the first NUL, while an explicit length keeps embedded NULs and
    // may cut the input short.
    EXPECT_EQ(MultiByteToText("caff\xC3\xA8", CP_UTF8, -1), "caff\xC3\xA8");
    EXPECT_EQ(MultiByteToText("ab\0cd", CP_UTF8, 5), std::string("ab\0cd", 5));
    EXPECT_EQ(MultiByteToText("ab\0cd", CP_UTF8, -1), "ab");
    EXPECT_EQ(MultiByteToText("abcdef", CP_UTF8, 3), "abc");
    // Invalid or cut UTF-8 becomes the replacement character U+FFFD; Latin-1 keeps each byte's
    // value as its code point; US-ASCII turns high bytes into ?; a null pointer gives empty text,
    // and a code page without support throws EConvertError.
    EXPECT_EQ(MultiByteToText("a\xFF" "b", CP_UTF8, -1), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(MultiByteToText("\xC3\xA8", CP_UTF8, 1), "\xEF\xBF\xBD"); // cut sequence
    EXPECT_EQ(MultiByteToText("caff\xE8 \x80\x9C", CP_WINDOWS_1252, -1), "caff\xC3\xA8 \xE2\x82\xAC\xC5\x93");
    EXPECT_EQ(MultiByteToText("\x80", CP_LATIN1, -1), "\xC2\x80");
    EXPECT_EQ(MultiByteToText("a\xE8", CP_US_ASCII, -1), "a?");
    EXPECT_EQ(MultiByteToText(nullptr, CP_UTF8, -1), "");
    EXPECT_THROW(MultiByteToText("x", 932, -1), EConvertError);
}

TEST(TextUtils, CaseHandlesLatin1AndBeyond)
{
    // Letters fold across Latin-1 and beyond, including Greek and Cyrillic, while characters
    // without case, such as the division sign, stay as they are.
    EXPECT_EQ(TextUpperCase("perch\xC3\xA9 citt\xC3\xA0 \xC3\xBF \xC3\xB7 \xC3\x9F \xC5\x93 \xCE\xB1\xCF\x82 \xD0\xB6"),
              "PERCH\xC3\x89 CITT\xC3\x80 \xC5\xB8 \xC3\xB7 \xC3\x9F \xC5\x92 \xCE\x91\xCE\xA3 \xD0\x96");
    EXPECT_EQ(TextLowerCase("PERCH\xC3\x89 \xC5\xB8 \xC3\x97 \xC4\xB9 \xD0\x81"),
              "perch\xC3\xA9 \xC3\xBF \xC3\x97 \xC4\xBA \xD1\x91");
    // SameText folds both sides, non-ASCII letters included, and texts of different length never
    // match.
    EXPECT_TRUE(SameText("C:/Users/Jos\xC3\xA9", "c:/users/JOS\xC3\x89"));
    EXPECT_FALSE(SameText("abc", "abd"));
    EXPECT_FALSE(SameText("abc", "ab"));
    EXPECT_LT(CompareText("\xC3\xA0", "\xC3\x81"), 0); // A grave < A acute whatever the case
    EXPECT_GT(CompareText("b", "A"), 0);
    EXPECT_EQ(CompareText("", ""), 0);
    // TextPos returns a byte offset ignoring case: the match starts after the 7 ASCII bytes of "un
    // bel ".
    EXPECT_EQ(TextPos("\xC3\x89T\xC3\x89", "un bel \xC3\xA9t\xC3\xA9"), 7u);
    EXPECT_EQ(TextPos("x", "abc"), std::string::npos);
    // Every mapped pair keeps its UTF-8 length (TextPos relies on it) and maps back.
    for (char32_t c = 0; c < 0x500; ++c) {
        const char32_t upper = UpperCaseOf(c);
        if (upper == c)
            continue;
        // Final sigma is the single letter here whose upper case maps back to a different lower
        // case letter.
        EXPECT_TRUE(LowerCaseOf(upper) == c || c == 0x3C2) << std::hex << static_cast<std::uint32_t>(c); // final sigma
        std::string a, b;
        AppendUtf8(a, c);
        AppendUtf8(b, upper);
        EXPECT_EQ(a.size(), b.size()) << std::hex << static_cast<std::uint32_t>(c);
    }
}

TEST(TextUtils, CaseKeepsBytesThatAreNotUtf8)
{
    // File names in another encoding: the stray bytes stay as they are, the letters around them
    // still fold, and two different stray bytes never compare equal.
    EXPECT_EQ(TextUpperCase("caf\xE9 \xC3 x\xFF"), "CAF\xE9 \xC3 X\xFF");
    // A lead byte followed by no continuation byte stays raw and does not swallow the byte after
    // it.
    EXPECT_EQ(TextLowerCase("A\xC9\xC3\xC9"), "a\xC9\xC3\xC9");
    EXPECT_FALSE(SameText("a\xE9", "a\xE8"));
    EXPECT_TRUE(SameText("A\xE9", "a\xE9"));
    EXPECT_NE(CompareText("\xE9", "\xE8"), 0);
    // The stray byte counts as one byte, so the match starts at offset 1 and the B still matches
    // b.
    EXPECT_EQ(TextPos("\xE9" "B", "a\xE9" "b"), 1u);
}
