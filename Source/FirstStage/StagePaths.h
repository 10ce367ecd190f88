#pragma once
// The setup's private temporary area as the program itself finds and checks it (the user's
// TMPDIR, else the cache folder), for the first stage, which runs before any shared library is
// loaded and so reads the user's home folder from /etc/passwd itself. Single-threaded.
#include <string>

namespace OrvoStore::Stage {

// "<temp>/~OrvoStoreSetup/Resource/", each of the two folders made when missing and checked:
// a folder (no link), owned by this user, closed to others. Throws std::runtime_error naming
// the folder otherwise.
std::string PrivateResourceFolder();

// Makes or checks one private folder as above.
void EnsurePrivateFolder(const std::string& path);

} // namespace OrvoStore::Stage
