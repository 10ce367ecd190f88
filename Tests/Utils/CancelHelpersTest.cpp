/*
 * Checks the cancel helpers. AskCancel answers false when there is no handler; otherwise it calls
 * the handler with cancel false, opcNone and no exception, and returns the cancel flag the handler
 * leaves. CancelWithError calls the handler with cancel true, opcError and the exception it was
 * given. A last test checks that the root and temp variables point at per-test folders.
 */
#include "Utils/CancelHelpers.h"
#include "Base/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace OrvoStore;

TEST(CancelHelpers, AskCancelAnswersWhatTheHandlerLeft)
{
    EXPECT_FALSE(AskCancel(nullptr));
    TOpCancel seenOp = TOpCancel::opcError;
    bool seenCancel = true;
    auto stopper = [&](bool& cancel, TOpCancel& op, const std::exception* e) {
        seenCancel = cancel;
        seenOp = op;
        EXPECT_EQ(e, nullptr);
        cancel = true;
        op = TOpCancel::opcPause;
    };
    // The handler also sets opcPause, but only the cancel flag it left is checked through the
    // result.
    EXPECT_TRUE(AskCancel(stopper));
    EXPECT_FALSE(seenCancel);
    EXPECT_EQ(seenOp, TOpCancel::opcNone);
}

TEST(CancelHelpers, CancelWithErrorPassesTheException)
{
    EAcException error("boom", 42);
    const std::exception* seen = nullptr;
    TOpCancel seenOp = TOpCancel::opcNone;
    CancelWithError(error, [&](bool& cancel, TOpCancel& op, const std::exception* e) {
        EXPECT_TRUE(cancel);
        seenOp = op;
        seen = e;
    });
    EXPECT_EQ(seenOp, TOpCancel::opcError);
    ASSERT_NE(seen, nullptr);
    // The cast succeeds only if the handler received the EAcException itself, so its error code 42
    // can still be read.
    auto* acError = dynamic_cast<const EAcException*>(seen);
    ASSERT_NE(acError, nullptr);
    EXPECT_EQ(acError->ErrorCode(), 42);
}

TEST(TestEnvironment, EachTestHasItsOwnRootAndTemp)
{
    const char* root = std::getenv("ORVOSTORE_ROOT");
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(tmp, nullptr);
    // Only the "orvotest-" part of each path is checked, not where it lies.
    EXPECT_NE(std::string(root).find("orvotest-"), std::string::npos);
    EXPECT_NE(std::string(tmp).find("orvotest-"), std::string::npos);
}
