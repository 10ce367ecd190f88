#pragma once
// The progress record and the event types through which engines report to their owners.
// Events are called on the thread that runs the engine; an unassigned event is not called.
#include "Utils/Enums.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace OrvoStore {

struct TProgressInfo {
    std::string Path;          // the file or folder concerned
    std::string FileInfo;      // display text or relative path
    std::int64_t ByteMove = 0; // bytes moved since the previous record, or an entry's size
    bool IsDir = false;
    void* Data = nullptr;      // untyped reference, none in the records the engines make
    int Action = -1;           // Subversion notification action, -1 when not from a notification

    static TProgressInfo Create() { return {}; }
    void Clear() { *this = TProgressInfo{}; }
};

using TACstUpdateEvent = std::function<void()>;
// ACancel and AOpCancel are in-out; AE is the exception that caused the call, or null.
using TACstCancelEvent = std::function<void(bool& ACancel, TOpCancel& AOpCancel, const std::exception* AE)>;
using TACstProgressEvent = std::function<void(const TProgressInfo& AInfo)>;
using TACstBeforeEvent = std::function<void(std::int64_t AMaxSteap, const std::string& AInfo)>;
using TACstBytesEvent = std::function<void(std::int64_t ABytes)>;
using TACstProgressPercEvent = std::function<void(std::int64_t AValue)>;
using TAcEvent = std::function<void()>;

} // namespace OrvoStore
