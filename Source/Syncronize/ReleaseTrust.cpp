/*
 * Checks what a setup installs against its maker's keys and keeps the outcome in one process-wide
 * state. SetupMakerKeys loads the keys on first use. CheckReleaseTrustAtStart verifies the offline
 * package description once, and CheckOfflineDataFile compares each data file's SHA-256 with it.
 * For a release fetched from the server, FetchVerifiedManifest downloads and verifies the signed
 * manifest, which CheckManifestFile, CheckManifestComplete and CheckSignedDowngrade then hold
 * files and releases against. The start checks record the first refusal through RefuseRelease for
 * later callers to read, while the other checks throw EReleaseRefused at once.
 */
#include "Syncronize/ReleaseTrust.h"

#include "Utils/FileTree.h"

#include "Base/TextUtils.h"
#include "Base/UiText.h"
#include "Descriptor/AppInfo.h"
#include "Descriptor/DownloadSettings.h"
#include "Descriptor/PackageDescriptionWriter.h"
#include "Session/SetupLog.h"
#include "Syncronize/WebCDDispatch.h"
#include "Transfer/Sha256.h"

#include <ctime>
#include <initializer_list>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace OrvoStore {
namespace {

// %s: the file or address concerned.
constexpr const char* TextUnsigned =
    TrNoop("Trust", "\"%s\" non porta la firma del produttore: non è stato installato nulla.");
constexpr const char* TextMalformed =
    TrNoop("Trust", "La firma di \"%s\" non è leggibile: non è stato installato nulla.");
constexpr const char* TextUnknownKey =
    TrNoop("Trust", "\"%s\" è firmato con una chiave che questo setup non conosce: non è stato installato nulla.");
constexpr const char* TextChanged =
    TrNoop("Trust", "\"%s\" è stato modificato dopo la firma del produttore: non è stato installato nulla.");
constexpr const char* TextNotThisRelease =
    TrNoop("Trust", "\"%s\" non descrive questa versione del setup: non è stato installato nulla.");
constexpr const char* TextDataFileChanged =
    TrNoop("Trust", "Il file di dati \"%s\" non è quello firmato dal produttore: non è stato installato nulla.");
constexpr const char* TextManifestMissing =
    TrNoop("Trust", "Il manifesto del rilascio \"%s\" non si può scaricare: non è stato installato nulla.");
constexpr const char* TextManifestOtherRelease =
    TrNoop("Trust", "Il manifesto \"%s\" è di un altro rilascio: non è stato installato nulla.");
constexpr const char* TextManifestExpired =
    TrNoop("Trust", "Il manifesto \"%s\" è scaduto: non è stato installato nulla.");
constexpr const char* TextFileNotSigned =
    TrNoop("Trust", "Il file \"%s\" non è quello firmato dal produttore nel manifesto del rilascio: non è stato "
                    "installato nulla.");
// %s: the application, the release offered, the release installed.
constexpr const char* TextOlderRelease =
    TrNoop("Trust", "\"%s\" offre il rilascio %s, precedente a quello installato (%s), senza un downgrade firmato "
                    "dal produttore: non è stato installato nulla.");
constexpr const char* TextKeysUnreadable =
    TrNoop("Trust", "Le chiavi del produttore di questo setup non sono leggibili: non è stato installato nulla.");

// A package description names a handful of data files; its signature three short lines.
constexpr std::size_t MaxDescriptionBytes = 1024 * 1024;
// A manifest holds one line of about 100 bytes per file: room for half a million files.
constexpr std::size_t MaxManifestBytes = 64 * 1024 * 1024;

// Keys stays unset until SetupMakerKeys first runs, and Refusal stays empty until the first
// RefuseRelease. The description bytes and signature are kept as given for
// SignedDescriptionFilesForPackage. OfflineDescription is set only once a signed description has
// passed.
struct TTrustState {
    std::optional<TMakerKeys> Keys;
    TTrustRefusal Refusal;
    std::string DescriptionBytes, DescriptionSignature;
    std::unique_ptr<TFilesDispatcher> OfflineDescription;
};

TTrustState& State()
{
    // A function-local static: every caller in the process shares this one state, built on the
    // first call.
    static TTrustState state;
    return state;
}

TTrustRefusal MakeRefusal(const char* APattern, std::initializer_list<std::string> AValues)
{
    // Fills the same values into the pattern as passed through Tr and into the pattern as written,
    // giving the two texts of the refusal.
    return {FormatText(Tr("Trust", APattern), AValues), FormatText(APattern, AValues)};
}

TTrustRefusal MakeRefusal(const char* APattern, const std::string& AWhat)
{
    return MakeRefusal(APattern, {AWhat});
}

[[noreturn]] void Refuse(const TTrustRefusal& ARefusal, const std::string& ADetail = {})
{
    // The detail goes only into the logged text, in brackets: logged "X" with detail "chiave K"
    // becomes "X [chiave K]"; the shown text is unchanged.
    throw EReleaseRefused(ARefusal.Logged + (ADetail.empty() ? "" : " [" + ADetail + "]"), ARefusal.Shown);
}

// Fetches AAddress into ABytes with one GET on AClient (the stored proxy, the download
// server's authorities), at most AMax bytes; false when it cannot be had. Kept in memory: a
// manifest is read once, right away, and a resumable download's partial file and settling
// pauses would cost more than the check itself.
bool FetchSmallText(TCurlHTTPClient& AClient, const std::string& AAddress, std::size_t AMax, std::string& ABytes)
{
    ABytes.clear();
    bool tooLong = false;
    try {
        const THTTPTransferResult result = AClient.Get(AAddress, [&](const char* AData, std::size_t ASize) {
            // Past AMax the callback answers false to stop the transfer, and tooLong lets the
            // catch log the size limit in place of the exception text.
            if (ABytes.size() + ASize > AMax) {
                tooLong = true;
                return false;
            }
            ABytes.append(AData, ASize);
            return true;
        });
        // A body counts only with status 200 and a transfer that was not aborted; any other answer
        // is logged with its status.
        if (result.StatusCode == 200 && !result.Aborted)
            return true;
        WriteLogError("Firma", "[" + AAddress + "] status " + std::to_string(result.StatusCode), 0);
    } catch (const std::exception& e) {
        WriteLogError("Firma", "[" + AAddress + "] " + (tooLong ? "oltre " + std::to_string(AMax) + " byte" : e.what()),
                      0);
    }
    // Clears whatever part arrived, so a false answer always leaves ABytes empty.
    ABytes.clear();
    return false;
}

} // namespace

