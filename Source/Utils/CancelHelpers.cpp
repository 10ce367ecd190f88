/*
 * Wraps a cancel event in two kinds of call: a question that starts with ACancel false, and a
 * notice that sets it true and passes a reason.
 */
#include "Utils/CancelHelpers.h"

namespace OrvoStore {

bool AskCancel(const TACstCancelEvent& onCancel)
{
    if (!onCancel)
        return false;
    bool cancel = false;
    TOpCancel op = TOpCancel::opcNone;
    onCancel(cancel, op, nullptr);
    return cancel;
}

void CancelWithError(const std::exception& E, const TACstCancelEvent& onCancel)
{
    CancelWith(&E, TOpCancel::opcError, onCancel);
}

void CancelWith(const std::exception* E, TOpCancel op, const TACstCancelEvent& onCancel)
{
    if (!onCancel)
        return;
    bool cancel = true;
    onCancel(cancel, op, E);
}

} // namespace OrvoStore
