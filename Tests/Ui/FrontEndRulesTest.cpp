// The rules of the windowed front end that need no window: which front end starts, the install
// folder a user may choose (with a mount table of our own), pkexec's command line, and the
// font fitting of the labels.
#include "QtTestSupport.h"

#include "Startup/FrontEndChoice.h"
#include "Ui/Qt/Controls.h"
#include "Ui/Qt/FolderChoice.h"
#include "Ui/Qt/QtFrontEnd.h"
#include "Ui/Qt/LabelFit.h"
#include "Ui/Qt/QtStartupUi.h"

#include "Fixtures/ScopedEnvironment.h"

#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;

namespace {

// A forced choice wins, matched without regard to case ("QT" picks Qt, even with no display). With
// nothing forced, the offscreen platform picks Qt and another platform without a display picks
// console. An unknown forced value with no display gives console.
TEST(FrontEndChoice, DisplayOrForcedChoice)
{
    struct TCase {
        const char* Forced;
        const char* Platform;
        bool Display;
        TFrontEndKind Expected;
    };
    const TCase cases[] = {
        {"", "", true, TFrontEndKind::Qt},
        {"", "", false, TFrontEndKind::Console},
        {"console", "", true, TFrontEndKind::Console},
        {"QT", "", false, TFrontEndKind::Qt},
        {"", "offscreen", false, TFrontEndKind::Qt},
        {"", "xcb", false, TFrontEndKind::Console},
        {"console", "offscreen", true, TFrontEndKind::Console},
        {"something", "", false, TFrontEndKind::Console},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFrontEnd(c.Forced, c.Platform, c.Display), c.Expected)
            << "forced '" << c.Forced << "' platform '" << c.Platform << "' display " << c.Display;
}

// Lines of /proc/self/mountinfo: the root, a network mount under /mnt/share, a fuse sshfs
// mount, a local disk mounted at /data.
const char* MountTable =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "40 22 0:50 / /mnt/share rw,relatime shared:20 - nfs4 server:/export rw\n"
    "41 22 0:51 / /mnt/remote rw - fuse.sshfs user@host:/ rw\n"
    "42 22 0:52 / /mnt/win rw - cifs //srv/c rw\n"
    "43 22 8:17 / /data rw,relatime shared:30 - xfs /dev/sdb1 rw\n";

TEST(FolderChoice, RefusedFoldersAndTheResultingPath)
{
    // The folder facts give the users' folder prefix and the mount table read from the text above.
    const TFolderFacts facts{"/home/", MountTable};
    const std::string notValid = "La cartella \"%s\" scelta per l'installazione del programma non è valida!\r\n";
    // Builds the expected warning by putting the folder, with its trailing slash added, in place
    // of %s, then adding the reason after the CRLF.
    auto refused = [&](const std::string& folder, const char* reason) {
        std::string text = notValid;
        text.replace(text.find("%s"), 2, folder);
        return text + reason;
    };
    struct TCase {
        std::string Answer;
        std::string Path;    // accepted
        std::string Warning; // refused
    };
    // Refused are paths under the users' folder, matched without case, paths on an nfs4,
    // fuse.sshfs or cifs mount, and a mount point or the root itself. Accepted paths get the
    // application folder added unless their last part already holds the name, matched without case
    // ("MyCALCulator", "calc").
    const TCase cases[] = {
        {"/home/anna/Programs", "", refused("/home/anna/Programs/", FolderChoiceTexts::InUsersFolder)},
        {"/HOME/other", "", refused("/HOME/other/", FolderChoiceTexts::InUsersFolder)},
        {"/mnt/share/apps", "", refused("/mnt/share/apps/", FolderChoiceTexts::OnNetwork)},
        {"/mnt/remote", "", refused("/mnt/remote/", FolderChoiceTexts::OnNetwork)},
        {"/mnt/win/x", "", refused("/mnt/win/x/", FolderChoiceTexts::OnNetwork)},
        {"/data", "", refused("/data/", FolderChoiceTexts::AtRoot)},
        {"/", "", refused("/", FolderChoiceTexts::AtRoot)},
        {"/data/Programs", "/data/Programs/Calc/", ""},
        {"/opt/anna-tools/", "/opt/anna-tools/Calc/", ""},
        {"/opt/MyCALCulator", "/opt/MyCALCulator/", ""},
        {"/opt/calc/", "/opt/calc/", ""},
    };
    for (const auto& c : cases) {
        // "Calc" is passed for both names the function takes.
        const TFolderChoice choice = EvaluateFolderChoice(c.Answer, "Calc", "Calc", facts);
        EXPECT_EQ(choice.Accepted, c.Warning.empty()) << c.Answer;
        EXPECT_EQ(choice.Path, c.Path) << c.Answer;
        EXPECT_EQ(choice.Warning, c.Warning) << c.Answer;
    }
}

// DISPLAY and XAUTHORITY are set and WAYLAND_DISPLAY is unset. The command must start with pkexec
// and /usr/bin/env, carry both display variables, and end with the program and its arguments
// unchanged, the quote in "it's" included.
TEST(Elevation, PkexecRunsTheSameProgramWithTheSameParametersAndKeepsTheDisplay)
{
    OrvoTest::TScopedEnv display("DISPLAY", std::string(":7"));
    OrvoTest::TScopedEnv authority("XAUTHORITY", std::string("/run/user/1000/xauth"));
    OrvoTest::TScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
    const auto argv = ElevationCommand("/opt/x/setup", {"-UPDATE", "it's"});
    ASSERT_GE(argv.size(), 6u);
    EXPECT_EQ(argv[0], "pkexec");
    EXPECT_EQ(argv[1], "/usr/bin/env");
    EXPECT_NE(std::find(argv.begin(), argv.end(), "DISPLAY=:7"), argv.end());
    EXPECT_NE(std::find(argv.begin(), argv.end(), "XAUTHORITY=/run/user/1000/xauth"), argv.end());
    // The last three entries are exactly the program and its two arguments, so nothing is added
    // after them.
    EXPECT_EQ(std::vector<std::string>(argv.end() - 3, argv.end()),
              (std::vector<std::string>{"/opt/x/setup", "-UPDATE", "it's"}));
}

// The font steps down by Step points from 64 pixels until the text fits with room for four dots,
// never below MinPoints. A text still too wide at the minimum turns bold only when BoldAtMin is
// set.
TEST(LabelFit, FontShrinksByStepsUntilTheTextFitsAndStopsBoldAtTheMinimum)
{
    OrvoTest::TestApplication();
    QWidget parent;
    struct TCase {
        const char* Text;
        int Width;
        int MinPoints, Step;
        bool BoldAtMin;
        bool ExpectBold;
    };
    // "Calc" fits at once. The long name reaches the minimum of 16 points, so it goes bold only in
    // the case with BoldAtMin. The last case steps by one point with a minimum of 8.
    const TCase cases[] = {
        {"Calc", 405, 16, 5, true, false},
        {"A rather long application name that cannot fit", 405, 16, 5, true, true},
        {"A rather long application name that cannot fit", 405, 16, 5, false, false},
        {"Scarica l'applicazione e installala su questo PC", 387, 8, 1, false, false},
    };
    for (const auto& c : cases) {
        TAcLabel label(&parent, TextFont(64), Qt::black);
        label.resize(c.Width, 64);
        label.SetText(QString::fromUtf8(c.Text));
        FitLabelFont(label, c.MinPoints, c.BoldAtMin, c.Step);
        const QFont& font = label.font();
        EXPECT_EQ(font.bold(), c.ExpectBold) << c.Text;
        EXPECT_GE(PointsOfFont(font), c.MinPoints) << c.Text;
        // The room check holds only when the font stopped above the minimum, that is, because the
        // text fit.
        if (!c.ExpectBold && PointsOfFont(font) > c.MinPoints) {
            EXPECT_LE(TextWidth(font, label.Text()) + TextWidth(font, "...."), c.Width) << c.Text;
        }
        // The short text fits at the starting size, so the pixel size given by TextFont(64) stays.
        if (std::string(c.Text) == "Calc") {
            EXPECT_EQ(font.pixelSize(), 64) << "a text that fits keeps its font";
        }
    }
}

// The start is the nearest existing folder at or above the shown path, so a folder not made yet or
// a path through a missing Calc/bin/.. opens at Orvo. An empty or relative path opens at HOME with
// a trailing slash.
TEST(FolderDialog, OpensInTheFolderShownOrTheNearestOneAboveItElseAtHome)
{
    const std::string base = OrvoTest::TestTmp() + "/programs";
    std::filesystem::create_directories(base + "/Orvo");
    OrvoTest::TScopedEnv home("HOME", OrvoTest::TestTmp() + "/home");
    const std::string homeFolder = OrvoTest::TestTmp() + "/home/";
    const struct {
        std::string Shown;
        std::string Start;
    } cases[] = {
        {base + "/Orvo", base + "/Orvo"},
        {base + "/Orvo/Calc/", base + "/Orvo"},  // not made yet
        {base + "/Orvo/Calc/bin/../x", base + "/Orvo"},
        {"", homeFolder},
        {"Calc", homeFolder},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DialogStartFolder(c.Shown), c.Start) << c.Shown;
}

TEST(LabelFit, AWrappedLabelTakesTheHeightOfAllItsLinesWhateverItsHeightBefore)
{
    OrvoTest::TestApplication();
    QWidget window;
    TAcLabel label(&window, TextFont(11), Qt::black);
    // The label starts one line tall, so AutoSizeHeight must grow it rather than keep the height
    // set before.
    label.setGeometry(0, 0, 180, QFontMetrics(label.font()).lineSpacing());
    label.SetWordWrap(true);
    const QString text = QStringLiteral("Operazione sospesa. Problemi con la connessione a internet. Installazione "
                                        "interrotta, riprovare più tardi.");
    label.SetText(text);
    label.AutoSizeHeight();
    // At 180 pixels wide the text needs at least three lines.
    EXPECT_GE(label.height(), 3 * QFontMetrics(label.font()).lineSpacing());
    QString shown = label.DisplayedText();
    shown.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Turning the wrap newlines back into spaces must give the exact text, which means no word was
    // elided.
    EXPECT_EQ(shown.toStdString(), text.toStdString()) << "every word is drawn";
}

// CanFocusControl needs the control's window shown and the control enabled and visible.
// FocusIfPossible returns false for a disabled control and true once the control can take the
// focus.
TEST(LabelFit, OnlyAShownEnabledControlTakesTheFocus)
{
    OrvoTest::TestApplication();
    QWidget window;
    QPushButton button(QStringLiteral("x"), &window);
    EXPECT_FALSE(CanFocusControl(&button)) << "its window is not shown";
    window.show();
    EXPECT_TRUE(CanFocusControl(&button));
    button.setEnabled(false);
    EXPECT_FALSE(FocusIfPossible(&button));
    button.setEnabled(true);
    button.hide();
    EXPECT_FALSE(CanFocusControl(&button));
    button.show();
    EXPECT_TRUE(FocusIfPossible(&button));
}

} // namespace
