#pragma once
// Credentials written into addresses ("http://user:password@host/") never reach a log, a
// report or a message: every text bound for one passes through MaskUrlCredentials. Pure text
// function; any thread.
#include <string>

namespace OrvoStore {

// The text with the user information of every "scheme://user[:password]@host" address replaced
// by "***" ("http://***@host/"); everything else unchanged.
std::string MaskUrlCredentials(const std::string& AText);

} // namespace OrvoStore
