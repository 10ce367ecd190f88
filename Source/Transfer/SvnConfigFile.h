#pragma once
// Edits one value of a Subversion run-time configuration file ("servers", "config"): INI
// sections "[name]" and "key = value" lines, "#" comments. Everything else in the file is kept
// as it was. Called by one thread at a time per file.
#include <string>

namespace OrvoStore {

// Sets key in section to value, adding the section or the key when missing. Throws EOSError
// when the file cannot be read or written.
void WriteSvnConfigValue(const std::string& fileName, const std::string& section,
                         const std::string& key, const std::string& value);

} // namespace OrvoStore
