/*
 * Signs and checks setup-service answers. Signing removes any old "Firma", dumps the rest and adds
 * the signature of that text. Checking repeats the same removal and dump before verifying, so both
 * sides work on the same bytes. Once the signature is valid, the check reads the validity end and
 * the downgrade permission from Response, and ServiceAnswerRefusal turns each refusal into a
 * message.
 */
#include "Descriptor/SignedServiceAnswer.h"

#include "Base/Exceptions.h"

#include <nlohmann/json.hpp>


namespace OrvoStore {
namespace {

constexpr const char* SignatureMember = "Firma";

// Accepts true, "1", "true" or the integer 1; anything else, including "True" or 1.0, counts as
// false.
bool IsTrue(const nlohmann::json& AValue)
{
    if (AValue.is_boolean())
        return AValue.get<bool>();
    if (AValue.is_string())
        return AValue.get<std::string>() == "1" || AValue.get<std::string>() == "true";
    return AValue.is_number_integer() && AValue.get<long long>() == 1;
}

} // namespace

std::string SignServiceAnswer(const TEd25519Key& AKey, const std::string& AJson)
{
    // Parsing without exceptions yields a discarded value for bad text; that value is not an
    // object, so it raises here.
    nlohmann::json document = nlohmann::json::parse(AJson, nullptr, false);
    if (!document.is_object())
        throw EAcException("The answer is not a JSON object");
    document.erase(SignatureMember);
    const std::string canonical = document.dump();
    document[SignatureMember] = {{"KeyId", KeyIdOf(AKey)}, {"Signature", Base64Encode(AKey.Sign(canonical))}};
    return document.dump();
}

TAnswerCheck CheckServiceAnswer(const TMakerKeys& AKeys, const std::string& AJson, std::int64_t AInstalledRelease,
                                std::int64_t AOfferedRelease, std::time_t ANow)
{
    nlohmann::json document = nlohmann::json::parse(AJson, nullptr, false);
    if (!document.is_object())
        return TAnswerCheck::acMalformed;
    const auto signature = document.find(SignatureMember);
    if (signature == document.end())
        return TAnswerCheck::acUnsigned;
    // Every structural problem, including base64 that will not decode, is reported as acMalformed
    // before any key is looked up.
    if (!signature->is_object() || !signature->contains("KeyId") || !signature->contains("Signature") ||
        !(*signature)["KeyId"].is_string() || !(*signature)["Signature"].is_string())
        return TAnswerCheck::acMalformed;
    std::string raw;
    if (!Base64Decode((*signature)["Signature"].get<std::string>(), raw))
        return TAnswerCheck::acMalformed;
    const TEd25519Key* key = AKeys.Find((*signature)["KeyId"].get<std::string>());
    if (!key)
        return TAnswerCheck::acUnknownKey;
    // Removing Firma before dumping reproduces the text that SignServiceAnswer signed, so a change
    // to any other member makes verification fail.
    document.erase(SignatureMember);
    if (!key->Verify(document.dump(), raw))
        return TAnswerCheck::acBadSignature;
    // Signed: what it says about validity and downgrade is the maker's.
    const nlohmann::json& response = document.contains("Response") ? document["Response"] : nlohmann::json();
    std::time_t end = 0;
    if (!response.is_object() || !response.contains("ValidoFino") || !response["ValidoFino"].is_string() ||
        !ParseUtcTime(response["ValidoFino"].get<std::string>(), end))
        return TAnswerCheck::acNoValidityEnd;
    // The end itself still counts as valid: ANow equal to end passes, and one second later gives
    // acExpired.
    if (ANow > end)
        return TAnswerCheck::acExpired;
    // With nothing installed (0), no release is older. Offering 118 where 120 is installed passes
    // only with a true Downgrade.
    if (AOfferedRelease < AInstalledRelease && !(response.contains("Downgrade") && IsTrue(response["Downgrade"])))
        return TAnswerCheck::acOlderRelease;
    return TAnswerCheck::acValid;
}

std::string ServiceAnswerRefusal(TAnswerCheck ACheck)
{
    switch (ACheck) {
    case TAnswerCheck::acValid: return {};
    case TAnswerCheck::acUnsigned: return "Risposta del servizio non firmata dal produttore";
    case TAnswerCheck::acMalformed: return "Firma della risposta del servizio non leggibile";
    case TAnswerCheck::acUnknownKey: return "Risposta del servizio firmata con una chiave sconosciuta";
    case TAnswerCheck::acBadSignature: return "Risposta del servizio modificata dopo la firma del produttore";
    case TAnswerCheck::acNoValidityEnd: return "Risposta del servizio senza scadenza (ValidoFino)";
    case TAnswerCheck::acExpired: return "Risposta del servizio scaduta";
    case TAnswerCheck::acOlderRelease:
        return "Il servizio offre un rilascio precedente a quello installato senza un downgrade firmato";
    }
    // Reached only for a value outside the enumerators.
    return {};
}

} // namespace OrvoStore
