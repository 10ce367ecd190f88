/*
 * Picks the console or the Qt front end from a forced choice, the Qt platform name and whether a
 * display opens; the environment form opens a display only when the cheaper rules leave the answer
 * open.
 */
#include "Startup/FrontEndChoice.h"

#include "Base/TextUtils.h"
#include "Platform/SystemInfo.h"
#include "Platform/X11Display.h"

namespace OrvoStore {

TFrontEndKind ChooseFrontEnd(const std::string& forced, const std::string& qtPlatform, bool displayAvailable)
{
    const std::string choice = TextLowerCase(Trim(forced));
    if (choice == "console")
        return TFrontEndKind::Console;
    if (choice == "qt")
        return TFrontEndKind::Qt;
    // Platforms that draw without a display server (offscreen, vnc, ...) are a choice made on purpose.
    const std::string platform = TextLowerCase(Trim(qtPlatform));
    // A non-empty platform that starts with neither "xcb" nor "wayland", such as "offscreen",
    // picks Qt; "xcb" or "wayland-egl" fall through to the display test.
    if (!platform.empty() && platform.rfind("xcb", 0) != 0 && platform.rfind("wayland", 0) != 0)
        return TFrontEndKind::Qt;
    return displayAvailable ? TFrontEndKind::Qt : TFrontEndKind::Console;
}

TFrontEndKind ChooseFrontEnd()
{
    const std::string forced = Platform::EnvironmentValue("ORVOSTORE_FRONTEND");
    const std::string platform = Platform::EnvironmentValue("QT_QPA_PLATFORM");
    // The display is probed only when nothing was forced and the platform did not pick Qt. Any
    // non-blank forced value, even an unknown one, keeps this first answer without a probe.
    const auto decided = ChooseFrontEnd(forced, platform, false);
    if (decided == TFrontEndKind::Qt || !Trim(forced).empty())
        return decided;
    return ChooseFrontEnd(forced, platform, Platform::CanOpenDisplay());
}

} // namespace OrvoStore
