/*
 * Converts between descriptor records and the setup service's JSON document. Reading walks the
 * field table of DatiAppFields: each key found is refused when it holds a structure or a string
 * with control characters, and is otherwise converted by the JsonAs* function that matches the
 * member's type; the revision and the credentials are then handled on their own. Response objects
 * are read by finding "GetInfoSetup" (or "GetUpgradeSetup") and taking the master, its
 * dependencies or a list of setups, where each list element is itself shaped like a response.
 * Writing produces the same shapes, so a list written by AppSetupListToResponseJson has the form
 * ReadAppSetupListJson reads.
 */
#include "Descriptor/DescriptorJson.h"

#include "Descriptor/DatiAppFields.h"
#include "Descriptor/CredentialCipher.h"
#include "Base/Exceptions.h"
#include "Base/TextUtils.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <type_traits>
#include <variant>

namespace OrvoStore {

using nlohmann::json;

namespace {

// Folds only A-Z to lower case and is true only when both texts end together: "TRUE" matches
// "true", but "truex" does not.
bool EqualsIgnoringAsciiCase(const std::string& A, const char* B)
{
    std::size_t i = 0;
    for (; i < A.size() && B[i]; ++i) {
        char a = A[i], b = B[i];
        if (a >= 'A' && a <= 'Z') a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return i == A.size() && !B[i];
}

// Signed decimal integer, the whole text; false for anything else (overflow included).
bool ParseDecimalInteger(const std::string& AText, std::int64_t& AValue)
{
    const char* first = AText.data();
    const char* last = first + AText.size();
    // from_chars takes no leading '+', so one is skipped here; spaces are not skipped, so " 7" and
    // "7 " give false, and so does "9223372036854775808", which is out of range.
    if (first != last && *first == '+')
        ++first;
    if (first == last)
        return false;
    auto [end, error] = std::from_chars(first, last, AValue);
    return error == std::errc() && end == last;
}

// A JSON member that must be an object when present; nullptr when absent.
const json* FindObject(const json& AParent, const char* AKey, const char* AParentName)
{
    // Absence and a value of the wrong type are kept apart: absence gives null so the caller can
    // fall back, while a non-object throws, naming the member and its parent.
    auto it = AParent.find(AKey);
    if (it == AParent.end())
        return nullptr;
    if (!it->is_object())
        throw EAcException(std::string("The member \"") + AKey + "\" of \"" + AParentName +
                           "\" is not a JSON object");
    return &*it;
}

void RequireObject(const json& AValue, const char* AName)
{
    if (!AValue.is_object())
        throw EAcException(std::string("\"") + AName + "\" is not a JSON object");
}

void AppendDipList(const json* AInfo, const char* AInfoName, TDatiAppList& AList)
{
    // A missing parent or a missing "DipendenzeInterne" adds nothing; elements are appended in
    // document order, and the sorting is left to ReadDipListJson.
    if (!AInfo)
        return;
    auto it = AInfo->find("DipendenzeInterne");
    if (it == AInfo->end())
        return;
    if (!it->is_array())
        throw EAcException(std::string("The member \"DipendenzeInterne\" of \"") + AInfoName +
                           "\" is not a JSON array");
    for (const json& element : *it) {
        if (!element.is_object())
            throw EAcException(std::string("An element of \"") + AInfoName +
                               "\".\"DipendenzeInterne\" is not a JSON object");
        AList.push_back(std::make_unique<TDatiApp>(ReadDatiAppJson(element)));
    }
}

std::unique_ptr<TAppSetup> ReadAppSetup(const json& AResponse)
{
    auto setup = std::make_unique<TAppSetup>(false);
    // The assignment to the TDatiApp base replaces only the descriptor fields; the dependency list
    // is read separately from the same object.
    static_cast<TDatiApp&>(*setup) = ReadMasterJson(AResponse);
    setup->LsDip = ReadDipListJson(AResponse);
    return setup;
}

json DipListToJson(const TAppSetup& ASetup)
{
    json array = json::array();
    if (ASetup.LsDip)
        for (const auto& dip : *ASetup.LsDip)
            array.push_back(DatiAppToJson(*dip));
    return array;
}

// The deepest nesting of "[" and "{" outside strings (the text need not be valid JSON).
int JsonNestingDepth(const std::string& AText)
{
    // Brackets inside strings are skipped by tracking quotes and backslash escapes, and only the
    // maximum depth is kept. Example: {"a":["[["]} gives 2, because the two brackets inside the
    // string are not counted.
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (char c : AText) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

bool ParseJsonDocument(const std::string& AText, json& ADocument, std::string& AError)
{
    // The depth is checked before parsing, so no value deeper than kMaxJsonDepth is ever built.
    if (JsonNestingDepth(AText) > kMaxJsonDepth) {
        AError = "The JSON document nests more than " + std::to_string(kMaxJsonDepth) + " levels deep";
        return false;
    }
    // With exceptions turned off, invalid input leaves a discarded value instead of throwing, and
    // the next test turns that into false.
    ADocument = json::parse(AText, nullptr, false);
    if (ADocument.is_discarded()) {
        AError = "No Response from REST service";
        return false;
    }
    return true;
}

std::string JsonParserMessage(const std::string& AText)
{
    // Same depth limit as ParseJsonDocument, then a parse that throws, whose exception text
    // carries the parser's explanation; the parsed value itself is discarded.
    if (JsonNestingDepth(AText) > kMaxJsonDepth)
        return "the document nests more than " + std::to_string(kMaxJsonDepth) + " levels deep";
    try {
        const json parsed = json::parse(AText);
        (void)parsed;
    } catch (const json::exception& e) {
        return e.what();
    }
    return {};
}

std::string JsonAsText(const json& AValue)
{
    // A string gives its content without quotes; any other value gives its JSON text, so 12 gives
    // "12" and true gives "true".
    return AValue.is_string() ? AValue.get<std::string>() : AValue.dump();
}

bool JsonAsBoolean(const json& AValue)
{
    // A number is true when it is nonzero; a string is true only when it is "1" or "true" in any
    // letter case, so "yes" and "0" are false; objects and arrays are always true; null is false.
    switch (AValue.type()) {
    case json::value_t::boolean:
        return AValue.get<bool>();
    case json::value_t::number_integer:
        return AValue.get<std::int64_t>() != 0;
    case json::value_t::number_unsigned:
        return AValue.get<std::uint64_t>() != 0;
    case json::value_t::number_float:
        return AValue.get<double>() != 0;
    case json::value_t::string: {
        const auto& text = AValue.get_ref<const std::string&>();
        return text == "1" || EqualsIgnoringAsciiCase(text, "true");
    }
    case json::value_t::object:
    case json::value_t::array:
        return true;
    default:
        return false;
    }
}

std::int64_t JsonAsInteger(const json& AValue)
{
    switch (AValue.type()) {
    case json::value_t::boolean:
        return AValue.get<bool>() ? 1 : 0;
    case json::value_t::number_integer:
        return AValue.get<std::int64_t>();
    case json::value_t::number_unsigned:
        // Values above INT64_MAX wrap around in this conversion: 18446744073709551615 gives -1.
        return static_cast<std::int64_t>(AValue.get<std::uint64_t>());
    case json::value_t::number_float: {
        // Halves go to the even neighbour (the default rounding mode); values beyond the 64-bit
        // range cannot be converted and give 0.
        const double rounded = std::nearbyint(AValue.get<double>());
        // NaN fails both comparisons and so also gives 0, and 2^63 is excluded because it does not
        // fit. Examples: 2.5 gives 2, 3.5 gives 4 and 1e19 gives 0.
        if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0))
            return 0;
        return static_cast<std::int64_t>(rounded);
    }
    case json::value_t::string: {
        std::int64_t value = 0;
        // "12" gives 12, while "12.0", " 12" and "0x1F" give 0.
        return ParseDecimalInteger(AValue.get_ref<const std::string&>(), value) ? value : 0;
    }
    default:
        return 0;
    }
}

double JsonAsNumber(const json& AValue)
{
    // A string must parse completely to a finite value: "1.5" gives 1.5, while "1e999", "nan",
    // "1,5" and " 1" give 0.
    if (AValue.is_number())
        return AValue.get<double>();
    if (AValue.is_string()) {
        const auto& text = AValue.get_ref<const std::string&>();
        double value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value,
                                            std::chars_format::general);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size() && std::isfinite(value))
            return value;
    }
    return 0;
}

