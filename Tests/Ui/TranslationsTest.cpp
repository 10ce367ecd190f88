// The interface languages: every text marked in the sources has a finished translation in each
// of the five language files and every translation belongs to a marked text (lupdate run on the
// sources now, compared with the files); placeholders, links and line breaks survive each
// translation; the translations carried in the program answer their texts; the language of a
// setup comes from its extension or, for "XX", from the system's locale.
#include "Base/UiText.h"
#include "Fixtures/RunTool.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/TestEnvironment.h"
#include "Apps/AppFailure.h"
#include "Apps/SvnErrorText.h"
#include "Startup/StartupSequence.h"
#include "Ui/Console/ConsoleTexts.h"
#include "Ui/Texts/UiLanguage.h"
#include "Utils/Formatting.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <map>
#include <regex>
#include <set>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

using TKey = std::pair<std::string, std::string>; // context, Italian source

struct TMessage {
    std::string Translation;
    std::string Type; // "", "unfinished", "vanished", "obsolete"
};

// The text of a <source> or <translation>: lupdate writes a CR as <byte value="xd"/>.
std::string TsText(const pugi::xml_node& node)
{
    std::string text;
    for (const pugi::xml_node& part : node.children()) {
        if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
            text += part.value();
        else if (std::string(part.name()) == "byte")
            text += static_cast<char>(std::stoi(std::string(part.attribute("value").value()).substr(1), nullptr, 16));
    }
    return text;
}

std::map<TKey, TMessage> ReadTs(const std::string& file)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str(), pugi::parse_default | pugi::parse_ws_pcdata);
    EXPECT_TRUE(parsed) << file << ": " << parsed.description();
    std::map<TKey, TMessage> messages;
    for (const pugi::xml_node& context : doc.child("TS").children("context")) {
        const std::string name = context.child_value("name");
        for (const pugi::xml_node& message : context.children("message")) {
            const pugi::xml_node translation = message.child("translation");
            messages[{name, TsText(message.child("source"))}] = {TsText(translation),
                                                                  translation.attribute("type").value()};
        }
    }
    return messages;
}

// What must come through a translation unchanged: "%s" and "%1" placeholders, the licence link's
// tag and its variable, and the line breaks.
std::multiset<std::string> Invariants(const std::string& text)
{
    static const std::regex pattern(R"(%[0-9s]|\$VAR_URL\$|<a [^>]*>|</a>|\r\n)");
    std::multiset<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.insert(it->str());
    return found;
}

const char* const LanguageFiles[] = {"en", "fr", "de", "es", "pt_BR"};

std::string TsFile(const std::string& lang)
{
    return std::string(ORVOSTORE_TRANSLATIONS_DIR) + "/orvostore_" + lang + ".ts";
}

// The texts marked in the sources now, collected by lupdate as the build's update_translations does.
std::set<TKey> MarkedTexts()
{
    const std::string fresh = TestTmp() + "/marked.ts";
    const TToolResult run = RunTool({ORVOSTORE_LUPDATE, ORVOSTORE_SOURCE_DIR, "-extensions", "cpp,h", "-locations",
                                     "none", "-source-language", "it", "-tr-function-alias", ORVOSTORE_TR_ALIASES,
                                     "-ts", fresh});
    EXPECT_EQ(run.ExitCode, 0) << run.Output;
    std::set<TKey> keys;
    for (const auto& [key, message] : ReadTs(fresh))
        keys.insert(key);
    return keys;
}

class UiLanguageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        SetUiTextVariant(nullptr);
        SelectUiLanguage("IT");
    }
};

} // namespace

