#pragma once
// Makes a file or folder that cannot be removed or changed, for tests of failures while
// deleting or writing. A process whose root powers override permissions uses the immutable
// attribute (chattr +i); any other process (another user, or root without CAP_DAC_OVERRIDE)
// makes the folder read-only (for a file: its parent folder). The protection is lifted when the
// object goes out of scope, so the test folder can still be cleaned up.
// Used on the test's main thread.
#include <string>

namespace OrvoTest {

class TUndeletable {
public:
    // Protects `path` (a file: it cannot be deleted; a folder: nothing can be created or
    // deleted inside it). When Active() is false, see RerunWithoutRootPowers, then skip the
    // test with Reason().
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

// For root without the immutable attribute (a container, a file system without it): runs the
// current test again in a copy of this program started through setpriv without the
// capabilities that override permissions, where a read-only folder does the job. Answers false
// when that cannot be done (not root, already such a copy, no setpriv); otherwise true, with
// the copy's verdict in `passed` and its output in `output`.
bool RerunWithoutRootPowers(bool& passed, std::string& output);

} // namespace OrvoTest
