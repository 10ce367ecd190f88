// Updater mode on Qt's offscreen platform (a desktop without a tray): the icon rule, the compact
// layout in the work area's corner with every control inside the window, and a window that
// closes normally. Without "-UPDATE" nothing changes.
#include "Apps/AppTestSupport.h"
#include "QtTestSupport.h"

#include "Ui/Qt/QtMainThread.h"
#include "Ui/Qt/WinMainStore.h"
#include "Ui/Qt/WinMainTrayIco.h"

#include <QCoreApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoTest;

namespace {

// The cases show that running decides the state whatever IsSuspended says: both running cases
// expect {true, 0}, while a stopped manager expects {false, 2} when suspended and {false, 1}
// otherwise.
TEST(TrayIcon, TheIconFollowsTheManagersState)
{
    struct TCase {
        bool InRunning, IsSuspended;
        TTrayIconState State;
    };
    const std::vector<TCase> cases = {
        {true, false, {true, 0}}, {true, true, {true, 0}}, {false, true, {false, 2}}, {false, false, {false, 1}}};
    // Streaming both flags names the failing case in the message.
    for (const auto& c : cases)
        EXPECT_EQ(TrayIconStateFor(c.InRunning, c.IsSuspended), c.State) << c.InRunning << c.IsSuspended;
}

using WinMainTrayIcoTest = QtWindowFixture;

TEST_F(WinMainTrayIcoTest, UpdaterModeIsACompactClosableWindowInTheCornerWithoutATray)
{
    // Everything below (a null TrayIcon, the kept taskbar entry, a close that ends the window)
    // holds only without a tray, so the test stops here on a platform that has one.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable()) << "the offscreen platform has no tray";
    // Startup() is shared between tests; the next test sets its own empty command line rather than
    // relying on this one.
    Startup().CommandLine = TCommandLine(std::vector<std::string>{"-UPDATE"});
    bool closed = false;
    // The callback's int argument is ignored; only the fact that it ran is recorded for the check
    // after close().
    TWinMainStore window([&](int) { closed = true; });
    TWinMainTrayIco tray(window);
    window.show();
    // Pending events are handled once so that the show and the layout have run before any geometry
    // is read.
    QCoreApplication::processEvents();

    EXPECT_TRUE(tray.UpdaterMode());
    EXPECT_EQ(tray.TrayIcon(), nullptr);
    // The program's own icons travel inside it.
    for (const char* icon : {"Stop1", "Stop2", "Run00", "Run21"})
        EXPECT_EQ(QPixmap(QStringLiteral(":/orvostore/tray/%1.png").arg(QLatin1String(icon))).size(), QSize(16, 16)) << icon;
    const auto& c = window.Controls();
    const int W = 3 * c.btnInstall->width() + 20;
    EXPECT_EQ(window.width(), W);
    // The expected height is the bottom of the continuous animation bar, plus one install-button
    // height, plus 10.
    EXPECT_EQ(window.height(), c.pbContinousAnim->y() + c.pbContinousAnim->height() + c.btnInstall->height() + 10);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() and bottom() are the last pixel (left + width - 1), so both checks put the
    // frame's last pixel 5 pixels inside the work area's last pixel.
    EXPECT_EQ(window.frameGeometry().right(), area.right() - 5);
    EXPECT_EQ(window.frameGeometry().bottom(), area.bottom() - 5);
    EXPECT_TRUE(c.pnlSfondo->isHidden());
    // Masking with Qt::WindowType_Mask compares only the window type, so extra hint flags do not
    // affect the check.
    EXPECT_NE(window.windowFlags() & Qt::WindowType_Mask, Qt::Tool) << "without a tray it keeps its taskbar entry";

    // What stays visible lies inside the window, and the texts do not overlap the button.
    const QRect inside = window.rect();
    for (QWidget* w : std::initializer_list<QWidget*>{c.BtnClose, c.btnInstall, c.LblProgramName, c.LblDVersion,
                                                      c.LblVVersion, c.lblApp, c.lblState, c.lblPercentage,
                                                      c.pbUpdaterBar, c.pbContinousAnim, c.LblDetail}) {
        // Each control must be a direct child, so its geometry() is in the window's coordinates
        // and can be compared with rect() on the next line.
        EXPECT_EQ(w->parentWidget(), &window) << w->objectName().toStdString();
        EXPECT_TRUE(inside.contains(w->geometry())) << w->metaObject()->className() << " at " << w->x() << ","
                                                    << w->y() << " " << w->width() << "x" << w->height();
    }
    EXPECT_FALSE(c.LblDetail->geometry().intersects(c.btnInstall->geometry()));
    EXPECT_FALSE(c.lblState->geometry().intersects(c.lblPercentage->geometry()));
    EXPECT_EQ(c.lblPercentage->x() + c.lblPercentage->width(), W - 10);

    window.close();
    // The close is processed before the window's visibility and the callback are checked.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(closed) << "without a tray closing ends the window";
}

TEST_F(WinMainTrayIcoTest, WithoutTheUpdaterSwitchNothingChanges)
{
    Startup().CommandLine = TCommandLine(std::vector<std::string>{});
    TWinMainStore window;
    TWinMainTrayIco tray(window);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(tray.UpdaterMode());
    EXPECT_EQ(tray.TrayIcon(), nullptr);
    tray.UpdateTrayIcon();
    EXPECT_FALSE(tray.Animating());
    EXPECT_EQ(window.size(), QSize(830, 525));
    EXPECT_FALSE(window.Controls().pnlSfondo->isHidden());
}

} // namespace
