#pragma once
// Conversion between descriptor records and the setup-service document. Reading never trusts
// the document: a field member of any JSON type is converted by the lenient rules of the
// descriptor (unconvertible values become 0, false or the value's JSON text); a structural
// member of the wrong type ("GetInfoSetup" that is no object, "DipendenzeInterne" that is no
// array, ...) raises EAcException with a text that names it. Pure functions, any thread.
#include "Descriptor/AppSetupList.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace OrvoStore {

// Deepest nesting of arrays and objects a document may have; deeper documents are refused
// before parsing (converting such a value back to text would exhaust the stack).
inline constexpr int kMaxJsonDepth = 256;
// Strict parse of a document from outside: false when it is not JSON or nests too deeply.
bool ParseJsonDocument(const std::string& AText, nlohmann::json& ADocument, std::string& AError);
// The JSON parser's own explanation of why AText is no JSON document (with the byte offset of
// the fault; text that is not UTF-8 included), or "" when it is one.
std::string JsonParserMessage(const std::string& AText);

// Lenient conversions of one member value.
std::string JsonAsText(const nlohmann::json& AValue);
bool JsonAsBoolean(const nlohmann::json& AValue);
std::int64_t JsonAsInteger(const nlohmann::json& AValue);
double JsonAsNumber(const nlohmann::json& AValue);

// One descriptor from its object: defaults, then every known member converted; the credentials
// come unscrambled.
TDatiApp ReadDatiAppJson(const nlohmann::json& AObject);
// The master descriptor of a "Response" object: "GetInfoSetup" (else "GetUpgradeSetup")
// "InfoSetup"; an absent "InfoSetup" gives the defaults.
TDatiApp ReadMasterJson(const nlohmann::json& AResponse);
// The dependencies of a "Response" object, sorted by Ordine.
std::unique_ptr<TDatiAppList> ReadDipListJson(const nlohmann::json& AResponse);
// All setups of a "Response" object ("InfoSetupList" or the single "InfoSetup").
std::unique_ptr<TAppSetupList> ReadAppSetupListJson(const nlohmann::json& AResponse);

// The other way: a descriptor object (Booleans as "1"/"0", credentials scrambled), a "Response"
// object for a list of setups, and the whole envelope of a successful answer.
nlohmann::json DatiAppToJson(const TDatiApp& ADatiApp);
nlohmann::json AppSetupToResponseJson(const TAppSetup& ASetup);
nlohmann::json AppSetupListToResponseJson(const TAppSetupList& AList);
nlohmann::json MakeEnvelopeJson(const nlohmann::json& AResponse);

} // namespace OrvoStore
