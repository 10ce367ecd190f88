#pragma once
// What this setup trusts: the maker's public keys it carries (resource MAKERKEYS) and the checks
// made with them before anything is installed. A setup with a key refuses a package description
// (web or offline) that is unsigned, signed by another key or changed after signing, and a data
// file of an offline package that is not the one its signed description lists. A setup without
// a key verifies nothing and says so in its log.
//
// Threading: the keys, the refusal and the kept description are set on the main thread during
// start-up, before any worker exists; afterwards they are only read, from any thread.
#include "Base/Exceptions.h"
#include "Descriptor/FilesDispatcherData.h"
#include "Descriptor/MakerSignature.h"
#include "Descriptor/ReleaseManifest.h"
#include "Utils/ConfigProxy.h"

#include <string>
#include <utility>
#include <vector>

namespace OrvoStore {

// An install refused because what it would install is not what the maker signed: the message
// (Italian, for the log) and the text for the person.
class EReleaseRefused : public ESyncEngineException {
public:
    EReleaseRefused(const std::string& ALogged, std::string AShown)
        : ESyncEngineException(ALogged, CodError), FShown(std::move(AShown))
    {
    }
    const std::string& Shown() const { return FShown; }
    static constexpr int CodError = -2020;

private:
    std::string FShown;
};

// The keys of the running program, read once (also the refusal when its key resource is broken).
const TMakerKeys& SetupMakerKeys();
// Puts other keys in place (tests, and the tools that act for another setup file).
void SetSetupMakerKeys(TMakerKeys AKeys);
bool SetupVerifiesReleases();

// The refusal of the run: the text for the person (translated) and the one for the log (Italian).
// The first refusal counts; it is logged when it is made.
struct TTrustRefusal {
    std::string Shown;
    std::string Logged;
    bool Empty() const { return Logged.empty(); }
};
const TTrustRefusal& ReleaseTrustRefusal();
void RefuseRelease(const TTrustRefusal& ARefusal);
void ClearReleaseTrustRefusal();

// The refusal for the outcome of checking the signature of `AWhat` (a file or an address).
TTrustRefusal SignatureRefusal(TSignatureCheck ACheck, const std::string& AWhat);

// Checks a package description's bytes against its signature file text; a refusal is made (and
// answered false) unless they hold.
bool VerifyPackageDescription(const std::string& ABytes, const std::string& ASignatureText, const std::string& AWhat);

// The verified description of the download server, as published (bytes and signature), kept so
// that an offline package made from its data files carries it.
void KeepSignedDescription(std::string ABytes, std::string ASignatureText);
// The files an offline package made from the web data gets in its "DataFiles/" folder (name,
// bytes): the signed description and its signature; none when nothing was verified or when the
// package is not made of the web data (`AFromWebData` false: its data files are built here).
std::vector<std::pair<std::string, std::string>> SignedDescriptionFilesForPackage(bool AFromWebData);

// The start-up check: logs that nothing is verified when the setup has no key (when
// `ALogUnverified`: once a run, by the process that does the work); for an install from an
// offline package (`AOfflineSetupPath`: the package folder, empty when not offline) verifies
// "DataFiles/Package.info" against its signature and `AExpectedNome`. Answers the refusal of the
// run so far (empty when it may go on).
TTrustRefusal CheckReleaseTrustAtStart(const std::string& AOfflineSetupPath, const std::string& AExpectedNome,
                                       bool ALogUnverified);

// The offline package's verified description; null when the setup verifies nothing.
const TFilesDispatcher* OfflinePackageDescription();
// Raises ESyncEngineException with the refusal when the setup verifies releases and the data
// file `AFile` (named `AName` in the description) is not the one the offline package's signed
// description lists. Any thread.
void CheckOfflineDataFile(const std::string& AName, const std::string& AFile);

// Subversion content: the signed release manifest of `AAppInfo`'s release, fetched from the
// download server (into memory, bounded) and checked (signature, release and revision of the
// descriptor, validity end). Raises EReleaseRefused naming what failed. Worker thread.
TReleaseManifest FetchVerifiedManifest(const TAppInfo& AAppInfo, const TConfigProxy& AConfigProxy);
// An older release than the one installed (`AInstalledRelease`): raises EReleaseRefused naming
// both unless the release's manifest, fetched and checked as FetchVerifiedManifest does, is a
// signed downgrade. Worker thread.
void CheckSignedDowngrade(const TAppInfo& AAppInfo, std::int64_t AInstalledRelease, const TConfigProxy& AConfigProxy);
// Raises EReleaseRefused unless `AFile` (the working copy's `ARel`) has the digest the manifest
// lists for `ARel`.
void CheckManifestFile(const TReleaseManifest& AManifest, const std::string& ARel, const std::string& AFile);
// Raises EReleaseRefused for a file the manifest lists that `AFiles` (relative paths) lacks.
void CheckManifestComplete(const TReleaseManifest& AManifest, const std::vector<std::string>& AFiles,
                           const std::string& AFolder);

} // namespace OrvoStore