const TMakerKeys& SetupMakerKeys()
{
    TTrustState& state = State();
    if (!state.Keys) {
        try {
            state.Keys = TMakerKeys::OfSetup("");
        } catch (const std::exception& e) {
            // A broken key list trusts nothing: the run is refused, not left unverified.
            state.Keys = TMakerKeys();
            TTrustRefusal refusal = MakeRefusal(TextKeysUnreadable, "");
            refusal.Logged += std::string(" ") + e.what();
            RefuseRelease(refusal);
        }
    }
    return *state.Keys;
}

// Replaces the keys; later SetupMakerKeys calls return these without loading.
void SetSetupMakerKeys(TMakerKeys AKeys) { State().Keys = std::move(AKeys); }

// A refusal already recorded counts as verifying, so empty keys after a failed load still leave
// every check active.
bool SetupVerifiesReleases() { return !SetupMakerKeys().Empty() || !State().Refusal.Empty(); }

const TTrustRefusal& ReleaseTrustRefusal() { return State().Refusal; }

void RefuseRelease(const TTrustRefusal& ARefusal)
{
    // Only the first refusal is kept and logged; later ones are dropped without a log until
    // ClearReleaseTrustRefusal empties it.
    if (!State().Refusal.Empty())
        return;
    State().Refusal = ARefusal;
    WriteLogError("Firma", ARefusal.Logged, EReleaseRefused::CodError);
}

void ClearReleaseTrustRefusal() { State().Refusal = {}; }

TTrustRefusal SignatureRefusal(TSignatureCheck ACheck, const std::string& AWhat)
{
    // Maps each failing check to its message; scValid gives an empty refusal.
    switch (ACheck) {
    case TSignatureCheck::scUnsigned: return MakeRefusal(TextUnsigned, AWhat);
    case TSignatureCheck::scMalformed: return MakeRefusal(TextMalformed, AWhat);
    case TSignatureCheck::scUnknownKey: return MakeRefusal(TextUnknownKey, AWhat);
    case TSignatureCheck::scBadSignature: return MakeRefusal(TextChanged, AWhat);
    case TSignatureCheck::scValid: break;
    }
    return {};
}

