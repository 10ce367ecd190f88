// Setup-service answers that name a release, signed by the maker (orvostore-pack --sign-answer)
// and served by the service fixture: the client with the setup's keys takes only an answer that
// is signed by them, still valid, and does not offer an older release than the installed one
// unless the maker signed a downgrade. Each refusal names what failed.
#include "Descriptor/SetupServiceClient.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/SetupServiceFixture.h"
#include "Fixtures/TestEnvironment.h"
#include "Security/SecuritySupport.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kOfferedRelease = 11516; // the sample descriptor's release

class SignedServiceAnswer : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dir = OrvoTest::TestDir() + "/answers/";
        fs::create_directories(Dir);
        for (const char* key : {"maker.key", "stranger.key"})
            ASSERT_EQ(OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--new-key", Dir + key}).ExitCode, 0);
        Keys = TMakerKeys::Parse(OrvoTest::ReadFile(Dir + "maker.key.pub"));
    }

    // The sample answer with `AResponseMembers` put into "Response", signed with `AKey` (none:
    // unsigned), served as GetInfoSetup/<AId>.
    void Publish(const std::string& AId, const nlohmann::json& AResponseMembers, const std::string& AKey)
    {
        nlohmann::json answer = nlohmann::json::parse(OrvoTest::SampleDescriptorText());
        for (const auto& [name, value] : AResponseMembers.items())
            answer["Response"][name] = value;
        const std::string plain = Dir + AId + ".plain";
        OrvoTest::WriteFile(plain, answer.dump(2));
        if (AKey.empty()) {
            fs::copy_file(plain, Dir + AId + ".json");
            return;
        }
        const auto signedAnswer = OrvoTest::RunTool(
            {ORVOSTORE_PACK_EXE, "--sign-answer", plain, "--sign", Dir + AKey, "--out", Dir + AId + ".json"});
        ASSERT_EQ(signedAnswer.ExitCode, 0) << signedAnswer.Output;
    }

    std::string Dir;
    TMakerKeys Keys;
};

} // namespace

TEST_F(SignedServiceAnswer, OnlyAValidSignedAnswerForANewerReleaseIsTaken)
{
    const nlohmann::json valid = {{"ValidoFino", "2099-01-01T00:00:00Z"}};
    Publish("signed", valid, "maker.key");
    Publish("unsigned", valid, "");
    Publish("stranger", valid, "stranger.key");
    Publish("expired", {{"ValidoFino", "2020-01-01T00:00:00Z"}}, "maker.key");
    Publish("no-end", nlohmann::json::object(), "maker.key");
    Publish("downgrade", {{"ValidoFino", "2099-01-01T00:00:00Z"}, {"Downgrade", "1"}}, "maker.key");
    Publish("changed", valid, "maker.key");
    {
        // The release offered is raised after signing.
        std::string text = OrvoTest::ReadFile(Dir + "changed.json");
        const std::string from = "\"Id_RilascioOrvoStore\":" + std::to_string(kOfferedRelease);
        ASSERT_NE(text.find(from), std::string::npos);
        text.replace(text.find(from), from.size(), "\"Id_RilascioOrvoStore\":99999");
        OrvoTest::WriteFile(Dir + "changed.json", text);
    }
    OrvoTest::TSetupServiceOptions options;
    options.DescriptorsDir = Dir;
    OrvoTest::TSetupServiceFixture service(options);

    struct TRow {
        const char* Id;
        std::int64_t Installed;
        const char* Refusal; // empty: taken
    } rows[] = {
        {"signed", 0, ""},
        {"signed", kOfferedRelease - 1, ""},
        {"signed", kOfferedRelease + 1, "precedente a quello installato"},
        {"downgrade", kOfferedRelease + 1, ""},
        {"unsigned", 0, "non firmata"},
        {"stranger", 0, "chiave sconosciuta"},
        {"changed", 0, "modificata dopo la firma"},
        {"expired", 0, "scaduta"},
        {"no-end", 0, "senza scadenza"},
    };
    for (const TRow& row : rows) {
        const std::string name = std::string(row.Id) + " over installed " + std::to_string(row.Installed);
        TAnswerGuard guard;
        guard.Keys = &Keys;
        guard.InstalledRelease = row.Installed;
        try {
            const auto list = TRESTConnect::GetInfoSetupList(row.Id, 0, guard);
            EXPECT_STREQ(row.Refusal, "") << name;
            EXPECT_EQ(list->GetMaster().Id_RilascioOrvoStore, kOfferedRelease) << name;
        } catch (const ERESTException& e) {
            EXPECT_NE(std::string(row.Refusal), "") << name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(row.Refusal), std::string::npos) << name << ": " << e.what();
        }
    }
    // A client without keys takes every answer, as before.
    EXPECT_NO_THROW(TRESTConnect::GetInfoSetupList("unsigned", 0));
}
