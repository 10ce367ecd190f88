#pragma once
// Every stored field of a descriptor, listed once: its key in the setup service's JSON, its
// attribute in the installation record (XML) and the member that holds it. The order is the
// record's attribute order; the JSON document is keyed by name and has no order of its own.
// Constant data; any thread.
#include "Descriptor/DatiApp.h"

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace OrvoStore {

using TDatiAppMember = std::variant<std::string TDatiApp::*, std::int64_t TDatiApp::*, std::int32_t TDatiApp::*,
                                    double TDatiApp::*, bool TDatiApp::*>;

struct TDatiAppField {
    const char* JsonKey;
    const char* XmlName;        // null: the installation record does not keep it
    TDatiAppMember Member;
    bool XmlScrambled = false;  // stored scrambled in the record ("URL", "User", "Pwd")
    bool XmlAfterDll = false;   // written after the record's "DllVersione"
};

std::span<const TDatiAppField> DatiAppFields();

} // namespace OrvoStore
