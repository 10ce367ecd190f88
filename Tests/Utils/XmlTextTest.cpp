/*
 * Checks the XML text helpers: entity encoding, building start tags by appending text and
 * attributes, finding elements by name within a character range, reading typed attribute values,
 * and saving and loading files with a byte order mark and CRLF breaks, plus hex, split and replace
 * utilities. XmlFindElement fills a TXmlElement whose attribute range is passed to the attribute
 * readers and whose content range bounds a nested search, which is how a list of children is
 * walked. Malformed input raises EXmlFormatError with a message carrying a character number; the
 * helpers below rebuild those messages so they are compared exactly.
 */
#include "Utils/XmlText.h"

#include "Utils/LocaleFormat.h"

#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// The XML helpers take int positions, so lengths are converted once here.
int Len(const std::string& text) { return static_cast<int>(text.size()); }

// The six positions of an element location in their order: element start and end, attribute
// area start and end, content start and end.
using TPositions = std::array<int, 6>;
// Packs a location so that all six positions are compared in one EXPECT_EQ and shown together on
// failure.
TPositions Positions(const TXmlElement& e)
{
    return {e.ElementStart, e.ElementEnd, e.AttrStart, e.AttrEnd, e.ContentStart, e.ContentEnd};
}

// The exact message expected from a malformed element, number included.
std::string ElementError(int number, const std::string& name)
{
    return "Errore: Carattere " + std::to_string(number) + ". L'elemento XML \"" + name +
           "\" non \xC3\xA8 ben formato!";
}

// The same message for a malformed attribute, which differs only in the noun.
std::string AttributeError(int number, const std::string& name)
{
    return "Errore: Carattere " + std::to_string(number) + ". L'attributo XML \"" + name +
           "\" non \xC3\xA8 ben formato!";
}

// The message of the EXmlFormatError raised by `call`, or "" when none is raised.
template <typename F> std::string FormatErrorOf(F call)
{
    // Any other exception type passes through and fails the test.
    try {
        call();
    } catch (const EXmlFormatError& e) {
        return e.what();
    }
    return "";
}

// Numbers and dates in the C locale's format ("." and "/").
class XmlTextLocale : public ::testing::Test {
protected:
    // Constructed before and destroyed after each fixture test, so only those tests run under the
    // C locale.
    OrvoTest::TScopedLocale FLocale{"C"};
};

} // namespace