bool VerifyPackageDescription(const std::string& ABytes, const std::string& ASignatureText, const std::string& AWhat)
{
    std::string keyId;
    // keyId is logged on success and, when CheckSignatureFile filled it, added to the logged text
    // of the refusal.
    const TSignatureCheck check = CheckSignatureFile(SetupMakerKeys(), ABytes, ASignatureText, keyId);
    if (check == TSignatureCheck::scValid) {
        WriteLog(stlgExistsWebCD, "Firma verificata: " + AWhat + " (chiave " + keyId + ")");
        return true;
    }
    TTrustRefusal refusal = SignatureRefusal(check, AWhat);
    if (!keyId.empty())
        refusal.Logged += " [chiave " + keyId + "]";
    // Records the refusal instead of throwing; the caller gets false and can read
    // ReleaseTrustRefusal.
    RefuseRelease(refusal);
    return false;
}

void KeepSignedDescription(std::string ABytes, std::string ASignatureText)
{
    State().DescriptionBytes = std::move(ABytes);
    State().DescriptionSignature = std::move(ASignatureText);
}

std::vector<std::pair<std::string, std::string>> SignedDescriptionFilesForPackage(bool AFromWebData)
{
    const TTrustState& state = State();
    // Gives the two files only for a run from web data with both parts kept: the description under
    // OfflinePackageDescriptionName and its signature under that name plus SignatureFileSuffix.
    if (!AFromWebData || state.DescriptionBytes.empty() || state.DescriptionSignature.empty())
        return {};
    const std::string name = OfflinePackageDescriptionName;
    return {{name, state.DescriptionBytes}, {name + SignatureFileSuffix, state.DescriptionSignature}};
}

TTrustRefusal CheckReleaseTrustAtStart(const std::string& AOfflineSetupPath, const std::string& AExpectedNome,
                                       bool ALogUnverified)
{
    const TMakerKeys& keys = SetupMakerKeys();
    // With no keys and nothing refused, the setup verifies nothing and the answer is an empty
    // refusal.
    if (keys.Empty() && State().Refusal.Empty()) {
        if (ALogUnverified)
            WriteLogError("Firma", "Il setup non porta chiavi del produttore: nulla di quanto installa viene verificato", 0);
        return {};
    }
    // Skipped once a description has passed or any refusal is recorded, so repeated calls read the
    // files only until one of these holds.
    if (!AOfflineSetupPath.empty() && State().Refusal.Empty() && !State().OfflineDescription) {
        const std::string file = AOfflineSetupPath + "DataFiles/" + OfflinePackageDescriptionName;
        const std::string bytes = ReadSmallFile(file, MaxDescriptionBytes);
        const std::string signature = ReadSmallFile(file + SignatureFileSuffix, MaxDescriptionBytes);
        // An empty description is refused as unsigned, whatever the signature file holds.
        if (bytes.empty()) {
            RefuseRelease(MakeRefusal(TextUnsigned, file));
        } else if (VerifyPackageDescription(bytes, signature, file)) {
            auto description = std::make_unique<TFilesDispatcher>();
            // A valid signature is not enough: the text must load and IsEqualNome must accept
            // AExpectedNome, otherwise the refusal says it does not describe this release.
            if (description->LoadText(bytes) && description->IsEqualNome(AExpectedNome))
                State().OfflineDescription = std::move(description);
            else
                RefuseRelease(MakeRefusal(TextNotThisRelease, file));
        }
    }
    // Returns the recorded refusal, which may come from an earlier call or from the key load.
    return State().Refusal;
}

// Null until CheckReleaseTrustAtStart has kept a verified description.
const TFilesDispatcher* OfflinePackageDescription() { return State().OfflineDescription.get(); }

void CheckOfflineDataFile(const std::string& AName, const std::string& AFile)
{
    if (!SetupVerifiesReleases())
        return;
    const TFilesDispatcher* description = OfflinePackageDescription();
    // Without a description, or with AName not listed in it, listed is null and the file is
    // refused.
    const TDispFile* listed = description ? description->FindDataFile(AName) : nullptr;
    std::string actual;
    try {
        actual = Sha256OfFile(AFile);
    } catch (const std::exception&) {
        // An unreadable file is not the one that was signed.
    }
    // The listed digest is trimmed and lower-cased before the comparison; an unreadable file
    // leaves actual empty and is refused.
    if (listed && !actual.empty() && actual == TextLowerCase(Trim(listed->HashSha256)))
        return;
    const TTrustRefusal refusal = MakeRefusal(TextDataFileChanged, AFile);
    // Throws at once without recording in the shared state; the logged text carries the computed
    // digest, which is empty for an unreadable file.
    throw EReleaseRefused(refusal.Logged + " [sha256 " + actual + "]", refusal.Shown);
}

