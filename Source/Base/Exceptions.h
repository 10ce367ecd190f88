#pragma once
// The program's exception classes. Every error raised inside the engines carries an integer
// code; the top-level operation of an engine catches it and reports it through its owner's
// cancel event.
#include <stdexcept>
#include <string>

namespace OrvoStore {

class EAcException : public std::runtime_error {
public:
    explicit EAcException(const std::string& message, int errorCode = 0)
        : std::runtime_error(message), FErrorCode(errorCode) {}
    int ErrorCode() const noexcept { return FErrorCode; }

private:
    int FErrorCode;
};

// Download failures, codes -2000 to -2011.
class EAcHTTPException : public EAcException {
public:
    using EAcException::EAcException;
};

// Failures of a sync-engine step.
class ESyncEngineException : public EAcException {
public:
    using EAcException::EAcException;
};

// A text that is not a valid number, boolean, GUID or date.
class EConvertError : public EAcException {
public:
    using EAcException::EAcException;
};

// An operating-system call that failed; the message carries the system's text.
class EOSError : public EAcException {
public:
    using EAcException::EAcException;
};

// The system's error numbers of a full disk or an exhausted quota (ENOSPC 28, EDQUOT 122): a
// failure that no retry mends until space is freed.
inline bool IsDiskFullErrno(int AErrno) { return AErrno == 28 || AErrno == 122; }

} // namespace OrvoStore
