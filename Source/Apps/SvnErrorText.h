#pragma once
// The user's text for the code of a Subversion failure (a Subversion status code or one of the
// program's own negative codes): a fixed table; every code not in it gives the empty text.
// Pure function, any thread.
#include <string>

namespace OrvoStore {

std::string SvnErrorText(int ACodError);

} // namespace OrvoStore