namespace {

[[noreturn]] void RefuseField(const char* AKey, const json& AValue, const std::string& AReason)
{
    // The value is shown as compact JSON with invalid UTF-8 replaced, and is cut to 120 characters
    // plus "..." so that a long value does not swell the message.
    std::string shown = AValue.dump(-1, ' ', false, json::error_handler_t::replace);
    if (shown.size() > 120)
        shown = shown.substr(0, 120) + "...";
    throw EAcException(std::string("The value of \"") + AKey + "\" cannot be used (" + shown + "): " + AReason);
}

// A revision is a whole number of 32 bits (0 or less: the latest); anything else names none.
bool IsRevisionValue(const json& AValue)
{
    std::int64_t revision = 0;
    // An integer is taken as it is; a float only when it is whole and below 2^32 in size (12.0
    // passes, 12.5 does not); a string only as a complete decimal integer ("42" passes, "4.2" does
    // not). Booleans and null name no revision.
    if (AValue.is_number_integer() || AValue.is_number_unsigned())
        revision = JsonAsInteger(AValue);
    else if (AValue.is_number_float() && std::trunc(AValue.get<double>()) == AValue.get<double>() &&
             std::fabs(AValue.get<double>()) < 4294967296.0)
        revision = static_cast<std::int64_t>(AValue.get<double>());
    else if (!AValue.is_string() || !ParseDecimalInteger(AValue.get_ref<const std::string&>(), revision))
        return false;
    // Needed because JsonAsInteger wraps large unsigned values: 18446744073709551615 would become
    // -1 and pass the range test below.
    if (AValue.is_number_unsigned() && AValue.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX))
        return false;
    // Example: 2147483648 and 3000000000.0 are refused, and -1 is kept.
    return revision >= INT32_MIN && revision <= INT32_MAX;
}

} // namespace

