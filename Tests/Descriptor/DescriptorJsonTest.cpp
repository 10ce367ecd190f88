/*
 * Exercises reading and writing the JSON setup descriptor: the envelope with Response, Result and
 * Msg, and inside it GetInfoSetup and GetUpgradeSetup with their InfoSetup record and
 * DipendenzeInterne dependencies. It also covers the lenient conversion of each member into
 * TDatiApp fields and the credential cipher used for repository values. LoadRestFromDataJson comes
 * in a list form filling a TAppSetupList and a single form filling one master TDatiApp plus its
 * dependency list. The list form reports failure as false with a message, while ReadDatiAppJson on
 * one record throws EAcException. Written documents come from AppSetupListToResponseJson wrapped
 * by MakeEnvelopeJson, and the tests parse them back.
 */
#include "Descriptor/CredentialCipher.h"
#include "Descriptor/DescriptorJson.h"
#include "Descriptor/SetupServiceClient.h"
#include "DescriptorSamples.h"

#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <set>

using namespace OrvoStore;
using nlohmann::json;

namespace {

// Parses a document that must succeed: true, an empty message and a filled list.
std::unique_ptr<TAppSetupList> LoadList(const std::string& AText)
{
    std::unique_ptr<TAppSetupList> list;
    std::string message;
    EXPECT_TRUE(TRESTConnect::LoadRestFromDataJson(AText, list, message)) << message;
    EXPECT_EQ(message, "");
    return list;
}

// Parses a document that must fail and returns its message; on failure the list stays null.
std::string LoadListError(const std::string& AText)
{
    std::unique_ptr<TAppSetupList> list;
    std::string message;
    EXPECT_FALSE(TRESTConnect::LoadRestFromDataJson(AText, list, message));
    EXPECT_EQ(list, nullptr);
    return message;
}

// Wraps a response in the service envelope so it parses like a real reply.
std::string Envelope(const json& AResponse) { return MakeEnvelopeJson(AResponse).dump(); }

TDatiApp ReadOne(const json& AObject) { return ReadDatiAppJson(AObject); }

} // namespace

