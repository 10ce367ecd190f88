#pragma once
// Failures of the Subversion client library as exceptions, and their classification.
//
// libsvn reports a failure as a chain of svn_error_t: the outermost link says what the client
// was doing, the innermost one why it failed. On Linux the reason is often not a Subversion
// number at all: APR passes socket failures on as plain errno values (111 for a refused
// connection) and resolver failures as 670000 plus the getaddrinfo code, wrapped by libsvn in
// its own codes (a refused connection arrives as 170013 around 111). ESvnError keeps every code
// of the chain and takes as its ErrorCode the one that explains the failure.
//
// Free of state; callable from any thread.
#include "Base/Exceptions.h"
#include "Transfer/SvnErrorCodes.h"

#include <vector>

struct svn_error_t;

namespace OrvoStore {

// An error of the APR layer below the Subversion library.
class EAprError : public EAcException {
public:
    using EAcException::EAcException;
};

// An error of the Subversion client library with the status codes of its whole chain,
// outermost first.
class ESvnError : public EAprError {
public:
    ESvnError(const std::string& message, std::vector<int> chain);
    const std::vector<int>& Chain() const noexcept { return FChain; }
    // True when any link of the chain is the library's cancellation status.
    bool IsCancelled() const noexcept;
    // True when any link of the chain has the status code.
    bool HasCode(int statusCode) const noexcept;

private:
    std::vector<int> FChain;
};

// True for the status codes that mean the server could not be reached or the connection broke
// (Windows numbering of the original client and the Linux equivalents; table in SvnError.cpp).
bool IsConnectionError(int statusCode);

// The code that explains a chain (outermost first): the innermost connection failure (the
// socket or resolver reason under the library's wrappers), else the outermost code, which says
// what failed. 0 for an empty chain.
int ExplainingCode(const std::vector<int>& chain);

// Takes ownership of err and throws it as ESvnError; does nothing when err is null.
void ThrowIfSvnError(svn_error_t* err);

} // namespace OrvoStore