TEST(Translations, EveryMarkedTextHasAFinishedTranslationInEachLanguageAndNoneIsLeftOver)
{
    const std::set<TKey> marked = MarkedTexts();
    ASSERT_GT(marked.size(), 100u) << "lupdate found the marked texts";
    // Texts the person reads in every part of the program are among them.
    for (const TKey& key : std::vector<TKey>{{"MainWindow", "Installa"},
                                             {"Console", "Cartella di installazione:"},
                                             {"State", "Download in corso..."},
                                             {"SvnError", "Connessione interrotta dal server."},
                                             {"MessageBox", "ATTENZIONE"},
                                             {"Duration", "sec."}})
        EXPECT_TRUE(marked.count(key)) << key.first << ": " << key.second;

    for (const char* lang : LanguageFiles) {
        SCOPED_TRACE(lang);
        const auto messages = ReadTs(TsFile(lang));
        std::set<TKey> inFile;
        for (const auto& [key, message] : messages) {
            inFile.insert(key);
            const std::string where = key.first + ": " + key.second;
            EXPECT_EQ(message.Type, "") << where;
            EXPECT_FALSE(message.Translation.empty()) << where;
            EXPECT_EQ(Invariants(message.Translation), Invariants(key.second)) << where << " -> " << message.Translation;
        }
        for (const TKey& key : marked)
            EXPECT_TRUE(inFile.count(key)) << "not in the file: " << key.first << ": " << key.second;
        for (const TKey& key : inFile)
            EXPECT_TRUE(marked.count(key)) << "no longer marked: " << key.first << ": " << key.second;
    }
}

TEST(Translations, InvariantsTellAChangedPlaceholderOrLink)
{
    // The check above would notice a translator's slip of each kind.
    const std::string source = "Step %s di %s";
    EXPECT_EQ(Invariants("Step %s of %s"), Invariants(source));
    EXPECT_NE(Invariants("Step %s of %d"), Invariants(source));
    EXPECT_NE(Invariants("Step of %s"), Invariants(source));
    EXPECT_NE(Invariants("a <a href=\"$VAR_URL$\">b</a>"), Invariants("a <a href=\"x\">b</a>"));
    EXPECT_NE(Invariants("one\r\ntwo"), Invariants("one two"));
}