TDatiApp ReadDatiAppJson(const json& AObject)
{
    RequireObject(AObject, "InfoSetup");
    TDatiApp dati;
    // Fields absent from the object keep their defaults, and keys that are not in the table are
    // never looked at.
    for (const TDatiAppField& field : DatiAppFields()) {
        auto it = AObject.find(field.JsonKey);
        if (it == AObject.end())
            continue;
        const json& value = *it;
        // Every field holds one value: a structure is refused, never turned into text.
        if (value.is_object() || value.is_array())
            RefuseField(field.JsonKey, value, "a single value is expected");
        if (value.is_string() && HasControlCharacters(value.get_ref<const std::string&>()))
            RefuseField(field.JsonKey, value, "control characters are not allowed");
        // The member pointer type picks the conversion at compile time. A 32-bit member keeps the
        // low 32 bits of the 64-bit value, so 4294967297 becomes 1.
        std::visit(
            [&](auto member) {
                using TValue = std::remove_reference_t<decltype(dati.*member)>;
                if constexpr (std::is_same_v<TValue, std::string>)
                    dati.*member = JsonAsText(value);
                else if constexpr (std::is_same_v<TValue, bool>)
                    dati.*member = JsonAsBoolean(value);
                else if constexpr (std::is_same_v<TValue, double>)
                    dati.*member = JsonAsNumber(value);
                else if constexpr (std::is_same_v<TValue, std::int32_t>)
                    dati.*member = static_cast<std::int32_t>(static_cast<std::uint32_t>(JsonAsInteger(value)));
                else
                    dati.*member = JsonAsInteger(value);
            },
            field.Member);
    }
    // A revision that is no whole 32-bit number names no revision: keeping its low bits or its
    // rounded value would install another one.
    if (auto it = AObject.find("SvnRev"); it != AObject.end() && !it->is_null() && !IsRevisionValue(*it))
        RefuseField("SvnRev", *it, "the revision must be a whole number of 32 bits (0 or less: the latest)");
    // The loop stored the scrambled text from the document, so the credentials are unscrambled
    // only after all the fields have been converted.
    dati.SvnUser = UnscrambleCredential(dati.SvnUser);
    dati.SvnPwd = UnscrambleCredential(dati.SvnPwd);
    return dati;
}

TDatiApp ReadMasterJson(const json& AResponse)
{
    RequireObject(AResponse, "Response");
    // "GetInfoSetup" wins, and "GetUpgradeSetup" is consulted only when "GetInfoSetup" is absent;
    // either one present but not an object throws.
    const json* info = FindObject(AResponse, "GetInfoSetup", "Response");
    const char* infoName = "GetInfoSetup";
    if (!info) {
        info = FindObject(AResponse, "GetUpgradeSetup", "Response");
        infoName = "GetUpgradeSetup";
    }
    // No info object, or one without "InfoSetup", gives a default descriptor rather than an error.
    if (!info)
        return TDatiApp();
    if (const json* master = FindObject(*info, "InfoSetup", infoName))
        return ReadDatiAppJson(*master);
    return TDatiApp();
}