// Only the five named entities are encoded and decoded, each once: &lt; encodes to &amp;lt;, and
// numeric references, other names and upper-case forms stay as text.
TEST(XmlText, EncodeAndDecodeTheFiveEntities)
{
    EXPECT_EQ(XmlEncode("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    EXPECT_EQ(XmlEncode("&lt;"), "&amp;lt;");
    EXPECT_EQ(XmlDecode("a&amp;b&lt;c&gt;d&quot;e&apos;f"), "a&b<c>d\"e'f");
    EXPECT_EQ(XmlDecode("&amp;lt; &copy; &#38; & &AMP;"), "&lt; &copy; &#38; & &AMP;");
    // The round trip must hold for any text, including ampersands that already look like entities.
    for (const std::string text : {"", "plain", "&&&", "&amp;", "&amp;amp;", "<<>>\"\"''", "x &quot y",
                                   "caff\xC3\xA8 & \xE2\x82\xAC"})
        EXPECT_EQ(XmlDecode(XmlEncode(text)), text) << text;
}

// Each attribute is written as name="value" followed by a space with its value encoded, so /> can
// be appended straight after; an empty value still writes the attribute.
TEST(XmlText, WriterBuildsAttributeElements)
{
    std::string xml;
    XmlAddText(xml, "<App ");
    XmlAddAttribute(xml, "Name", "Calc <&> \"1\"");
    XmlAddAttribute(xml, "Ver", "");
    XmlAddText(xml, "/>");
    EXPECT_EQ(xml, "<App Name=\"Calc &lt;&amp;&gt; &quot;1&quot;\" Ver=\"\" />");
}

TEST(XmlText, FindsElementPositions)
{
    // Positions are 1-based: files runs from 1 to the final > at the text's length, and its
    // content from 8, the space after <files>, to 22, the child's closing >.
    const std::string text = "<files> <file a=\"1\" /></files>";
    TXmlElement list;
    ASSERT_TRUE(XmlFindElement("files", text, 1, Len(text), list));
    EXPECT_EQ(Positions(list), (TPositions{1, Len(text), 0, 0, 8, 22}));

    TXmlElement file;
    ASSERT_TRUE(XmlFindElement("file", text, list.ContentStart, list.ContentEnd, file));
    // A self-closing element has content 0,0; its attribute area runs from the space after the
    // name (14) to the space before /> (20), and a reader given that range finds a="1".
    EXPECT_EQ(Positions(file), (TPositions{9, 22, 14, 20, 0, 0}));
    EXPECT_EQ(XmlReadInteger("a", text, 0, file.AttrStart, file.AttrEnd), 1);
}

// Each row is compared as a whole location; all zeros means not found, and a miss must also zero
// every position.
TEST(XmlText, ElementLocationsTable)
{
    struct Case {
        const char* why;
        const char* text;
        const char* name;
        int start;
        int limit; // 0: the whole text
        TPositions expected; // all 0: not found
    } cases[] = {
        {"name followed by space, / or >", "<files> </files><fileX/><file/>", "file", 1, 0, {25, 31, 0, 0, 0, 0}},
        {"a longer name is another element", "<files> </files>", "file", 1, 16, {}},
        {"names are case-sensitive", "<file/>", "File", 1, 7, {}},
        {"closing tag of a longer name skipped", "<file>x</files></file>", "file", 1, 0, {1, 22, 0, 0, 7, 15}},
        {"empty list: one space of content", "<files> </files>", "files", 1, 0, {1, 16, 0, 0, 8, 8}},
        {"child search in that space", "<files> </files>", "file", 8, 8, {}},
        {"self-closing without attributes", "<AppInfo />", "AppInfo", 1, 0, {1, 11, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        TXmlElement element;
        element.ElementStart = 99; // every position is set, also when nothing is found
        const bool found = XmlFindElement(c.name, text, c.start, c.limit ? c.limit : Len(text), element);
        // Whether the element was found follows from the row having any nonzero position.
        EXPECT_EQ(found, c.expected != TPositions{}) << c.why;
        EXPECT_EQ(Positions(element), c.expected) << c.why;
    }
}

// An element without attributes has attribute area 0,0, so each reader returns its default; the
// cursor starts at that 0 and misses leave it there.
TEST(XmlText, SelfClosingElementWithoutAttributesGivesDefaults)
{
    const std::string text = "<AppInfo />";
    TXmlElement info;
    ASSERT_TRUE(XmlFindElement("AppInfo", text, 1, Len(text), info));
    int cursor = info.AttrStart;
    EXPECT_EQ(XmlReadString("Name", text, "def", info.AttrStart, info.AttrEnd, cursor), "def");
    EXPECT_EQ(XmlReadInteger("Size", text, -7, info.AttrStart, info.AttrEnd, cursor), -7);
    EXPECT_EQ(XmlReadInt64("Big", text, 1LL << 40, info.AttrStart, info.AttrEnd), 1LL << 40);
    EXPECT_EQ(XmlReadFloat("F", text, 2.5, info.AttrStart, info.AttrEnd, cursor), 2.5);
    EXPECT_TRUE(XmlReadBoolean("B", text, true, info.AttrStart, info.AttrEnd));
    EXPECT_EQ(cursor, 0);
}

// A zero start, a reversed range, a start past the limit, an empty range and a negative start are
// all plain misses, and a failed XmlFindAttribute clears the output value.
TEST(XmlText, NotFoundIsNoErrorForEmptyReversedOrZeroRanges)
{
    const std::string text = "<App a=\"1\" />";
    TXmlElement element;
    std::string value = "stale";
    for (auto [start, limit] : std::vector<std::pair<int, int>>{{0, 13}, {5, 4}, {13, 1}, {0, 0}, {-3, 13}}) {
        EXPECT_FALSE(XmlFindElement("App", text, start, limit, element)) << start << "," << limit;
        EXPECT_FALSE(XmlFindAttribute("a", text, start, limit, value)) << start << "," << limit;
        EXPECT_EQ(value, "");
    }
    // An empty text with limit 0 is also only a miss.
    EXPECT_FALSE(XmlFindElement("App", "", 1, 0, element));
    EXPECT_FALSE(XmlFindElement("Missing", text, 1, Len(text), element));
}

TEST(XmlText, SeveralTopLevelElementsAndAListOfChildren)
{
    std::string xml;
    XmlAddText(xml, "<App ");
    XmlAddAttribute(xml, "State", "3");
    XmlAddText(xml, "/>");
    XmlAddText(xml, "<SyncEngine ");
    XmlAddAttribute(xml, "Rev", "12");
    XmlAddText(xml, "/>");
    XmlAddText(xml, "<files> ");
    for (const char* name : {"a.txt", "b c.txt", "d&e.txt"}) {
        XmlAddText(xml, "<file ");
        XmlAddAttribute(xml, "Name", name);
        XmlAddText(xml, "/>");
    }
    XmlAddText(xml, "</files>");

    TXmlElement app, engine, list;
    ASSERT_TRUE(XmlFindElement("App", xml, 1, Len(xml), app));
    ASSERT_TRUE(XmlFindElement("SyncEngine", xml, 1, Len(xml), engine));
    // Elements written back to back are each found from position 1; SyncEngine starts one place
    // after App's closing >.
    EXPECT_EQ(engine.ElementStart, app.ElementEnd + 1);
    EXPECT_EQ(XmlReadInteger("State", xml, 0, app.AttrStart, app.AttrEnd), 3);
    EXPECT_EQ(XmlReadInteger("Rev", xml, 0, engine.AttrStart, engine.AttrEnd), 12);
    // The engine's attribute is not visible from the App element's area.
    EXPECT_EQ(XmlReadInteger("Rev", xml, -1, app.AttrStart, app.AttrEnd), -1);

    ASSERT_TRUE(XmlFindElement("files", xml, 1, Len(xml), list));
    std::vector<std::string> names;
    TXmlElement child;
    // Each search resumes at the previous child's closing > and stops at the list's content end;
    // the miss after the last child ends the loop, and names come back decoded, as d&e.txt shows.
    int from = list.ContentStart;
    while (XmlFindElement("file", xml, from, list.ContentEnd, child)) {
        names.push_back(XmlReadString("Name", xml, "", child.AttrStart, child.AttrEnd));
        from = child.ElementEnd;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b c.txt", "d&e.txt"}));
}

TEST(XmlText, AttributeNameMatchesWholeNamesOnly)
{
    const std::string text = "<SyncEngine Revision=\"5\" Rev=\"7\" />";
    // A name matches only whole: Rev is not taken from the start of Revision whichever comes
    // first, and names are case-sensitive.
    EXPECT_EQ(XmlReadInteger("Rev", text, 0, 1, Len(text)), 7);
    EXPECT_EQ(XmlReadInteger("Revision", text, 0, 1, Len(text)), 5);
    const std::string onlyLong = "<SyncEngine Revision=\"5\" />";
    EXPECT_EQ(XmlReadInteger("Rev", onlyLong, -1, 1, Len(onlyLong)), -1);
    EXPECT_EQ(XmlReadInteger("rev", text, -1, 1, Len(text)), -1);
}

TEST(XmlText, ValueHoldingAnotherAttributeNameIsNeverTakenForIt)
{
    // Each trap is an attribute value that holds text looking like Path=...; the reader must skip
    // over quoted values, so only the real Path is found and a missing one still gives the
    // default.
    for (const std::string trap : {"x Path=\"y\"", "a Path=b", " Path= 'q' ", "Path"}) {
        std::string xml = "<App ";
        XmlAddAttribute(xml, "Note", trap);
        XmlAddAttribute(xml, "Path", "real");
        XmlAddText(xml, "/>");
        EXPECT_EQ(XmlReadString("Path", xml, "", 1, Len(xml)), "real") << xml;
        EXPECT_EQ(XmlReadString("Note", xml, "", 1, Len(xml)), trap) << xml;

        std::string alone = "<App ";
        XmlAddAttribute(alone, "Note", trap);
        XmlAddText(alone, "/>");
        EXPECT_EQ(XmlReadString("Path", alone, "absent", 1, Len(alone)), "absent") << alone;
    }
    // A raw single-quoted value holding the name with a space before it.
    const std::string raw = "<App Note='a Path=\"b\"' Path=\"real\" />";
    EXPECT_EQ(XmlReadString("Path", raw, "", 1, Len(raw)), "real");
}

// Quotes, angle brackets, an already-encoded &amp;, UTF-8 and CR LF all survive a write and a
// read.
TEST(XmlText, EveryKindOfCharacterReadsBackUnchanged)
{
    const std::string value = "He said \"it's\" <b> & 'x' &amp; caff\xC3\xA8\r\nline 2";
    std::string xml = "<App ";
    XmlAddAttribute(xml, "V", value);
    XmlAddText(xml, "/>");
    TXmlElement app;
    ASSERT_TRUE(XmlFindElement("App", xml, 1, Len(xml), app));
    EXPECT_EQ(XmlReadString("V", xml, "", app.AttrStart, app.AttrEnd), value);
}

// Blanks around = and single quotes are read as written; an empty value '' returns empty rather
// than the default.
TEST(XmlText, SpacesAroundEqualsAndSingleQuotesAreAccepted)
{
    const std::string text = "<A x  =   'one' y= \"two\"  z ='' />";
    TXmlElement a;
    ASSERT_TRUE(XmlFindElement("A", text, 1, Len(text), a));
    EXPECT_EQ(XmlReadString("x", text, "", a.AttrStart, a.AttrEnd), "one");
    EXPECT_EQ(XmlReadString("y", text, "", a.AttrStart, a.AttrEnd), "two");
    EXPECT_EQ(XmlReadString("z", text, "d", a.AttrStart, a.AttrEnd), "");
}

// Each row gives the character number the message must carry; in "<App a="1" <SyncEngine" the
// stray < is character 12, since the text before it is 11 characters.
TEST(XmlText, MalformedElementsRaiseWithTheirNumbers)
{
    struct Case {
        const char* text;
        const char* name;
        int limit; // 0: whole text
        int number;
    };
    const Case cases[] = {
        {"<App a=\"1\" ", "App", 0, 6},                       // start tag without ">"
        {"<App a=\"1\" <SyncEngine b=\"2\"/>", "App", 0, 12}, // "<" inside the start tag
        {"<App a=\"1\"/>", "App", 5, 5},                     // start tag runs past the limit
        {"<files> <file a=\"1\" />", "files", 0, 7},          // no closing tag
        {"<files> </files", "files", 0, 7},                   // closing tag cut short
        {"<files> </files ", "files", 0, 16},                 // closing tag without ">"
        {"<files> </files <x>", "files", 0, 17},              // "<" inside the closing tag
        {"<files> </files>", "files", 10, 17},                // closing tag runs past the limit
        {"<files> x </files>", "files", 10, 7},               // closing tag begins past the limit
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const int limit = c.limit ? c.limit : Len(text);
        TXmlElement element;
        EXPECT_EQ(FormatErrorOf([&] { XmlFindElement(c.name, text, 1, limit, element); }),
                  ElementError(c.number, c.name))
            << text;
    }
}

TEST(XmlText, MalformedAttributesRaiseWithTheirNumbers)
{
    // In "<A n=v />" the v, where a quote was expected, is at offset 5 counted from 0, which is
    // the number in the message.
    struct Case {
        const char* text;
        int start;
        int limit; // 0: whole text
        int number;
    };
    const Case cases[] = {
        {"<A n=v />", 3, 7, 5},          // equals sign but no quote (offset from 0)
        {"<A n \"v\" />", 3, 9, 5},      // no equals sign
        {"<A n=\"it's\" />", 3, 12, 6},  // double-quoted value holding a single quote
        {"<A n='say \"x\"' />", 3, 15, 6}, // single-quoted value holding a double quote
        {"<A n=\"v />", 3, 8, 6},        // value never closed within the range
        {" n=  \"v\"", 1, 5, 2},         // opening quote past the limit
        {"<A n=", 3, 0, 5},              // text ends after the equals sign
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        const int limit = c.limit ? c.limit : Len(text);
        std::string value;
        EXPECT_EQ(FormatErrorOf([&] { XmlFindAttribute("n", text, c.start, limit, value); }),
                  AttributeError(c.number, "n"))
            << text;
    }
    // The element itself reads fine; only the attribute search reports the fault.
    const std::string bad = "<A n=\"it's\" />";
    TXmlElement a;
    ASSERT_TRUE(XmlFindElement("A", bad, 1, Len(bad), a));
    EXPECT_THROW(XmlReadString("n", bad, "", a.AttrStart, a.AttrEnd), EXmlFormatError);
}

// The cursor keeps the position after the last attribute found, so reads in written order continue
// from there.
TEST(XmlText, CursorFollowsTheWrittenOrder)
{
    std::string xml = "<App ";
    XmlAddAttribute(xml, "Name", "a");
    XmlAddAttribute(xml, "Ver", "2");
    XmlAddAttribute(xml, "Size", "10");
    XmlAddText(xml, "/>");
    TXmlElement app;
    ASSERT_TRUE(XmlFindElement("App", xml, 1, Len(xml), app));
    int cursor = app.AttrStart;
    EXPECT_EQ(XmlReadString("Name", xml, "", app.AttrStart, app.AttrEnd, cursor), "a");
    // Name="a" occupies 6 to 13 after the 5 characters of "<App ", so the space after it is 14;
    // likewise Ver="2" ends at 21, leaving 22.
    EXPECT_EQ(cursor, 14); // the space right after the closing quote
    EXPECT_EQ(XmlReadInteger("Ver", xml, 0, app.AttrStart, app.AttrEnd, cursor), 2);
    EXPECT_EQ(cursor, 22);
    EXPECT_EQ(XmlReadInt64("Size", xml, 0, app.AttrStart, app.AttrEnd, cursor), 10);
    EXPECT_EQ(cursor, app.AttrEnd); // capped at the limit
    // Reordered and missing attributes: a full search; a miss leaves the cursor alone.
    EXPECT_EQ(XmlReadString("Name", xml, "", app.AttrStart, app.AttrEnd, cursor), "a");
    EXPECT_EQ(cursor, 14);
    EXPECT_EQ(XmlReadString("Missing", xml, "none", app.AttrStart, app.AttrEnd, cursor), "none");
    EXPECT_EQ(cursor, 14);
    int noCursor = -1;
    // A cursor of -1 still starts a full search, and a hit sets it.
    EXPECT_EQ(XmlReadString("Ver", xml, "", app.AttrStart, app.AttrEnd, noCursor), "2");
    EXPECT_EQ(noCursor, 22);
}

TEST_F(XmlTextLocale, TypedReadersConvertOrRaise)
{
    const std::string text = "<A i=\"-42\" big=\"9000000000\" f=\"1.5\" t=\"-1\" z=\"0\" w=\"tRuE\" n=\"2\" "
                             "bad=\"x1\" sp=\" 1\" over=\"2147483648\" fw=\"False\" />";
    const int L = Len(text);
    // Integers must be plain decimal: a leading blank, a non-number or a value past int's range
    // throws, while the 64-bit reader takes the same 2147483648 and rejects a float text.
    EXPECT_EQ(XmlReadInteger("i", text, 0, 1, L), -42);
    EXPECT_EQ(XmlReadInt64("big", text, 0, 1, L), 9000000000LL);
    EXPECT_EQ(XmlReadFloat("f", text, 0, 1, L), 1.5);
    // Booleans accept nonzero numbers such as -1 and 2, 0, and true or false in any case; any
    // other text throws.
    EXPECT_TRUE(XmlReadBoolean("t", text, false, 1, L));
    EXPECT_FALSE(XmlReadBoolean("z", text, true, 1, L));
    EXPECT_TRUE(XmlReadBoolean("w", text, false, 1, L));
    EXPECT_TRUE(XmlReadBoolean("n", text, false, 1, L));
    EXPECT_FALSE(XmlReadBoolean("fw", text, true, 1, L));
    EXPECT_THROW(XmlReadInteger("bad", text, 0, 1, L), EConvertError);
    EXPECT_THROW(XmlReadInteger("sp", text, 0, 1, L), EConvertError);
    EXPECT_THROW(XmlReadInteger("over", text, 0, 1, L), EConvertError);
    EXPECT_EQ(XmlReadInt64("over", text, 0, 1, L), 2147483648LL);
    EXPECT_THROW(XmlReadInt64("f", text, 0, 1, L), EConvertError);
    EXPECT_THROW(XmlReadBoolean("bad", text, false, 1, L), EConvertError);
    EXPECT_THROW(XmlReadFloat("bad", text, 0, 1, L), EConvertError);
}

TEST(XmlText, SaveAndLoadAddCrLfAndKeepScanningIntact)
{
    const std::string path = OrvoTest::TestTmp() + "/~State.Info";
    const std::string xml = "<App Name=\"caff\xC3\xA8\" /><SyncEngine Rev=\"3\" />";
    ASSERT_TRUE(XmlSaveToFile(path, xml));
    // A saved file starts with the UTF-8 byte order mark and ends with CRLF; loading drops the
    // mark, keeps the CRLF, and the positions still read correctly.
    EXPECT_EQ(OrvoTest::ReadFile(path), "\xEF\xBB\xBF" + xml + "\r\n");
    std::string loaded;
    XmlLoadFromFile(path, loaded);
    EXPECT_EQ(loaded, xml + "\r\n");
    TXmlElement engine;
    ASSERT_TRUE(XmlFindElement("SyncEngine", loaded, 1, Len(loaded), engine));
    EXPECT_EQ(XmlReadInteger("Rev", loaded, 0, engine.AttrStart, engine.AttrEnd), 3);
    EXPECT_EQ(XmlReadString("Name", loaded, "", 1, Len(loaded)), "caff\xC3\xA8");

    // Replacing keeps no trace of the old content and no temporary file.
    ASSERT_TRUE(XmlSaveToFile(path, "<x/>"));
    EXPECT_EQ(OrvoTest::ReadFile(path), "\xEF\xBB\xBF<x/>\r\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(OrvoTest::TestTmp()), fs::directory_iterator()), 1);
}

TEST(XmlText, SaveIntoAMissingFolderWritesNothing)
{
    const std::string folder = OrvoTest::TestTmp() + "/missing";
    // Missing parent folders are not created at any depth, and the save reports false.
    EXPECT_FALSE(XmlSaveToFile(folder + "/state.info", "<App />"));
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_FALSE(XmlSaveToFile(folder + "/deeper/state.info", "<App />"));
    EXPECT_FALSE(fs::exists(folder));
}

TEST(XmlText, SaveKeepsPermissionsOrMakesTheFileOwnerOnly)
{
    const std::string path = OrvoTest::TestTmp() + "/Install.info";
    // Passing true leaves the new file with owner read and write and no other permission bits.
    ASSERT_TRUE(XmlSaveToFile(path, "<AppInfo />", true));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    // A later ordinary save keeps what the file had.
    ASSERT_TRUE(XmlSaveToFile(path, "<AppInfo a=\"1\" />"));
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST(XmlText, LoadDecodesByByteOrderMarkAndJoinsLinesWithCrLf)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
    };
    // The byte order mark chooses UTF-8 or UTF-16 in either byte order, and text without one is
    // read as code page 1252; every kind of line break becomes CRLF, a final CRLF is added to
    // nonempty text, and an empty file or a lone mark gives empty text in place of what the output
    // held.
    const Case cases[] = {
        {"empty", "", ""},
        {"utf-8 bom only", "\xEF\xBB\xBF", ""},
        {"utf-8 without final break", "\xEF\xBB\xBF<a v=\"\xC3\xA8\"/>", "<a v=\"\xC3\xA8\"/>\r\n"},
        {"mixed breaks", "\xEF\xBB\xBF" "a\rb\nc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"trailing empty line", "a\r\n\r\n", "a\r\n\r\n"},
        {"utf-16 le", std::string("\xFF\xFE" "a\0\xE8\0\r\0\n\0", 10), "a\xC3\xA8\r\n"},
        {"utf-16 be", std::string("\xFE\xFF\0a\x20\xAC", 6), "a\xE2\x82\xAC\r\n"},
        {"code page 1252", "caff\xE8 \x80", "caff\xC3\xA8 \xE2\x82\xAC\r\n"},
    };
    for (const Case& c : cases) {
        const std::string path = OrvoTest::TestTmp() + "/load.info";
        OrvoTest::WriteFile(path, c.bytes);
        std::string text = "stale";
        XmlLoadFromFile(path, text);
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(XmlText, LoadingAMissingFileRaises)
{
    std::string text;
    // Both a missing file and a folder path raise EOSError.
    EXPECT_THROW(XmlLoadFromFile(OrvoTest::TestTmp() + "/none.info", text), EOSError);
    EXPECT_THROW(XmlLoadFromFile(OrvoTest::TestTmp(), text), EOSError);
}

TEST(XmlText, HexConversions)
{
    // StreamToHex writes the whole stream in upper case from its start, whatever the current
    // position.
    TMemoryStream empty;
    EXPECT_EQ(StreamToHex(empty), "");
    TMemoryStream bytes(std::vector<std::uint8_t>{0x00, 0x0A, 0xFF, 0x7B});
    bytes.SetPosition(2);
    EXPECT_EQ(StreamToHex(bytes), "000AFF7B");

    for (const auto& [hex, expected] : std::vector<std::pair<std::string, std::string>>{
             {"", ""}, {"0aFf", "0AFF"}, {"ABC", "AB"}, {"000AFF7B", "000AFF7B"}}) {
        // HexToStream accepts either case, drops an odd last digit (ABC gives AB), and returns a
        // stream at position 0.
        auto stream = HexToStream(hex);
        ASSERT_NE(stream, nullptr) << hex;
        EXPECT_EQ(stream->Position(), 0);
        EXPECT_EQ(StreamToHex(*stream), expected) << hex;
    }
    for (const char* bad : {"0G", "AB 1", "zz", "A-"})
        EXPECT_EQ(HexToStream(bad), nullptr) << bad;
}

TEST(XmlText, SplitTextFollowsItsRules)
{
    using L = std::vector<std::string>;
    // A trailing separator adds no empty field but a leading or doubled one does: .a gives "" and
    // a, and .. gives two empty fields.
    const std::vector<std::pair<std::string, L>> cases = {
        {"", {}},          {"a", {"a"}},           {"a.b", {"a", "b"}},  {"a.b.", {"a", "b"}},
        {".a", {"", "a"}}, {"a..b", {"a", "", "b"}}, {".", {""}},      {"..", {"", ""}},
        {"1.8.8.4", {"1", "8", "8", "4"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(SplitText(text, "."), expected) << text;
    EXPECT_EQ(SplitText("a::b::", "::"), (L{"a", "b"}));
    // An empty separator returns the whole text as one field.
    EXPECT_EQ(SplitText("a.b", ""), (L{"a.b"}));
}

TEST(XmlText, ReplaceHelpers)
{
    std::string text = "aXbXc";
    ReplaceText(text, "X", "XX");
    // The search resumes after each inserted text, so a replacement that contains the search text
    // cannot loop.
    EXPECT_EQ(text, "aXXbXXc"); // inserted text is never searched again
    text = "aaa";
    ReplaceText(text, "a", "aa");
    EXPECT_EQ(text, "aaaaaa");
    text = "abcabc";
    ReplaceText(text, "bc", "");
    EXPECT_EQ(text, "aa");
    // An empty search text changes nothing.
    ReplaceText(text, "", "z");
    EXPECT_EQ(text, "aa");
    text = "Abc";
    ReplaceText(text, "a", "z");
    EXPECT_EQ(text, "Abc"); // case-sensitive

    EXPECT_EQ(ReplaceChar("http://host/repo/trunk", '/', '_'), "http:__host_repo_trunk");
    EXPECT_EQ(ReplaceChar("abc", 'b', 'b'), "abc");
    // Every lone CR, lone LF and CRLF becomes CRLF, so \n\r counts as two breaks.
    EXPECT_EQ(ToCRLF("a\rb\nc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\n\r\ne");
    EXPECT_EQ(ToCRLF(""), "");
}

TEST_F(XmlTextLocale, SafeConversionsNeverRaise)
{
    // SafeStrToBool is true for any nonzero number, 0.5 included, and for true in any case; any
    // other text, the empty one too, gives false.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, bool>>{
             {"-1", true}, {"0", false}, {"2", true}, {"0.5", true}, {"TRUE", true}, {"false", false},
             {"", false}, {"yes", false}, {"1x", false}})
        EXPECT_EQ(SafeStrToBool(text), expected) << text;
    // SafeStrToInt64 accepts a sign but gives 0 for a leading blank, a bare sign, or one past
    // INT64_MAX.
    for (const auto& [text, expected] : std::vector<std::pair<std::string, std::int64_t>>{
             {"12", 12}, {"-5", -5}, {"+7", 7}, {"x", 0}, {" 1", 0}, {"", 0}, {"-", 0},
             {"9223372036854775807", INT64_MAX}, {"9223372036854775808", 0}})
        EXPECT_EQ(SafeStrToInt64(text), expected) << text;
}
