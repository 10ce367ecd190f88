#pragma once
// A setup-service answer that names a release, signed by the maker. The document carries the
// member "Firma": {"KeyId": "<key id>", "Signature": "<base64>"}, the Ed25519 signature of the
// document's canonical form without "Firma": the JSON text as nlohmann::json::dump() writes it
// (members sorted by name, no blanks, UTF-8). Inside "Response" the maker puts:
//   "ValidoFino": "YYYY-MM-DDTHH:MM:SSZ"  the end of the answer's validity (UTC), always;
//   "Downgrade": "1"                      only when the release offered may replace a newer one.
// A signed answer past its validity end, or offering a release lower than the installed one
// without a signed downgrade, is refused like a forged one: a stale answer replayed for ever,
// or an old release offered as new, gets nothing installed.
// Pure data work; any thread.
#include "Descriptor/MakerSignature.h"

#include <cstdint>
#include <ctime>
#include <string>

namespace OrvoStore {

enum class TAnswerCheck {
    acValid,
    acUnsigned,
    acMalformed,
    acUnknownKey,
    acBadSignature,
    acNoValidityEnd,
    acExpired,
    acOlderRelease,
};

// The document text with "Firma" set (any earlier one replaced); raises EAcException when the
// text is not a JSON object.
std::string SignServiceAnswer(const TEd25519Key& AKey, const std::string& AJson);

// Checks an answer offering release AOfferedRelease to a machine where AInstalledRelease is
// installed (0: none) at time ANow.
TAnswerCheck CheckServiceAnswer(const TMakerKeys& AKeys, const std::string& AJson, std::int64_t AInstalledRelease,
                                std::int64_t AOfferedRelease, std::time_t ANow);

// The refusal text of a check (Italian, as the service's own messages).
std::string ServiceAnswerRefusal(TAnswerCheck ACheck);

// What a client of the service needs to check an answer; no keys: nothing is checked.
struct TAnswerGuard {
    const TMakerKeys* Keys = nullptr;
    std::int64_t InstalledRelease = 0;
};

} // namespace OrvoStore
