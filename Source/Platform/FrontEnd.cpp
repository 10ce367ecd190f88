#include "Platform/FrontEnd.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace OrvoStore::Platform {
namespace {

// Without a window there is nobody to answer: the message is printed and the default button
// is the answer, as a scripted or silent run expects.
class TConsoleFrontEnd : public IFrontEnd {
public:
    int ShowMessageBox(const std::string& text, const std::string& caption, unsigned flags) override
    {
        std::lock_guard<std::mutex> guard(FLock);
        std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
        std::fflush(stderr);
        return DefaultButton(flags);
    }
    bool BrowseFolder(const std::string&, std::string&) override { return false; }
    void SetWaitCursor(bool) override {}

private:
    std::mutex FLock;
};

std::mutex& FrontEndLock()
{
    static std::mutex lock;
    return lock;
}

std::shared_ptr<IFrontEnd>& Installed()
{
    static std::shared_ptr<IFrontEnd> frontEnd = std::make_shared<TConsoleFrontEnd>();
    return frontEnd;
}

// Front ends replaced while a caller may still hold a reference stay alive until the end.
std::vector<std::shared_ptr<IFrontEnd>>& Retired()
{
    static std::vector<std::shared_ptr<IFrontEnd>> retired;
    return retired;
}

} // namespace

int DefaultButton(unsigned flags)
{
    static const std::vector<std::vector<int>> buttons = {
        {IDOK}, {IDOK, IDCANCEL}, {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO}, {IDRETRY, IDCANCEL}};
    const unsigned set = flags & 0xFu;
    const std::vector<int>& choice = set < buttons.size() ? buttons[set] : buttons[0];
    const unsigned index = (flags & 0xF00u) >> 8;
    return index < choice.size() ? choice[index] : choice[0];
}

IFrontEnd& CurrentFrontEnd()
{
    std::lock_guard<std::mutex> guard(FrontEndLock());
    return *Installed();
}

void SetFrontEnd(std::shared_ptr<IFrontEnd> frontEnd)
{
    std::lock_guard<std::mutex> guard(FrontEndLock());
    Retired().push_back(Installed());
    Installed() = frontEnd ? std::move(frontEnd) : std::make_shared<TConsoleFrontEnd>();
}

} // namespace OrvoStore::Platform
