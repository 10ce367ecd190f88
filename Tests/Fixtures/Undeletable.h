#pragma once
// Makes a file or folder that cannot be removed or changed, for tests of failures while
// deleting or writing. As root, permissions do not stop anything, so the immutable attribute
// (chattr +i) is used; as another user the parent folder is made read-only. The protection is
// lifted when the object goes out of scope, so the test folder can still be cleaned up.
// Used on the test's main thread.
#include <string>

namespace OrvoTest {

class TUndeletable {
public:
    // Protects `path` (a file: it cannot be deleted; a folder: nothing can be created or
    // deleted inside it). Check Active() and skip the test with Reason() when it is false.
    explicit TUndeletable(const std::string& path);
    ~TUndeletable();
    TUndeletable(const TUndeletable&) = delete;
    TUndeletable& operator=(const TUndeletable&) = delete;

    bool Active() const { return FActive; }
    const std::string& Reason() const { return FReason; }

private:
    std::string FPath;   // what was protected (the file, or the folder made read-only)
    bool FActive = false;
    bool FImmutable = false;
    unsigned FOldMode = 0;
    std::string FReason;
};

} // namespace OrvoTest