TReleaseManifest FetchVerifiedManifest(const TAppInfo& AAppInfo, const TConfigProxy& AConfigProxy)
{
    const std::string address = TDownloadSettings::Load().Base + ReleaseManifestPath(AAppInfo);
    auto client = NewHTTPClient(AConfigProxy);
    std::string bytes, signature;
    // A failed or empty fetch refuses the release.
    if (!FetchSmallText(client->HTTPClient(), address, MaxManifestBytes, bytes) || bytes.empty())
        Refuse(MakeRefusal(TextManifestMissing, address));
    // The result of this fetch is not checked: a signature that could not be had stays empty and
    // goes to CheckSignatureFile as it is.
    FetchSmallText(client->HTTPClient(), address + SignatureFileSuffix, MaxDescriptionBytes, signature);
    std::string keyId;
    const TSignatureCheck check = CheckSignatureFile(SetupMakerKeys(), bytes, signature, keyId);
    if (check != TSignatureCheck::scValid)
        Refuse(SignatureRefusal(check, address), keyId.empty() ? std::string() : "chiave " + keyId);
    TReleaseManifest manifest;
    std::string error;
    // A manifest that does not parse is refused with the malformed-signature message and the
    // parser's error as detail.
    if (!ParseReleaseManifest(bytes, manifest, error))
        Refuse(SignatureRefusal(TSignatureCheck::scMalformed, address), error);
    const TDatiApp& dati = AAppInfo.DatiApp;
    // Both the release and the revision must match those of the running setup.
    if (manifest.Release != dati.Id_RilascioOrvoStore || manifest.Revision != dati.SvnRev)
        Refuse(MakeRefusal(TextManifestOtherRelease, address),
               "rilascio " + std::to_string(manifest.Release) + " revisione " + std::to_string(manifest.Revision) +
                   ", atteso " + std::to_string(dati.Id_RilascioOrvoStore) + " revisione " +
                   std::to_string(dati.SvnRev));
    // The manifest is valid up to and including ValidEnd; ValidUntil only supplies the text of the
    // detail.
    if (std::time(nullptr) > manifest.ValidEnd)
        Refuse(MakeRefusal(TextManifestExpired, address), "ValidoFino " + manifest.ValidUntil);
    return manifest;
}

void CheckSignedDowngrade(const TAppInfo& AAppInfo, std::int64_t AInstalledRelease, const TConfigProxy& AConfigProxy)
{
    const TDatiApp& dati = AAppInfo.DatiApp;
    std::string detail = "manifesto senza Downgrade";
    try {
        // Passes only when a verified manifest allows the downgrade. Any refusal from the fetch
        // becomes the detail of the older-release refusal, so the caller always sees that one
        // message.
        if (FetchVerifiedManifest(AAppInfo, AConfigProxy).Downgrade) {
            WriteLog(stlgSvnDownLoad, "Downgrade firmato dal produttore: " + dati.ProgramName + " dal rilascio " +
                                          std::to_string(AInstalledRelease) + " al " +
                                          std::to_string(dati.Id_RilascioOrvoStore));
            return;
        }
    } catch (const EReleaseRefused& e) {
        detail = e.what();
    }
    Refuse(MakeRefusal(TextOlderRelease, {dati.ProgramName, std::to_string(dati.Id_RilascioOrvoStore),
                                          std::to_string(AInstalledRelease)}),
           detail);
}

void CheckManifestFile(const TReleaseManifest& AManifest, const std::string& ARel, const std::string& AFile)
{
    const auto listed = AManifest.Files.find(ARel);
    std::string actual;
    try {
        actual = Sha256OfFile(AFile);
    } catch (const std::exception&) {
        // An unreadable file is not the one that was signed.
    }
    // A path that is not listed, or a digest that differs (compared exactly, without the case
    // folding CheckOfflineDataFile applies), refuses the file.
    if (listed == AManifest.Files.end() || actual != listed->second)
        Refuse(MakeRefusal(TextFileNotSigned, ARel), "sha256 " + actual);
}

void CheckManifestComplete(const TReleaseManifest& AManifest, const std::vector<std::string>& AFiles,
                           const std::string& AFolder)
{
    // Each file the manifest lists must be among AFiles; extra files in AFiles are not checked
    // here, and the first missing one, in the manifest's iteration order, refuses the release.
    const std::set<std::string> present(AFiles.begin(), AFiles.end());
    for (const auto& [rel, digest] : AManifest.Files)
        if (!present.count(rel))
            Refuse(MakeRefusal(TextFileNotSigned, rel), "mancante in " + AFolder);
}

} // namespace OrvoStore
