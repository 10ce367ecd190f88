#include "Descriptor/DatiApp.h"

#include <cstddef>

namespace OrvoStore {
namespace {

// Blank after trimming: only characters up to the space (as the trimming of texts does).
bool IsBlank(const std::string& AText)
{
    for (unsigned char c : AText)
        if (c > ' ')
            return false;
    return true;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Replaces every occurrence of the ASCII placeholder APattern, ignoring case, by AValue; the
// inserted text is never searched again.
std::string ReplaceAllIgnoringCase(const std::string& AText, const std::string& APattern,
                                   const std::string& AValue)
{
    std::string result;
    std::size_t i = 0;
    while (i < AText.size()) {
        bool match = i + APattern.size() <= AText.size();
        for (std::size_t k = 0; match && k < APattern.size(); ++k)
            match = AsciiLower(AText[i + k]) == AsciiLower(APattern[k]);
        if (match) {
            result += AValue;
            i += APattern.size();
        } else {
            result += AText[i++];
        }
    }
    return result;
}

} // namespace

void TDatiApp::Clear()
{
    *this = TDatiApp();
    IDLicenza.clear();
    SvnRev = 0;
    IsVersioneSviluppo = false;
    CreateControlPanelUninstall = false;
    CreateStartShortcut = false;
    IdProvider.clear();
}

std::string TDatiApp::OnlyExeName() const { return IsBlank(AppExeName) ? ProgramName : AppExeName; }

std::string TDatiApp::OnlyDirName() const { return IsBlank(AppDirName) ? ProgramName : AppDirName; }

std::string TDatiApp::AppName() const
{
    std::string name = IsBlank(AppDisplayName) ? std::string("$AppProgramName$$AppModuli$ $ProgramType$")
                                               : AppDisplayName;
    name = ReplaceAllIgnoringCase(name, "$AppProgramName$", ProgramName);
    name = ReplaceAllIgnoringCase(name, "$AppModuli$", AppModuli);
    return ReplaceAllIgnoringCase(name, "$ProgramType$", ProgramType);
}

} // namespace OrvoStore
