#include "Transfer/PlainHttpServers.h"

#include "Transfer/SvnError.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <regex>
#include <set>

namespace OrvoStore {
namespace {

// Library codes of a failure that came as the server's plain answer: the repository refused the
// credentials (a 401 challenge), the path or revision is missing (404).
constexpr int AnswerCodes[] = {170001, 215004, 160013, 175007};
// The library's code for an answer with an unexpected status; the status is in its text.
constexpr int UnexpectedStatusCode = 175002;

std::mutex& AnswersLock()
{
    static std::mutex lock;
    return lock;
}

std::set<std::string>& Answers()
{
    static std::set<std::string> answers;
    return answers;
}

std::string Lower(std::string AText)
{
    std::transform(AText.begin(), AText.end(), AText.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return AText;
}

// The host and port of an http address ("127.0.0.1:8080", the port 80 added when absent), and
// whether the address named its port; false for any other address.
bool PlainAuthority(const std::string& AUrl, std::string& AAuthority, bool& ANamedPort)
{
    const std::string prefix = "http://";
    if (AUrl.size() <= prefix.size() || Lower(AUrl.substr(0, prefix.size())) != prefix)
        return false;
    const std::size_t end = AUrl.find_first_of("/?#", prefix.size());
    std::string authority = Lower(AUrl.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size()));
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    if (authority.empty())
        return false;
    const std::size_t bracket = authority.rfind(']');
    const std::size_t colon = authority.rfind(':');
    ANamedPort = colon != std::string::npos && (bracket == std::string::npos || colon > bracket) &&
                 colon + 1 < authority.size();
    if (colon != std::string::npos && colon + 1 == authority.size())
        authority.pop_back(); // "host:" is the default port
    AAuthority = ANamedPort ? authority : authority + ":80";
    return true;
}

// A status a server answers a plain request with on a port meant for https, or a redirect.
bool MayAskForHttps(int AStatus)
{
    return AStatus == 400 || AStatus == 403 || AStatus == 421 || AStatus == 426 || (AStatus >= 300 && AStatus < 400);
}

} // namespace

void NotePlainHttpAnswer(const std::string& AUrl)
{
    std::string authority;
    bool namedPort = false;
    if (!PlainAuthority(AUrl, authority, namedPort))
        return;
    std::lock_guard lock(AnswersLock());
    Answers().insert(authority);
}

bool ShowsPlainHttpAnswer(const ESvnError& AError)
{
    if (AError.IsCancelled())
        return false;
    for (int code : AnswerCodes)
        if (AError.HasCode(code))
            return true;
    if (!AError.HasCode(UnexpectedStatusCode))
        return false;
    // "Unexpected HTTP status 503 'Service Unavailable' on ...", "Unexpected server error 500 ...".
    // A text the library gave in another language shows no status: https is then still tried.
    static const std::regex status(R"((?:HTTP status|server error) ([1-5][0-9][0-9]))");
    std::smatch match;
    const std::string text = AError.what();
    if (!std::regex_search(text, match, status))
        return false;
    return !MayAskForHttps(std::stoi(match[1].str()));
}

bool PlainHttpAnsweredOnItsPort(const std::string& AUrl)
{
    std::string authority;
    bool namedPort = false;
    if (!PlainAuthority(AUrl, authority, namedPort) || !namedPort)
        return false;
    std::lock_guard lock(AnswersLock());
    return Answers().count(authority) > 0;
}

void ForgetPlainHttpAnswers()
{
    std::lock_guard lock(AnswersLock());
    Answers().clear();
}

} // namespace OrvoStore
