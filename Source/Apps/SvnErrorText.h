#pragma once
// The user's text for the code of a Subversion failure (a Subversion status code or one of the
// program's own negative codes), in the interface language: a fixed table; every code not in it
// gives the empty text.
// Pure function, any thread.
#include <string>

namespace OrvoStore {

std::string SvnErrorText(int ACodError);
// The same text in Italian, for the log.
std::string SvnErrorTextItalian(int ACodError);

} // namespace OrvoStore
