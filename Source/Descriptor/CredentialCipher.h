#pragma once
// The character substitution that hides the repository credentials inside a setup descriptor.
// Two tables of the same 92 characters (printable ASCII without blank, double quote and
// backslash) in two different orders; the setup service and the packing tool scramble with the
// same pair. Characters outside the tables are copied unchanged, so the result has as many
// characters as the input. This is obfuscation, not encryption. Pure functions, any thread.
#include <string>
#include <string_view>

namespace OrvoStore {

// The document form back to clear text: a character of the first table becomes the character at
// the same position of the second.
std::string UnscrambleCredential(std::string_view AScrambled);
// Clear text to the document form (the inverse of UnscrambleCredential).
std::string ScrambleCredential(std::string_view AClear);

// The tables themselves, exposed for checks.
std::string_view CredentialTableScrambled();
std::string_view CredentialTableClear();

} // namespace OrvoStore
