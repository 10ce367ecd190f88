// The maker's keys and signatures: the detached signature file checked against the keys a setup
// carries (each way of failing named apart), and orvostore-pack making keys, carrying public keys
// in a setup and signing a package description.
#include "Descriptor/MakerSignature.h"
#include "Platform/ResourceBundle.h"

#include "Fixtures/RunTool.h"
#include "Fixtures/TestEnvironment.h"
#include "Security/SecuritySupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace OrvoStore;
namespace fs = std::filesystem;

namespace {

// Builds a key list from the public-key lines of the given keys, in the order passed. It parses
// them as the setup does, so the checks meet a list shaped like a carried one.
TMakerKeys KeysOf(std::initializer_list<const TEd25519Key*> AKeys)
{
    std::string text;
    for (const TEd25519Key* key : AKeys)
        text += PublicKeyLine(*key);
    return TMakerKeys::Parse(text);
}

// Keeps only the permission bits, including setuid, setgid and sticky, so the result compares
// directly with 0600 or 0644. stat follows a link at the path.
mode_t ModeOf(const std::string& AFile)
{
    struct stat st {};
    stat(AFile.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(MakerSignature, EachWayOfFailingIsToldApart)
{
    const TEd25519Key maker = TEd25519Key::Generate();
    const TEd25519Key next = TEd25519Key::Generate();
    const TEd25519Key stranger = TEd25519Key::Generate();
    const std::string bytes = "<pacchettoSetup><nome>Calc_30200</nome></pacchettoSetup>\n";
    // One valid signature file over the bytes. It is the base for the altered and unchanged cases.
    const std::string signature = SignatureFileText(maker, bytes);
    std::string changedSignature = signature;
    // The label "\nSignature: " is 12 characters long, so find + 12 is the value's first character
    // and find + 13 its second. An 'A' becomes 'B' and any other character becomes 'A', so the
    // value always differs.
    char& changed = changedSignature[changedSignature.find("\nSignature: ") + 13];
    changed = changed == 'A' ? 'B' : 'A';

    // Each case supplies its own key list, so the same signature can be valid under one list and
    // unknown under another. In the rotation case the signing key is listed second.
    struct TCase {
        const char* Name;
        TMakerKeys Keys;
        std::string Bytes, Signature;
        TSignatureCheck Expected;
    } cases[] = {
        {"signed by the carried key", KeysOf({&maker}), bytes, signature, TSignatureCheck::scValid},
        {"either key during a rotation", KeysOf({&next, &maker}), bytes, signature, TSignatureCheck::scValid},
        {"one byte of the file changed", KeysOf({&maker}), bytes + " ", signature, TSignatureCheck::scBadSignature},
        {"the signature itself changed", KeysOf({&maker}), bytes, changedSignature, TSignatureCheck::scBadSignature},
        {"no signature", KeysOf({&maker}), bytes, "", TSignatureCheck::scUnsigned},
        {"signed by another key", KeysOf({&maker}), bytes, SignatureFileText(stranger, bytes),
         TSignatureCheck::scUnknownKey},
        {"not a signature file", KeysOf({&maker}), bytes, "<html>404</html>", TSignatureCheck::scMalformed},
        {"no key line", KeysOf({&maker}), bytes, "OrvoStore-Signature: 1\nSignature: AAAA\n",
         TSignatureCheck::scMalformed},
    };
    for (const TCase& c : cases) {
        // The key identifier is an output of the check. It is not compared in this test.
        std::string keyId;
        EXPECT_EQ(CheckSignatureFile(c.Keys, c.Bytes, c.Signature, keyId), c.Expected) << c.Name;
    }
}

TEST(MakerSignature, AKeyListHoldsAtMostTwoValidKeys)
{
    const TEd25519Key a = TEd25519Key::Generate(), b = TEd25519Key::Generate(), c = TEd25519Key::Generate();
    // A comment line and a blank line between keys are accepted. Two keys are the limit.
    EXPECT_EQ(TMakerKeys::Parse("# maker\n" + PublicKeyLine(a) + "\n" + PublicKeyLine(b)).Entries().size(), 2u);
    // Three valid keys are refused outright rather than cut down to two.
    EXPECT_THROW(TMakerKeys::Parse(PublicKeyLine(a) + PublicKeyLine(b) + PublicKeyLine(c)), EAcException);
    EXPECT_THROW(TMakerKeys::Parse("ed25519 AAAA\n"), EAcException);
    // Swaps the line's first eight characters for "rsa ", changing the key type while the key text
    // stays.
    EXPECT_THROW(TMakerKeys::Parse("rsa " + PublicKeyLine(a).substr(8)), EAcException);
}

TEST(MakerSignature, ThePackToolMakesKeysAndCarriesThePublicOneInTheSetup)
{
    const std::string dir = OrvoTest::TestDir() + "/keys/";
    fs::create_directories(dir);
    const auto made = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--new-key", dir + "maker.key"});
    ASSERT_EQ(made.ExitCode, 0) << made.Output;
    // The private key is readable only by its owner, and the public one by everyone.
    EXPECT_EQ(ModeOf(dir + "maker.key"), 0600u);
    EXPECT_EQ(ModeOf(dir + "maker.key.pub"), 0644u);
    const std::string privateKey = OrvoTest::ReadFile(dir + "maker.key");
    // A second --new-key on the same path must fail and leave the private key byte for byte as it
    // was.
    const auto again = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--new-key", dir + "maker.key"});
    EXPECT_NE(again.ExitCode, 0);
    EXPECT_EQ(OrvoTest::ReadFile(dir + "maker.key"), privateKey) << "a key is never overwritten";

    // Packed with the public key, the setup carries it.
    const std::string descriptor = dir + "descriptor.json";
    OrvoTest::WriteFile(descriptor, OrvoTest::SampleDescriptorText());
    const std::string setup = dir + "setup";
    const auto packed = OrvoTest::RunTool({ORVOSTORE_PACK_EXE, "--template", ORVOSTORE_SETUP_EXE, "--descriptor",
                                           descriptor, "--output", setup, "--public-key", dir + "maker.key.pub"});
    ASSERT_EQ(packed.ExitCode, 0) << packed.Output;
    // The public key is read back from the packed setup. Its identifier must match the one derived
    // from the private key, which shows that the .pub file is that key's pair.
    const TMakerKeys carried = TMakerKeys::OfSetup(setup);
    const TEd25519Key signer = TEd25519Key::FromPrivatePem(privateKey);
    ASSERT_EQ(carried.Entries().size(), 1u);
    EXPECT_EQ(carried.Entries()[0].Id, KeyIdOf(signer));
    EXPECT_NE(packed.Output.find(KeyIdOf(signer)), std::string::npos) << packed.Output;
    // Packing writes the key into the output only. The template setup stays without one.
    EXPECT_TRUE(TMakerKeys::OfSetup(ORVOSTORE_SETUP_EXE).Empty()) << "the template stays without a key";
}