TEST(DescriptorJson, SampleDescriptorReadsMasterAndSortedDependencies)
{
    auto list = LoadList(OrvoTest::CalcSetupJson());
    ASSERT_EQ(list->Count(), 1u);
    const TAppSetup& master = list->GetMaster();
    EXPECT_EQ(master.IDLicenza, "6F1C2B7A-3D4E-4F50-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(master.Id_RilascioOrvoStore, 11516);
    EXPECT_EQ(master.ProgramName, "Calc");
    EXPECT_EQ(master.VersioneStr, "9.00d");
    // Versione is the numeric field, read apart from the display text VersioneStr.
    EXPECT_DOUBLE_EQ(master.Versione, 9.0);
    EXPECT_EQ(master.SvnRev, 4711);
    EXPECT_EQ(master.SvnUser, "calc-reader");
    EXPECT_EQ(master.SvnPwd, "Rd#2026!pass");
    EXPECT_TRUE(master.Is64bit);
    EXPECT_FALSE(master.IsVersioneSviluppo);
    EXPECT_TRUE(master.CreateDesktopShortcut);
    // A JSON null in a text field becomes the text "null".
    EXPECT_EQ(master.logoProvider, "null");
    EXPECT_EQ(master.AppModuli, " Contabilità");
    // The modules text sits between program name and type here.
    EXPECT_EQ(master.AppName(), "Calc Contabilità PRO");

    ASSERT_NE(master.LsDip, nullptr);
    ASSERT_EQ(master.LsDip->size(), 2u);
    // Dependencies come sorted by Ordine, so the first has Ordine 1.
    const TDatiApp& first = *(*master.LsDip)[0];
    const TDatiApp& second = *(*master.LsDip)[1];
    EXPECT_EQ(first.ProgramName, "Stampa Facile");
    EXPECT_EQ(first.Ordine, 1);
    EXPECT_EQ(first.SvnUser, "svc-user");
    EXPECT_EQ(first.SvnPwd, "Svc pwd àè");
    EXPECT_EQ(first.AppName(), "Modulo Stampa Facile – Città");
    EXPECT_DOUBLE_EQ(first.Versione, 1.05);
    EXPECT_EQ(second.ProgramName, "CalcRuntime");
    EXPECT_EQ(second.SvnRev, 812);
    EXPECT_DOUBLE_EQ(second.Versione, 2.1);
    EXPECT_TRUE(second.IsCommonPath);
    EXPECT_FALSE(second.CreateStartShortcut);
    // Absent keys keep the defaults.
    EXPECT_EQ(second.IdProvider, EmptyGuidText);
    EXPECT_FALSE(second.CreateDesktopShortcut);
    EXPECT_EQ(second.DataRilascio, "");
}

TEST(DescriptorJson, WrittenDocumentReadsBackTheSameRecords)
{
    auto list = LoadList(OrvoTest::CalcSetupJson());
    const std::string written = Envelope(AppSetupListToResponseJson(*list));
    // The written document carries the credentials scrambled, never in clear.
    EXPECT_EQ(written.find("Rd#2026!pass"), std::string::npos);
    // The scrambled form is a JSON string, so it is sought in its dumped, quoted form.
    EXPECT_NE(written.find(json(ScrambleCredential("Rd#2026!pass")).dump()), std::string::npos);

    auto again = LoadList(written);
    ASSERT_EQ(again->Count(), 1u);
    // Compared as TDatiApp so that only the record fields count, not the attached dependency list.
    EXPECT_TRUE(static_cast<const TDatiApp&>(again->GetMaster()) == static_cast<const TDatiApp&>(list->GetMaster()));
    ASSERT_EQ(again->GetMaster().LsDip->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_TRUE(*(*again->GetMaster().LsDip)[i] == *(*list->GetMaster().LsDip)[i]) << i;

    // The single form reads the same master and dependencies.
    TDatiApp master;
    std::unique_ptr<TDatiAppList> dips;
    std::string message;
    // The single form takes master and dependencies from the same written document.
    ASSERT_TRUE(TRESTConnect::LoadRestFromDataJson(written, master, dips, message)) << message;
    EXPECT_TRUE(master == static_cast<const TDatiApp&>(list->GetMaster()));
    ASSERT_EQ(dips->size(), 2u);
    EXPECT_EQ((*dips)[0]->ProgramName, "Stampa Facile");
}

TEST(DescriptorJson, SeveralSetupsKeepTheirOrderAndDependencies)
{
    TAppSetupList list;
    for (const char* name : {"Calc", "Calc Lite"}) {
        // A new TAppSetup already has its LsDip list, so dependencies are pushed directly.
        auto setup = std::make_unique<TAppSetup>();
        setup->ProgramName = name;
        auto dip = std::make_unique<TDatiApp>();
        dip->ProgramName = std::string(name) + " runtime";
        setup->LsDip->push_back(std::move(dip));
        list.Add(std::move(setup));
    }
    // Both setups come back in their written order.
    auto again = LoadList(Envelope(AppSetupListToResponseJson(list)));
    ASSERT_EQ(again->Count(), 2u);
    EXPECT_EQ(again->Get(0).ProgramName, "Calc");
    EXPECT_EQ(again->Get(1).ProgramName, "Calc Lite");
    EXPECT_EQ((*again->Get(1).LsDip)[0]->ProgramName, "Calc Lite runtime");

    std::vector<TDatiApp*> all;
    // GetAllDip lists the master's dependencies, then each later setup followed by its own, as
    // pointers into the list; the master itself is left out: here 1 + 2 entries.
    again->GetAllDip(all);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->ProgramName, "Calc runtime");
    EXPECT_EQ(all[1], &again->Get(1));
    EXPECT_EQ(all[2], (*again->Get(1).LsDip)[0].get());

    TDatiApp chosen;
    TDatiAppList* dips = nullptr;
    // GetDatiSetup copies the chosen record and points dips at its dependency list, which stays
    // owned by the list.
    again->GetDatiSetup(1, chosen, dips);
    EXPECT_EQ(chosen.ProgramName, "Calc Lite");
    EXPECT_EQ(dips, again->Get(1).LsDip.get());
    TDatiApp untouched;
    untouched.ProgramName = "keep";
    // An index of -1 leaves the target record as it was.
    again->GetDatiSetup(-1, untouched, dips);
    EXPECT_EQ(untouched.ProgramName, "keep");
}

TEST(DescriptorJson, MemberValuesConvertLeniently)
{
    struct TBoolCase { json Value; bool Expected; };
    // Text is true only for "1" or "true" in any case, so "-1" and "yes" are false; numbers are
    // true when nonzero, fractions included; null is false.
    for (const auto& c : std::vector<TBoolCase>{{"0", false}, {"1", true}, {"TRUE", true}, {"true", true},
                                                {"-1", false}, {"yes", false}, {true, true}, {false, false},
                                                {0, false}, {-3, true}, {0.5, true}, {nullptr, false}})
        EXPECT_EQ(ReadOne({{"IsTest", c.Value}}).IsTest, c.Expected) << c.Value.dump();

    struct TIntCase { json Value; std::int64_t Expected; };
    // Doubles round half to even (2.5 gives 2, 3.5 gives 4, -2.5 gives -2); text must be a whole
    // signed number; out of range, as 1e30 or 20 digits, and null give 0; true gives 1.
    for (const auto& c : std::vector<TIntCase>{{2.5, 2}, {3.5, 4}, {-2.5, -2}, {"12", 12}, {"-7", -7},
                                               {"1.5", 0}, {"12a", 0}, {"", 0}, {nullptr, 0}, {true, 1},
                                               {false, 0}, {1e30, 0},
                                               {"99999999999999999999", 0}, {1234567890123LL, 1234567890123LL}})
        EXPECT_EQ(ReadOne({{"Id_RilascioOrvoStore", c.Value}}).Id_RilascioOrvoStore, c.Expected) << c.Value.dump();
    // 32-bit fields keep the low 32 bits, except the revision: one that does not fit, has a
    // fraction or is no number names no revision and is refused; 0 or less is the latest.
    EXPECT_EQ(ReadOne({{"SPKMinVersion", 4294967296LL + 5}}).SPKMinVersion, 5);
    EXPECT_EQ(ReadOne({{"SvnRev", "2147483647"}}).SvnRev, 2147483647);
    EXPECT_EQ(ReadOne({{"SvnRev", -2}}).SvnRev, -2);
    EXPECT_EQ(ReadOne({{"SvnRev", 0}}).SvnRev, 0);
    // A double with no fraction is a valid revision.
    EXPECT_EQ(ReadOne({{"SvnRev", 7.0}}).SvnRev, 7);
    // Refused in turn: 2^32 + 5 too wide, 2.5 a fraction, text that is no number, a boolean, and
    // one below the 32-bit minimum.
    for (const json& revision : {json(4294967296LL + 5), json(2.5), json("latest"), json(true), json(-2147483649LL)})
        EXPECT_THROW(ReadOne({{"SvnRev", revision}}), EAcException) << revision.dump();
    // A structure is no value of any field, and no text holds control characters.
    for (const char* key : {"IsTest", "Id_RilascioOrvoStore", "AppProgramName", "AppVersione"})
        for (const json& structure : {json::object(), json::array({1, "a"})})
            EXPECT_THROW(ReadOne({{key, structure}}), EAcException) << key << " " << structure.dump();
    // Each holds a control character, the last one from the C1 range as two UTF-8 bytes.
    for (const char* text : {"3.00\n", "a\x1b[31m", "tab\there", "c1\xc2\x85"})
        EXPECT_THROW(ReadOne({{"AppVersioneStr", text}}), EAcException) << text;
    // 4294967295 is 2^32 - 1; its low 32 bits read as a signed int are -1.
    EXPECT_EQ(ReadOne({{"Ordine", 4294967295LL}}).Ordine, -1);

    struct TTextCase { json Value; std::string Expected; };
    // Non-text values become their JSON text; UTF-8 text passes unchanged.
    for (const auto& c : std::vector<TTextCase>{{nullptr, "null"}, {12, "12"}, {"àè €", "àè €"}, {true, "true"}})
        EXPECT_EQ(ReadOne({{"AppProgramName", c.Value}}).ProgramName, c.Expected) << c.Value.dump();

    struct TNumberCase { json Value; double Expected; };
    // Text must use a point, so "1,25" gives 0; "inf", other text that is no number, booleans and
    // null give 0 too.
    for (const auto& c : std::vector<TNumberCase>{{1.25, 1.25}, {"1.25", 1.25}, {"1,25", 0}, {"abc", 0},
                                                  {true, 0}, {nullptr, 0}, {"inf", 0}, {7, 7}})
        EXPECT_DOUBLE_EQ(ReadOne({{"AppVersione", c.Value}}).Versione, c.Expected) << c.Value.dump();
}

TEST(DescriptorJson, EnvelopeAndStructureFailuresGiveClearMessages)
{
    const std::string prefix = "Error parsing JSON File\n\n";
    // Text that is not JSON, empty text included, counts as no response.
    EXPECT_EQ(LoadListError("this is not JSON"), prefix + "No Response from REST service");
    EXPECT_EQ(LoadListError(""), prefix + "No Response from REST service");
    // With Result false the service's Msg is shown as given.
    EXPECT_EQ(LoadListError(R"({"Response":{},"Result":false,"Msg":"Licenza scaduta"})"), prefix + "Licenza scaduta");
    // A missing Result, or a top level that is not an object, is reported as an unexpected
    // response.
    EXPECT_EQ(LoadListError(R"({"Response":{}})"), prefix + "Risposta REST anomala");
    EXPECT_EQ(LoadListError(R"([1,2])"), prefix + "Risposta REST anomala");
    // Result true without Response names the missing member.
    EXPECT_NE(LoadListError(R"({"Result":true})").find("Response"), std::string::npos);

    // Each has a wrong shape: GetInfoSetup no object, InfoSetup no object, DipendenzeInterne no
    // array or holding a non-object, InfoSetupList no array or holding null.
    for (const char* response : {R"({"GetInfoSetup":"x"})", R"({"GetInfoSetup":{"InfoSetup":[]}})",
                                 R"({"GetInfoSetup":{"InfoSetup":{},"DipendenzeInterne":{}}})",
                                 R"({"GetInfoSetup":{"InfoSetup":{},"DipendenzeInterne":[3]}})",
                                 R"({"GetInfoSetup":{"InfoSetupList":{}}})",
                                 R"({"GetInfoSetup":{"InfoSetupList":[null]}})"}) {
        const std::string message = LoadListError(Envelope(json::parse(response)));
        EXPECT_EQ(message.rfind(prefix, 0), 0u) << response;
        EXPECT_GT(message.size(), prefix.size()) << response;
    }
}

TEST(DescriptorJson, DeeplyNestedDocumentsAreRefusedNotCrashing)
{
    // Builds an envelope whose AppProgramName is ADepth nested empty arrays.
    const auto nested = [](int ADepth) {
        return R"({"Response":{"GetInfoSetup":{"InfoSetup":{"AppProgramName":)" + std::string(ADepth, '[') +
               std::string(ADepth, ']') + R"(}}},"Result":true})";
    };
    // 100000 levels are refused with a depth message instead of being parsed.
    EXPECT_NE(LoadListError(nested(100000)).find("nests more than 256 levels"), std::string::npos);
    // Brackets inside strings do not count.
    auto list = LoadList(R"({"Response":{"GetInfoSetup":{"InfoSetup":{"AppProgramName":")" + std::string(5000, '[') +
                         R"("}}},"Result":true})");
    EXPECT_EQ(list->GetMaster().ProgramName, std::string(5000, '['));
    // Within the limit the nesting is parsed, and a structure is still no name.
    EXPECT_NE(LoadListError(nested(200)).find("a single value is expected"), std::string::npos);
}