std::unique_ptr<TDatiAppList> ReadDipListJson(const json& AResponse)
{
    RequireObject(AResponse, "Response");
    auto list = std::make_unique<TDatiAppList>();
    // Unlike ReadMasterJson, this takes dependencies from both members, those of "GetInfoSetup"
    // first; the stable sort orders them by Ordine and keeps that order among equal values.
    AppendDipList(FindObject(AResponse, "GetInfoSetup", "Response"), "GetInfoSetup", *list);
    AppendDipList(FindObject(AResponse, "GetUpgradeSetup", "Response"), "GetUpgradeSetup", *list);
    std::stable_sort(list->begin(), list->end(),
                     [](const auto& a, const auto& b) { return a->Ordine < b->Ordine; });
    return list;
}

std::unique_ptr<TAppSetupList> ReadAppSetupListJson(const json& AResponse)
{
    RequireObject(AResponse, "Response");
    auto list = std::make_unique<TAppSetupList>();
    const json* info = FindObject(AResponse, "GetInfoSetup", "Response");
    // A response without "GetInfoSetup" gives an empty list; "GetUpgradeSetup" is never consulted
    // here.
    if (!info)
        return list;
    if (auto it = info->find("InfoSetupList"); it != info->end()) {
        if (!it->is_array())
            throw EAcException("The member \"InfoSetupList\" of \"GetInfoSetup\" is not a JSON array");
        for (const json& element : *it) {
            if (!element.is_object())
                throw EAcException("An element of \"GetInfoSetup\".\"InfoSetupList\" is not a JSON object");
            // Each element is passed whole because it has the shape of a response, with its own
            // "GetInfoSetup".
            list->Add(ReadAppSetup(element));
        }
    } else if (info->contains("InfoSetup")) {
        // In the single form the whole response is passed, and ReadAppSetup finds "GetInfoSetup"
        // in it again.
        list->Add(ReadAppSetup(AResponse));
    }
    return list;
}

json DatiAppToJson(const TDatiApp& ADatiApp)
{
    json object = json::object();
    for (const TDatiAppField& field : DatiAppFields()) {
        std::visit(
            [&](auto member) {
                using TValue = std::remove_cvref_t<decltype(ADatiApp.*member)>;
                // Booleans are written as "1" and "0", which JsonAsBoolean reads back as true and
                // false; other members keep their JSON type.
                if constexpr (std::is_same_v<TValue, bool>)
                    object[field.JsonKey] = (ADatiApp.*member) ? "1" : "0";
                else
                    object[field.JsonKey] = ADatiApp.*member;
            },
            field.Member);
    }
    // Whatever the loop wrote under these two keys is replaced by the scrambled credential, so
    // these lines must follow the loop.
    object["SvnUser"] = ScrambleCredential(ADatiApp.SvnUser);
    object["SvnPwd"] = ScrambleCredential(ADatiApp.SvnPwd);
    return object;
}

json AppSetupToResponseJson(const TAppSetup& ASetup)
{
    json info = json::object();
    info["InfoSetup"] = DatiAppToJson(ASetup);
    info["DipendenzeInterne"] = DipListToJson(ASetup);
    return json{{"GetInfoSetup", info}};
}

json AppSetupListToResponseJson(const TAppSetupList& AList)
{
    // Exactly one setup is written in the single "InfoSetup" form, and any other count, zero
    // included, as "InfoSetupList"; ReadAppSetupListJson accepts both forms.
    if (AList.Count() == 1)
        return AppSetupToResponseJson(AList.GetMaster());
    json setups = json::array();
    for (std::size_t i = 0; i < AList.Count(); ++i)
        setups.push_back(AppSetupToResponseJson(AList.Get(i)));
    return json{{"GetInfoSetup", json{{"InfoSetupList", setups}}}};
}

json MakeEnvelopeJson(const json& AResponse)
{
    return json{{"Response", AResponse}, {"Result", true}, {"Msg", nullptr}};
}

} // namespace OrvoStore
