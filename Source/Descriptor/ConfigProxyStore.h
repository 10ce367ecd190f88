#pragma once
// The stored proxy settings: section "Proxy" of the shared Config.ini under the maker's folder
// ("ExistProxy", "Host", "Port", "Username", and "Password" as "|=|" + the scrambled password).
// Every transfer of the program uses them: the Subversion engine, the downloads and the setup
// service. Any thread; the file is shared between processes and written whole.
#include "Utils/ConfigProxy.h"

#include <string>

namespace OrvoStore {

// The shared configuration file: <system drive>Orvo/_ConfigStore/Config.ini.
std::string SharedConfigFile();

// The stored settings; a cleared record when the file or the section is missing. A password
// stored in clear is taken as it is and the file is rewritten with it scrambled; a password
// that cannot be unscrambled reads as empty.
TConfigProxy LoadConfigProxy();
// Writes the five keys into the section "Proxy" (other sections and keys are kept), owner-only.
// False when the file cannot be written.
bool SaveConfigProxy(const TConfigProxy& AConfigProxy);

} // namespace OrvoStore