TEST(DescriptorJson, MissingInfoSetupAndUpgradeOnlyDocuments)
{
    // No "InfoSetup": the list is empty, the single form gives the defaults.
    auto list = LoadList(Envelope({{"GetInfoSetup", json::object()}}));
    EXPECT_TRUE(list->Empty());
    TDatiApp master;
    // A prior value shows that the single form resets the master instead of keeping it.
    master.ProgramName = "old";
    std::unique_ptr<TDatiAppList> dips;
    std::string message;
    ASSERT_TRUE(TRESTConnect::LoadRestFromDataJson(Envelope({{"GetInfoSetup", json::object()}}), master, dips, message));
    EXPECT_TRUE(master == TDatiApp());
    EXPECT_TRUE(dips->empty());

    // "GetUpgradeSetup" alone: no list entry, but the single form reads it, and its dependencies
    // join those of "GetInfoSetup" in every case.
    const json upgrade = {{"InfoSetup", {{"AppProgramName", "Calc"}}},
                          {"DipendenzeInterne", json::array({{{"AppProgramName", "U3"}, {"Ordine", 3}}})}};
    EXPECT_TRUE(LoadList(Envelope({{"GetUpgradeSetup", upgrade}}))->Empty());
    ASSERT_TRUE(TRESTConnect::LoadRestFromDataJson(Envelope({{"GetUpgradeSetup", upgrade}}), master, dips, message));
    EXPECT_EQ(master.ProgramName, "Calc");
    ASSERT_EQ(dips->size(), 1u);

    const json both = {{"GetInfoSetup", {{"InfoSetup", {{"AppProgramName", "Main"}}},
                                         {"DipendenzeInterne", json::array({{{"AppProgramName", "I1"}, {"Ordine", 1}},
                                                                            {{"AppProgramName", "I2"}, {"Ordine", 2}}})}}},
                       {"GetUpgradeSetup", upgrade}};
    // Here GetInfoSetup gives the master; from the upgrade only its dependency U3 is used, after
    // I1 and I2.
    auto withUpgrade = LoadList(Envelope(both));
    ASSERT_EQ(withUpgrade->Count(), 1u);
    EXPECT_EQ(withUpgrade->GetMaster().ProgramName, "Main");
    const auto& all = *withUpgrade->GetMaster().LsDip;
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->ProgramName, "I1");
    EXPECT_EQ(all[1]->ProgramName, "I2");
    EXPECT_EQ(all[2]->ProgramName, "U3");
}

