#include "Transfer/SvnError.h"

#include <svn_error.h>

#include <algorithm>
#include <array>

namespace OrvoStore {
namespace {

// Status codes that mean "the server could not be reached or the connection broke". The
// original client ran on Windows, where APR folds Winsock errors into 720000 + WSAE*; on Linux
// APR passes errno through unchanged and folds getaddrinfo failures into 670000 + |EAI_*|.
//
// | Meaning                               | Windows (kept)  | Linux equivalent            |
// |---------------------------------------|-----------------|-----------------------------|
// | serf: bad/truncated response, aborted | 120105..120108  | same (serf numbering)       |
// |   connection, SSL failure             | 120171          | same                        |
// | further transport status              | 130003          | same                        |
// | ra_dav: request failed, malformed,    | 175002, 175009, | same (Subversion numbering) |
// |   relocated, time-out, forbidden      | 175011..175013  |                             |
// | socket: access denied                 | 730013          | none (EACCES 13 is also a   |
// |                                       |                 |   plain file-permission     |
// |                                       |                 |   error, so it is not read  |
// |                                       |                 |   as a connection failure)  |
// | local endpoint not available          | 730049          | 99  EADDRNOTAVAIL           |
// | network unreachable                   | 730051          | 101 ENETUNREACH             |
// | connection aborted                    | 730053          | 103 ECONNABORTED            |
// | connection reset                      | 730054          | 104 ECONNRESET              |
// | write to a connection the peer closed | (730054)        | 32  EPIPE                   |
// | connection refused                    | 730061          | 111 ECONNREFUSED            |
// | host unreachable                      | 730065          | 113 EHOSTUNREACH            |
// | WSA_E_NO_MORE (10110)                 | 730110          | none                        |
// | resolver: host not found              | 731001          | 670002 EAI_NONAME (-2)      |
// | resolver: try again                   | 731002          | 670003 EAI_AGAIN (-3)       |
// | resolver: no data                     | 731004          | 670005 EAI_NODATA (-5)      |
//
// A socket time-out (Windows 730060, Linux 110 ETIMEDOUT) is deliberately not in the set: it
// counts as an ordinary error, as it did on Windows.
constexpr std::array<int, 31> ConnectionCodes = {
    120105, 120106, 120107, 120108, 120171,
    130003,
    175002, 175009, 175011, 175012, 175013,
    730013, 730049, 730051, 730053, 730054, 730061, 730065, 730110,
    731001, 731002, 731004,
    32, 99, 101, 103, 104, 111, 113,
    670002, 670003,
};
constexpr int Eai_NoData = 670005;

} // namespace

ESvnError::ESvnError(const std::string& message, std::vector<int> chain)
    : EAprError(message, ExplainingCode(chain)), FChain(std::move(chain))
{
}

bool ESvnError::IsCancelled() const noexcept { return HasCode(SvnCode::Cancelled); }

bool ESvnError::HasCode(int statusCode) const noexcept
{
    return std::find(FChain.begin(), FChain.end(), statusCode) != FChain.end();
}

bool IsConnectionError(int statusCode)
{
    return statusCode == Eai_NoData ||
           std::find(ConnectionCodes.begin(), ConnectionCodes.end(), statusCode) != ConnectionCodes.end();
}

int ExplainingCode(const std::vector<int>& chain)
{
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (IsConnectionError(*it))
            return *it;
    return chain.empty() ? 0 : chain.front();
}

void ThrowIfSvnError(svn_error_t* err)
{
    if (!err)
        return;
    svn_error_t* purged = svn_error_purge_tracing(err);
    std::vector<int> chain;
    std::string message;
    std::string last;
    for (svn_error_t* link = purged; link; link = link->child) {
        chain.push_back(static_cast<int>(link->apr_err));
        char buf[512];
        std::string text = svn_err_best_message(link, buf, sizeof buf);
        if (text.empty() || text == last)
            continue;
        if (!message.empty())
            message += ": ";
        message += text;
        last = text;
    }
    svn_error_clear(err);
    throw ESvnError(message, std::move(chain));
}

} // namespace OrvoStore