TEST_F(UiLanguageTest, EachCodeLoadsItsTranslationAndOthersFallBackToEnglish)
{
    struct Case {
        const char* Code;
        const char* InForce;
        const char* Button;
        const char* Caption;
    } cases[] = {
        {"IT", "IT", "Installa", "ATTENZIONE"},   {"EN", "EN", "Install", "WARNING"},
        {"fr", "FR", "Installer", "ATTENTION"},   {"DE", "DE", "Installieren", "ACHTUNG"},
        {"ES", "ES", "Instalar", "ATENCIÓN"},     {"PTB", "PTB", "Instalar", "ATENÇÃO"},
        {"NL", "EN", "Install", "WARNING"},       {"", "EN", "Install", "WARNING"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        EXPECT_EQ(SelectUiLanguage(c.Code), c.InForce);
        EXPECT_EQ(Tr("MainWindow", "Installa"), c.Button);
        EXPECT_EQ(Tr("MessageBox", "ATTENZIONE"), c.Caption);
        // A text no translation knows stays as it is.
        EXPECT_EQ(Tr("MainWindow", "nessuna traduzione"), "nessuna traduzione");
    }
    EXPECT_EQ(TranslatedLanguageCodes(), (std::vector<std::string>{"EN", "FR", "DE", "ES", "PTB"}));
}

TEST_F(UiLanguageTest, TextsBuiltFromPiecesFollowTheLanguage)
{
    SelectUiLanguage("DE");
    EXPECT_EQ(FormatDuration(3720), "1 Std. 2 Min.");
    EXPECT_EQ(FormatDuration(42), "42 Sek.");
    EXPECT_EQ(FormatText(Tr("Manager", "Step %s di %s"), {"2", "3"}), "Schritt 2 von 3");
    SelectUiLanguage("IT");
    EXPECT_EQ(FormatDuration(3720), "1 ora 2 min.");
    EXPECT_EQ(FormatText(Tr("Manager", "Step %s di %s"), {"2", "3"}), "Step 2 di 3");
}

// The console has no window menu, button or ALT+ shortcut: no text it can show (every marked text
// but those of the windows' own contexts) sends the user there, in any language; the cache hints
// name the switch that clears the cache instead. The windows keep the texts as they are.
TEST_F(UiLanguageTest, NoConsoleTextNamesAWindowMenuOrShortcut)
{
    const std::set<std::string> windowsOnly = {"MainWindow", "Chooser", "ProxyDialog", "Splash", "FolderChoice"};
    // A shortcut, a menu, a button or a click, in the six languages.
    const std::regex windowThing("ALT\\+|menu|menú|menü|pulsante|button|bouton|schaltfläche|botón|botão|"
                                 "clic|klick",
                                 std::regex::icase);
    const std::set<TKey> marked = MarkedTexts();
    ASSERT_GT(marked.size(), 100u);
    UseConsoleTexts();
    for (const char* code : {"IT", "EN", "FR", "DE", "ES", "PTB"}) {
        SCOPED_TRACE(code);
        ASSERT_EQ(SelectUiLanguage(code), code);
        for (const auto& [context, source] : marked) {
            if (windowsOnly.count(context))
                continue;
            const std::string text = Tr(context.c_str(), source.c_str());
            EXPECT_FALSE(std::regex_search(text, windowThing)) << context << ": " << source << "\n-> " << text;
        }
        for (const std::string& hint : {Tr("Job", TextClearCacheHint), SvnErrorText(-1), SvnErrorText(155009)})
            EXPECT_NE(hint.find("-REBOOTCLEARCACHE"), std::string::npos) << hint;
    }
    SetUiTextVariant(nullptr);
    SelectUiLanguage("IT");
    EXPECT_EQ(Tr("Job", TextClearCacheHint), TextClearCacheHint);
    EXPECT_EQ(SvnErrorText(-1), TextSvnErrorClearCache);
}

TEST(UiText, FormatTextFillsEachPlaceholderOnceInOrder)
{
    struct Case {
        const char* Pattern;
        std::vector<std::string> Args;
        const char* Expected;
    } cases[] = {
        {"%s di %s", {"1", "2"}, "1 di 2"},
        {"%s", {"100%s"}, "100%s"},          // an argument is never read as a pattern
        {"a %s b %s", {"x"}, "a x b "},      // a missing argument leaves its place empty
        {"nessuno", {"x"}, "nessuno"},
        {"%s%s", {"a", "b"}, "ab"},
    };
    for (const Case& c : cases) {
        std::string text;
        switch (c.Args.size()) {
        case 1: text = FormatText(c.Pattern, {c.Args[0]}); break;
        default: text = FormatText(c.Pattern, {c.Args[0], c.Args[1]}); break;
        }
        EXPECT_EQ(text, c.Expected) << c.Pattern;
    }
}

TEST(UiText, WithoutALookupEveryTextIsItsItalianSource)
{
    SetUiTextLookup(nullptr);
    EXPECT_EQ(Tr("MainWindow", "Installa"), "Installa");
    EXPECT_EQ(Tr("MainWindow", nullptr), "");
}

TEST(InterfaceLanguage, TheExtensionOrForXXTheSystemsLocale)
{
    TScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt), lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(InterfaceLanguageCode("EN"), "EN");
    EXPECT_EQ(InterfaceLanguageCode("it"), "IT");
    EXPECT_EQ(InterfaceLanguageCode("XX"), "DE");
    EXPECT_EQ(InterfaceLanguageCode("xx"), "DE");
    EXPECT_EQ(InterfaceLanguageCode(""), "DE");
    {
        TScopedEnv brazil("LC_MESSAGES", "pt_BR.UTF-8");
        EXPECT_EQ(InterfaceLanguageCode("XX"), "PTB");
    }
    {
        TScopedEnv french("LC_ALL", "fr_FR.UTF-8");
        EXPECT_EQ(InterfaceLanguageCode("XX"), "FR");
    }
}