TEST(DescriptorJson, DependenciesAreSortedBySignedOrdine)
{
    json dips = json::array();
    // Orders are given out of sequence, one of them negative.
    for (int ordine : {3, 1, -4, 2})
        dips.push_back({{"AppProgramName", "D" + std::to_string(ordine)}, {"Ordine", ordine}});
    auto list = LoadList(Envelope({{"GetInfoSetup", {{"InfoSetup", json::object()}, {"DipendenzeInterne", dips}}}}));
    std::vector<std::string> names;
    for (const auto& dip : *list->GetMaster().LsDip)
        names.push_back(dip->ProgramName);
    // Ordine sorts as a signed value, so -4 comes first.
    EXPECT_EQ(names, (std::vector<std::string>{"D-4", "D1", "D2", "D3"}));
}

TEST(CredentialCipher, TablesArePermutationsOfTheSameCharacters)
{
    const std::string_view a = CredentialTableScrambled(), b = CredentialTableClear();
    ASSERT_EQ(a.size(), 92u);
    ASSERT_EQ(b.size(), 92u);
    // No character repeats and both tables hold the same set, so mapping one onto the other is a
    // one-to-one substitution.
    EXPECT_EQ(std::set<char>(a.begin(), a.end()).size(), 92u);
    EXPECT_EQ(std::set<char>(a.begin(), a.end()), std::set<char>(b.begin(), b.end()));
    EXPECT_NE(a, b);

    for (const std::string& clear :
         std::vector<std::string>{"", "calc-reader", "P@ss w0rd!~", "Città €", std::string(300, 'x')}) {
        // Substitution keeps the length, and unscrambling restores the text; only strings over
        // three characters must change visibly.
        const std::string scrambled = ScrambleCredential(clear);
        EXPECT_EQ(scrambled.size(), clear.size());
        EXPECT_EQ(UnscrambleCredential(scrambled), clear);
        if (clear.size() > 3) {
            EXPECT_NE(scrambled, clear);
        }
    }
    // Characters outside the tables pass unchanged: blank, double quote, backslash, non-ASCII.
    EXPECT_EQ(UnscrambleCredential(" \"\\àè"), " \"\\àè");
    // Unscrambling the first character of the scrambled table gives the first of the clear table,
    // so the tables pair by position.
    EXPECT_EQ(UnscrambleCredential(std::string(1, a[0])), std::string(1, b[0]));
}
