#pragma once
// Keyless scrambling of values stored in local files (repository address, user and password,
// proxy password). Not encryption: it only keeps the values from being read at a glance.
//
// Format: the value's UTF-16 code units are prefixed with their count as two decimal digits,
// mirrored and XOR-ed with their positions, written as a counted UTF-8 string and turned into
// upper-case hexadecimal. Values of more than 99 code units carry the count as "#<count>#"
// instead of two digits: readers of the two-digit form reject it as a bad length rather than
// returning a cut value, and values of up to 99 code units keep exactly the two-digit bytes.
// Thread-safe.
#include <string>

namespace OrvoStore {

// The scrambled form of a UTF-8 value (never empty).
std::string ScrambleText(const std::string& value);
// The value back; raises EConvertError (bad hexadecimal, bad length) or EStreamError (the
// hexadecimal is no counted string). Callers treat a failure as an empty or absent value.
std::string UnscrambleText(const std::string& scrambled);

} // namespace OrvoStore
