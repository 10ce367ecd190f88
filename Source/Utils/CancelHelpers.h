#pragma once
// Helpers that ask an owner, through its cancel event, whether to stop, or tell it why the
// work ends. Called on the thread that runs the work.
#include "Utils/ProgressInfo.h"

namespace OrvoStore {

// Calls the event with ACancel false and opcNone; answers what the handler left in ACancel
// (false when the event is not assigned).
bool AskCancel(const TACstCancelEvent& onCancel);

// Calls the event with ACancel true, opcError and the exception.
void CancelWithError(const std::exception& E, const TACstCancelEvent& onCancel);

// Calls the event with ACancel true, the given reason and the exception (may be null).
void CancelWith(const std::exception* E, TOpCancel op, const TACstCancelEvent& onCancel);

} // namespace OrvoStore
