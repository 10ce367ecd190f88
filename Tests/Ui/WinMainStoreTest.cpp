// The main window on Qt's offscreen platform, over a real application manager: for each
// operation and phase the subtitle, the button, the visible controls and the close rules; the
// folder choice; the licence text; the end of a finished run.
#include "Apps/AppTestSupport.h"
#include "QtTestSupport.h"

#include "Apps/AppManager.h"
#include "Descriptor/AppInfo.h"
#include "Fixtures/ScopedEnvironment.h"
#include "Fixtures/SvnServer.h"
#include "Session/SetupLog.h"
#include "Session/WorkingFolders.h"
#include "Transfer/KeptWorkingCopy.h"
#include "Base/TextUtils.h"
#include "Ui/Qt/QtFrontEnd.h"
#include "Startup/StartupSequence.h"
#include "Ui/Qt/LabelFit.h"
#include "Ui/Qt/QtMainThread.h"
#include "Ui/Qt/WinMainStore.h"
#include "Ui/Texts/UiLanguage.h"
#include "Platform/Registry.h"
#include "Platform/SystemPaths.h"
#include "Utils/FileTree.h"
#include "Utils/XmlText.h"
#include "Startup/StartupFolders.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <thread>
#include <gtest/gtest.h>
#include <map>
#include <set>

using namespace OrvoStore;
using namespace OrvoTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// What a user sees of the window at one moment.
struct TView {
    std::string Subtitle, Button, InstallDirCaption;
    std::set<std::string> Visible;
    bool CloseVisible = false, CloseEnabled = false;
};

TView ViewOf(const TWinMainStore& window)
{
    const auto& c = window.Controls();
    TView view;
    view.Subtitle = c.LblSubtitle->Text().toStdString();
    view.Button = c.btnInstall->text().toStdString();
    view.InstallDirCaption = c.LblInstallDir->Text().toStdString();
    const std::map<std::string, const QWidget*> named = {
        {"LblDLanguage", c.LblDLanguage}, {"LblCondition", c.LblCondition}, {"lblInfoUnistall", c.lblInfoUnistall},
        {"LblAutorization", c.LblAutorization}, {"LblInstallDir", c.LblInstallDir},
        {"PnlInstallPath", c.PnlInstallPath}, {"BtnSelDir", c.BtnSelDir},
        {"lblCreaSetupOffLine", c.lblCreaSetupOffLine}, {"lblApp", c.lblApp}, {"lblState", c.lblState},
        {"lblPercentage", c.lblPercentage}, {"pbUpdaterBar", c.pbUpdaterBar},
        {"pbContinousAnim", c.pbContinousAnim}, {"btnInstall", c.btnInstall}, {"btnSuspend", c.btnSuspend}};
    for (const auto& [name, widget] : named)
        if (widget->isVisibleTo(&window))
            view.Visible.insert(name);
    view.CloseVisible = !c.BtnClose->isHidden();
    view.CloseEnabled = c.BtnClose->isEnabled();
    return view;
}

std::string Names(const std::set<std::string>& names)
{
    std::string text;
    for (const auto& n : names)
        text += n + " ";
    return text;
}

const std::set<std::string> ReadyInstall = {"LblDLanguage", "LblCondition", "LblAutorization", "LblInstallDir",
                                            "PnlInstallPath", "BtnSelDir", "lblCreaSetupOffLine", "btnInstall"};

// A program on PATH standing in for the desktop's "xdg-open": it records its working folder and
// its arguments, one line each, in <TMPDIR>/xdg-open.log. Scoped: PATH is put back at the end.
class TRecordingXdgOpen {
public:
    TRecordingXdgOpen()
    {
        const std::string bin = TestDir() + "/bin";
        WriteFile(bin + "/xdg-open", "#!/bin/sh\n{ pwd; for a in \"$@\"; do echo \"$a\"; done; } >> \"$TMPDIR/xdg-open.log\"\n");
        fs::permissions(bin + "/xdg-open", fs::perms(0755));
        const char* path = std::getenv("PATH");
        FPath = std::make_unique<TScopedEnv>("PATH", bin + ":" + (path ? path : "/usr/bin:/bin"));
    }
    static std::string Log() { return WaitForFile(TestTmp() + "/xdg-open.log"); }
    // The file's text once it exists (waiting up to ten seconds for the child), else "".
    static std::string WaitForFile(const std::string& file)
    {
        for (int i = 0; i < 200 && !fs::exists(file); ++i)
            std::this_thread::sleep_for(50ms);
        std::this_thread::sleep_for(50ms); // the child may still be writing its last line
        return fs::exists(file) ? ReadFile(file) : "";
    }

private:
    std::unique_ptr<TScopedEnv> FPath;
};

class WinMainStoreTest : public QtWindowFixture {
protected:
    void SetUp() override
    {
        QtWindowFixture::SetUp();
        UseMaster(JobApp("file:///nowhere/calc", 301, 1, "Calc"));
        UseSwitches({});
    }
    void CloseWindows() override { Window.reset(); }
    void UseMaster(TAppInfo info, const std::string& language = "IT")
    {
        info.DatiApp.LngExt = language;
        info.DatiApp.LngStr = "Italiano";
        info.DatiApp.UrlLicenza = "https://orvo.example/licenza?a=1&b=\"2\"";
        Startup().MasterApp = info.DatiApp;
        Startup().MasterAppAtStart = info.DatiApp;
        Master = info;
    }
    void UseSwitches(std::vector<std::string> switches)
    {
        std::vector<char*> argv{const_cast<char*>("setup")};
        for (auto& s : switches)
            argv.push_back(s.data());
        Startup().CommandLine = TCommandLine::FromArgv(static_cast<int>(argv.size()), argv.data());
    }
    TWinMainStore& Open()
    {
        Window = std::make_unique<TWinMainStore>([this](int code) {
            Closed = true;
            ExitCode = code;
        });
        Window->show();
        QCoreApplication::processEvents();
        return *Window;
    }
    // Runs the setup until it stops running, keeping what the window showed while it ran.
    void RunToEnd()
    {
        SawRunning = false;
        Window->SetOnRefreshed([this] {
            if (Window->Manager()->InRunning() && !SawRunning) {
                SawRunning = true;
                WhileRunning = ViewOf(*Window);
                WhileRunningCanClose = Window->CanCloseWindow();
                // A close request while the job runs is refused.
                Window->close();
                WhileRunningStillOpen = Window->isVisible();
            }
        });
        Window->Controls().btnInstall->click();
        ASSERT_TRUE(Dispatcher->WaitFor([this] { return !Window->Manager()->InRunning(); }, 180s));
        QCoreApplication::processEvents();
    }

    TAppInfo Master;
    std::unique_ptr<TWinMainStore> Window;
    bool Closed = false;
    int ExitCode = -1;
    bool SawRunning = false, WhileRunningCanClose = true, WhileRunningStillOpen = false;
    TView WhileRunning;
};

struct TReadyCase {
    const char* Name;
    std::vector<std::string> Switches;
    std::string Language;
    bool Repair;
    bool Offline;
    const char* Subtitle;
    const char* Button;
    const char* InstallDirCaption;
    std::set<std::string> Visible;
};

TEST_F(WinMainStoreTest, ReadyPhaseOfEachOperationAndMode)
{
    const auto without = [](std::set<std::string> set, std::initializer_list<const char*> gone) {
        for (const char* g : gone)
            set.erase(g);
        return set;
    };
    const std::vector<TReadyCase> cases = {
        {"install", {}, "IT", false, false, "Scarica l'applicazione e installala su questo PC", "Installa",
         WinMainTexts::WillBeInstalledIn, ReadyInstall},
        {"update", {"-UPDATE"}, "IT", false, false, "Scarica l'applicazione e installala su questo PC", "Installa",
         WinMainTexts::WillBeInstalledIn, ReadyInstall},
        {"offline install", {}, "IT", false, true, "Installa l'applicazione nel PC", "Installa",
         WinMainTexts::WillBeInstalledIn, without(ReadyInstall, {"LblAutorization", "lblCreaSetupOffLine"})},
        {"repair", {}, "IT", true, false, "Ripristina l'applicazione nel PC", "Ripristina", WinMainTexts::IsInstalledIn,
         without(ReadyInstall, {"LblCondition", "BtnSelDir"})},
        {"modify switch", {"-MODIFY"}, "IT", false, false, "Ripristina l'applicazione nel PC", "Ripristina",
         WinMainTexts::IsInstalledIn, without(ReadyInstall, {"LblCondition", "BtnSelDir", "lblCreaSetupOffLine"})},
        {"language XX", {}, "XX", false, false, "Scarica l'applicazione e installala su questo PC", "Installa",
         WinMainTexts::WillBeInstalledIn, without(ReadyInstall, {"LblDLanguage"})},
        {"offline package", {"-CREATEBOOT"}, "IT", false, false, "Scarica l'applicazione per installarla su un altro PC",
         "Scarica", WinMainTexts::WillBeDownloadedIn, without(ReadyInstall, {"LblCondition", "lblCreaSetupOffLine"})},
        {"master package", {"-CREATEBOOT", "-CREATEMASTER"}, "IT", false, false,
         "Scarica l'applicazione per installarla su un altro PC", "Scarica", WinMainTexts::WillBeDownloadedIn,
         without(ReadyInstall, {"LblCondition", "lblCreaSetupOffLine", "BtnSelDir"})},
        {"silent", {"-SILENTMODE"}, "IT", false, false, nullptr, nullptr, nullptr, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        UseSwitches(c.Switches);
        UseMaster(Master, c.Language);
        // An installation's information beside the setup: the same application is installed.
        const std::string besideSetup = StartupSetupPath() + "Install.info";
        fs::remove(besideSetup);
        if (c.Repair) {
            ASSERT_TRUE(Master.SaveToFile(besideSetup));
        }
        Startup().IsSetupOffLine = c.Offline;
        if (c.Switches == std::vector<std::string>{"-SILENTMODE"}) {
            // Silent mode starts at show: the start button never appears, the job runs (and
            // fails here: the repository does not exist) and the window closes by itself.
            Open();
            ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 120s));
            EXPECT_TRUE(Window->Controls().btnInstall->isHidden());
            EXPECT_EQ(ExitCode, 1);
            Window.reset();
            Closed = false;
            continue;
        }
        TWinMainStore& w = Open();
        // Kept with the test output, to look at each layout.
        const std::string shots = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
        fs::create_directories(shots);
        w.grab().save(QString::fromStdString(shots + "ready-" + c.Name + ".png"));
        const TView view = ViewOf(w);
        EXPECT_EQ(view.Subtitle, c.Subtitle);
        EXPECT_EQ(view.Button, c.Button);
        EXPECT_EQ(view.InstallDirCaption, c.InstallDirCaption);
        EXPECT_EQ(view.Visible, c.Visible) << Names(view.Visible);
        EXPECT_TRUE(view.CloseVisible);
        EXPECT_TRUE(view.CloseEnabled);
        const auto& ctl = w.Controls();
        // "EN" and "XX" move the lower block down by 20 pixels and let the notice grow; a notice
        // of more lines than the design's moves it further, to keep a paragraph's gap (8 pixels).
        const int shift = c.Language == "XX" ? 20 : 0;
        const int below = std::max(306 + shift, ctl.LblAutorization->geometry().bottom() + 1 + 8);
        EXPECT_EQ(ctl.LblInstallDir->y(), below);
        EXPECT_EQ(ctl.PnlInstallPath->y(), below + 18);
        EXPECT_EQ(ctl.LblAutorization->DesignSize().height(), 40 + shift);
        // Wrapped texts are never cut: the notice is as high as its lines.
        const QRect needed = QFontMetrics(ctl.LblAutorization->font())
                                 .boundingRect(QRect(0, 0, ctl.LblAutorization->width(), 1000), Qt::TextWordWrap,
                                               ctl.LblAutorization->Text());
        const QFontMetrics metrics(ctl.LblAutorization->font());
        const int lines = needed.height() / metrics.height();
        EXPECT_GE(lines, 2);
        EXPECT_GE(ctl.LblAutorization->height(), std::max(40 + shift, lines * metrics.lineSpacing()));
        EXPECT_GE(ctl.lblCreaSetupOffLine->width(), QFontMetrics(ctl.lblCreaSetupOffLine->font()).horizontalAdvance(ctl.lblCreaSetupOffLine->Text()));
        if (c.Switches.size() && c.Switches[0] == "-CREATEBOOT") {
            // The notice sits half-way between the subtitle and the folder caption.
            EXPECT_EQ(ctl.LblAutorization->y(), 191 + (306 - 191) / 2 - ctl.LblAutorization->height() / 2);
            EXPECT_EQ(ctl.LblDestFld->Text().toStdString(), Window->Manager()->MasterApp()->BootPath());
        } else {
            EXPECT_EQ(ctl.LblDestFld->Text().toStdString(), Window->Manager()->MasterApp()->InstallDir());
        }
        EXPECT_EQ(ctl.btnSuspend->y(), ctl.LblDetail->y() + ctl.LblDetail->height());
        Window.reset();
    }
    Startup().IsSetupOffLine = false;
}

TEST_F(WinMainStoreTest, DesignOfTheWindow)
{
    TWinMainStore& w = Open();
    const auto& c = w.Controls();
    EXPECT_EQ(w.size(), QSize(830, 525));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(w.windowTitle().toStdString(), "Calc Setup");
    EXPECT_EQ(c.btnInstall->geometry(), QRect(717, 455, 90, 30));
    EXPECT_EQ(c.BtnClose->geometry(), QRect(801, 5, 22, 22));
    EXPECT_EQ(c.btnOpzioni->geometry(), QRect(5, 5, 22, 22));
    // The folder field stands where the design puts it, or lower by as much as the notice above
    // it needs more lines than the design's font did.
    const int overflow = std::max(0, c.LblAutorization->geometry().bottom() + 1 + 8 - 306);
    EXPECT_EQ(c.PnlInstallPath->geometry(), QRect(420, 324 + overflow, 387, 24));
    EXPECT_EQ(c.BtnSelDir->geometry(), QRect(363, 0, 24, 24));
    EXPECT_EQ(c.LblSubtitle->geometry(), QRect(420, 170, 387, 21));
    EXPECT_EQ(c.lblVersioneStr->Text().toStdString(), "v.1.8.8.4");
    EXPECT_EQ(c.LblProgramName->Text().toStdString(), w.Manager()->MasterApp()->AppName());
    EXPECT_EQ(c.LblVVersion->Text().toStdString(), w.Manager()->MasterApp()->ProductVers(false, true, true));
    EXPECT_EQ(c.LblVLanguage->Text().toStdString(), "Italiano");
    // The licence address stays inside its attribute, whatever it holds.
    const std::string html = c.LblCondition->text().toStdString();
    EXPECT_NE(html.find("href=\"https://orvo.example/licenza?a=1&amp;b=&quot;2&quot;\""), std::string::npos) << html;
    EXPECT_NE(html.find("Condizioni di licenza d'uso"), std::string::npos);
    // The subtitle's font is shrunk until the text with four dots more fits; never bold.
    const QFontMetrics subtitle(c.LblSubtitle->font());
    EXPECT_LE(subtitle.horizontalAdvance(c.LblSubtitle->Text() + "...."), 387);
    EXPECT_FALSE(c.LblSubtitle->font().bold());
    // The options menu: four commands; the network ones hidden for an uninstall.
    c.PopupOpzioni->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.mnSettaproxy->isVisible());
    EXPECT_EQ(c.mnClearcache->text().toStdString(), "Elimina la cache");
    EXPECT_EQ(c.Visualizzafilelog1->text().toStdString(), "Esporta i file di log ...");
    EXPECT_EQ(c.mnCheckConnection->text().toStdString(), "Verifica la connessione ...");
    c.PopupOpzioni->hide();
}

TEST_F(WinMainStoreTest, APlainHttpAddressIsNamedInTheWindowsInformation)
{
    struct TCase {
        const char* Name;
        const char* DownloadBase;
        const char* Repository;
        const char* Shown; // "" : no line
    } cases[] = {
        {"plain download base", "http://downloads.orvo.example", "https://svn.orvo.example/calc",
         "Connessione non protetta (http): http://downloads.orvo.example"},
        {"plain repository, credentials masked", "https://downloads.orvo.example",
         "http://anna:pw@svn.orvo.example/calc", "Connessione non protetta (http): http://***@svn.orvo.example/calc"},
        {"everything protected", "https://downloads.orvo.example", "https://svn.orvo.example/calc", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        OrvoTest::TScopedEnv base("ORVOSTORE_DOWNLOAD_BASE", std::string(c.DownloadBase));
        UseMaster(JobApp(c.Repository, 301, 1, "Calc"));
        TWinMainStore& w = Open();
        const auto& line = *w.Controls().lblUnprotected;
        EXPECT_EQ(line.isVisibleTo(&w), *c.Shown != '\0');
        EXPECT_EQ(line.Text().toStdString(), c.Shown);
        // A line of the information, between the language and the subtitle.
        EXPECT_GT(line.y(), w.Controls().LblDLanguage->geometry().bottom());
        EXPECT_LT(line.geometry().bottom(), w.Controls().LblSubtitle->y());
        Window.reset();
    }
}

TEST_F(WinMainStoreTest, InstallRunsThenFinishesAndFineClosesTheWindow)
{
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = repo.Commit({"mkdir", "bin", "put", repo.Content("#!/bin/sh\necho calc\n"), "bin/app",
                                      "put", repo.Content("read me\n"), "readme.txt"});
    UseMaster(JobApp(repo.FileUrl(), 301, revision, "Calc"));
    TWinMainStore& w = Open();
    RunToEnd();
    ASSERT_TRUE(SawRunning);
    EXPECT_FALSE(WhileRunningCanClose);
    EXPECT_TRUE(WhileRunningStillOpen) << "a close request while running is refused";
    EXPECT_FALSE(WhileRunning.CloseVisible);
    EXPECT_FALSE(WhileRunning.CloseEnabled);
    for (const char* shown : {"lblApp", "lblState", "pbUpdaterBar", "pbContinousAnim"})
        EXPECT_TRUE(WhileRunning.Visible.count(shown)) << shown << " in " << Names(WhileRunning.Visible);
    for (const char* gone : {"BtnSelDir", "lblCreaSetupOffLine", "btnInstall"})
        EXPECT_FALSE(WhileRunning.Visible.count(gone)) << gone;

    const TView done = ViewOf(w);
    ASSERT_TRUE(w.Manager()->IsUpdated()) << w.Manager()->StateInfo() << " / " << w.Manager()->InfoError() << " / "
                                          << w.Manager()->MsgException();
    EXPECT_EQ(done.Subtitle, "L'installazione è stata completata");
    EXPECT_EQ(done.Button, "Fine");
    EXPECT_EQ(done.Visible, (std::set<std::string>{"LblDLanguage", "btnInstall"})) << Names(done.Visible);
    // After a finished job only "Fine" closes the window: Escape does nothing, Enter presses it.
    EXPECT_FALSE(done.CloseVisible);
    PressKey(w, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(Closed);
    PressKey(w, Qt::Key_Return);
    ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 10s));
    EXPECT_EQ(ExitCode, 0);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(WinMainStoreTest, AFailedRunShowsItsErrorAndMayBeClosed)
{
    UseMaster(JobApp("file://" + TestDir() + "/no-such-repository", 301, 1, "Calc"));
    TWinMainStore& w = Open();
    RunToEnd();
    const TView failed = ViewOf(w);
    const auto& c = w.Controls();
    EXPECT_TRUE(failed.Visible.count("lblState"));
    EXPECT_FALSE(failed.Visible.count("pbUpdaterBar"));
    EXPECT_FALSE(failed.Visible.count("lblPercentage"));
    EXPECT_EQ(c.lblState->Color(), QColor(0xCB, 0x58, 0x01));
    EXPECT_TRUE(c.lblState->WordWrap());
    EXPECT_NE(c.lblState->Text().toStdString().find(w.Manager()->InfoError()), std::string::npos);
    EXPECT_TRUE(failed.CloseVisible);
    EXPECT_TRUE(failed.CloseEnabled);
    // Pressing the button again runs the failed job again; Escape closes the window.
    EXPECT_TRUE(failed.Visible.count("btnInstall"));
    PressKey(w, Qt::Key_Escape);
    ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 10s));
    EXPECT_EQ(ExitCode, 1);
}

TEST_F(WinMainStoreTest, ASuspendedSetupOffersToResume)
{
    // What a suspended run leaves: the run marker, the path file and the job's state file.
    TAppInfo info = Master;
    ForceFolder(info.SetupDir(StartupCacheSetupDir()));
    ASSERT_TRUE(info.SaveToFile(RunMarkerFile(*TakeJobContext())));
    WriteFile(PathFile(*TakeJobContext()), TestRoot() + "/opt/Orvo/Elsewhere/\n");
    XmlSaveToFile(info.SetupDir(StartupCacheSetupDir()) + StateFileName,
                  "<App State=\"3\" StateInfo=\"Sospeso\" MaxStep=\"100\" nStep=\"0\" ProgressPerc=\"40\" "
                  "DwnFilesSize=\"10\" DwnBytes=\"20\" />");
    TWinMainStore& w = Open();
    ASSERT_TRUE(w.Manager()->IsStateSuspended());
    const TView view = ViewOf(w);
    EXPECT_EQ(view.Subtitle, "Scarica l'applicazione e installala su questo PC");
    EXPECT_EQ(view.Button, "Riprendi");
    for (const char* shown : {"lblState", "lblPercentage", "pbUpdaterBar", "btnInstall"})
        EXPECT_TRUE(view.Visible.count(shown)) << shown << " in " << Names(view.Visible);
    for (const char* gone : {"pbContinousAnim", "BtnSelDir"})
        EXPECT_FALSE(view.Visible.count(gone)) << gone;
    EXPECT_TRUE(view.CloseVisible);
    EXPECT_EQ(w.Controls().lblPercentage->Text().toStdString(), "40%");
}

TEST_F(WinMainStoreTest, UninstallShowsItsWarningAndRemovesTheApplication)
{
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = repo.Commit({"put", repo.Content("x\n"), "readme.txt"});
    UseMaster(JobApp(repo.FileUrl(), 301, revision, "Calc"));
    {
        // Install first, through the window.
        Open();
        RunToEnd();
        ASSERT_TRUE(Window->Manager()->IsUpdated());
        Window.reset();
    }
    ASSERT_TRUE(fs::exists(Master.InstallDir() + "readme.txt"));
    // The uninstall program finds the installation's information beside it.
    fs::copy_file(Master.InstallDir() + ".InstallInfo/Install.info", StartupSetupPath() + "Install.info",
                  fs::copy_options::overwrite_existing);
    UseSwitches({"-UNISTALL"});
    TWinMainStore& w = Open();
    TView view = ViewOf(w);
    EXPECT_EQ(view.Subtitle, "Disinstallazione dell'applicazione");
    EXPECT_EQ(view.Button, "Disinstalla");
    EXPECT_EQ(view.Visible, (std::set<std::string>{"LblDLanguage", "lblInfoUnistall", "LblInstallDir",
                                                   "PnlInstallPath", "btnInstall"}))
        << Names(view.Visible);
    EXPECT_EQ(w.Controls().lblInfoUnistall->Text().toStdString(), WinMainTexts::InfoUnistall);
    w.grab().save(QString::fromStdString(std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/ready-uninstall.png"));
    RunToEnd();
    EXPECT_FALSE(WhileRunning.Visible.count("lblApp")) << "no step name in an uninstall";
    view = ViewOf(w);
    EXPECT_EQ(view.Subtitle, "Rimozione completata");
    EXPECT_EQ(view.Button, "Fine");
    EXPECT_FALSE(view.Visible.count("lblInfoUnistall"));
    EXPECT_FALSE(fs::exists(Master.InstallDir() + "readme.txt"));
}

TEST_F(WinMainStoreTest, AChosenFolderIsCheckedAndBecomesTheInstallPath)
{
    TWinMainStore& w = Open();
    const std::string folder = TestDir() + "/Programs";
    fs::create_directories(folder);
    EXPECT_EQ(w.ApplyChosenFolder(folder), "");
    EXPECT_EQ(w.Controls().LblDestFld->Text().toStdString(), folder + "/Calc/");
    EXPECT_EQ(w.Manager()->MasterApp()->AppPath(), folder + "/Calc/");
    // The root of a mount is refused with the warning box; the folder stays.
    const std::string warning = w.ApplyChosenFolder("/");
    EXPECT_NE(warning.find("Non è consigliato installare direttamente nella ROOT"), std::string::npos);
    EXPECT_EQ(w.Controls().LblDestFld->Text().toStdString(), folder + "/Calc/");
    const auto shown = FrontEnd->Taken();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().Caption, "ATTENZIONE");
    EXPECT_EQ(shown.back().Text, warning);
}

TEST_F(WinMainStoreTest, ClearCacheRemovesTheCacheAtOnceSaysWhatAndEndsWithoutRestart)
{
    TWinMainStore& w = Open();
    const std::string cache = StartupCacheSetupDir();
    WriteFile(cache + "~101/leftover.bin", "x");
    // The working copy kept for the application's next update is cache too.
    const TKeptWorkingCopy kept(GetOrvoTempRoot() + "WorkingCopies/", w.Manager()->MasterApp()->InstallDir());
    fs::create_directory(kept.Folder());
    fs::permissions(kept.Folder(), fs::perms::owner_all);
    WriteFile(kept.Folder() + "/pristine.bin", "x");
    // The question's default (what Enter or Escape answers) keeps the cache.
    w.Controls().mnClearcache->trigger();
    EXPECT_TRUE(fs::exists(cache + "~101/leftover.bin"));
    EXPECT_TRUE(kept.Exists());
    ASSERT_EQ(FrontEnd->Taken().size(), 1u);
    EXPECT_EQ(Platform::DefaultButton(FrontEnd->Taken()[0].Flags), Platform::IDNO);
    EXPECT_FALSE(Closed);

    // Yes, chosen by the person, deletes it.
    FrontEnd->Answer = [](const TRecordingFrontEnd::TMessage& m) {
        return m.Text == "Vuoi eliminare i file memorizzati nella cache?" ? Platform::IDYES
                                                                          : Platform::DefaultButton(m.Flags);
    };
    w.Controls().mnClearcache->trigger();
    EXPECT_FALSE(fs::exists(cache));
    EXPECT_FALSE(kept.Exists());
    auto shown = FrontEnd->Taken();
    ASSERT_EQ(shown.size(), 3u);
    shown.erase(shown.begin());
    EXPECT_EQ(shown[0].Text, "Vuoi eliminare i file memorizzati nella cache?");
    EXPECT_EQ(shown[1].Text, "I file memorizzati nella cache sono stati eliminati:\r\n" + cache);
    EXPECT_EQ(shown[1].Caption, "INFORMAZIONE");
    // No value asks a later start (or a restart) to finish the job.
    std::string runOnce;
    Platform::RegReadString(Platform::TRegRoot::HKCU, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\RunOnce",
                            "OrvoStoreSetup", 0, runOnce);
    EXPECT_EQ(runOnce, "");
    ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 10s));
    EXPECT_NE(Log().find("stlgClearCache"), std::string::npos);
}

// The end of an install, as each descriptor and answer has it: the restart question of a master
// that asks for one (the restart is recorded under ORVOSTORE_ROOT), else the installed program
// started from its own folder when it has a shortcut.
TEST_F(WinMainStoreTest, FineAsksForTheRestartOrOpensTheInstalledProgram)
{
    struct TCase {
        const char* Name;
        bool ShutdownSO, Shortcut;
        int Answer;
        bool Restart, Opened;
    };
    const std::vector<TCase> cases = {
        {"Restart", true, true, Platform::IDYES, true, false},
        {"Later", true, true, Platform::IDNO, false, false},
        {"Opened", false, true, 0, false, true},
        {"Plain", false, false, 0, false, false},
    };
    // The installed program of each case is a script that notes where and how it was started.
    TSvnRepository repo(TestDir() + "/repo");
    std::vector<std::string> commit;
    for (const auto& c : cases) {
        const std::string exe = std::string(c.Name) + ".exe";
        commit.insert(commit.end(), {"put", repo.Content("#!/bin/sh\n{ pwd; echo \"$#\"; } > \"$TMPDIR/opened-" +
                                                        std::string(c.Name) + "\"\n"),
                                     exe, "propset", "svn:executable", "*", exe});
    }
    const int revision = repo.Commit(commit);
    const std::string restarts = TestRoot() + "/var/lib/orvostore/power-requests.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TAppInfo app = JobApp(repo.FileUrl(), 301, revision, c.Name);
        app.DatiApp.ShutdownSO = c.ShutdownSO;
        app.DatiApp.CreateStartShortcut = c.Shortcut;
        UseMaster(app);
        FrontEnd->Answer = [answer = c.Answer](const TRecordingFrontEnd::TMessage& m) {
            return answer ? answer : Platform::DefaultButton(m.Flags);
        };
        const std::size_t shownBefore = FrontEnd->Taken().size();
        Open();
        RunToEnd();
        ASSERT_TRUE(Window->Manager()->IsUpdated()) << Window->Manager()->MsgException();
        ASSERT_EQ(Window->Controls().btnInstall->text().toStdString(), "Fine");
        Closed = false;
        Window->Controls().btnInstall->click();
        ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 10s));
        EXPECT_EQ(ExitCode, 0);

        const auto shown = FrontEnd->Taken();
        std::vector<std::string> asked;
        for (std::size_t i = shownBefore; i < shown.size(); ++i)
            asked.push_back(shown[i].Text);
        EXPECT_EQ(asked, c.ShutdownSO ? std::vector<std::string>{WinMainTexts::AskRestart} : std::vector<std::string>{});
        if (c.ShutdownSO) {
            EXPECT_EQ(shown.back().Caption, "INFORMAZIONE");
            EXPECT_EQ(shown.back().Flags, Platform::MB_YESNO | Platform::MB_ICONINFORMATION);
        }
        const std::string requests = fs::exists(restarts) ? ReadFile(restarts) : "";
        EXPECT_EQ(requests.find(" restart\n") != std::string::npos, c.Restart) << requests;

        const std::string marker = TestTmp() + "/opened-" + c.Name;
        const std::string opened = c.Opened ? TRecordingXdgOpen::WaitForFile(marker)
                                            : (std::this_thread::sleep_for(300ms), fs::exists(marker) ? ReadFile(marker) : "");
        // Started in its install folder, with no argument.
        EXPECT_EQ(opened, c.Opened ? ExcludeTrailingPathDelimiter(app.InstallDir()) + "\n0\n" : "");
        Window.reset();
        fs::remove(restarts);
    }
}

TEST_F(WinMainStoreTest, FineAfterAnOfflinePackageOpensItsFolderInTheFileManager)
{
    TRecordingXdgOpen xdgOpen;
    TSvnRepository repo(TestDir() + "/repo");
    const int revision = repo.Commit({"put", repo.Content("read me\n"), "readme.txt"});
    UseMaster(JobApp(repo.FileUrl(), 301, revision, "Calc"));
    UseSwitches({"-CREATEBOOT"});
    TWinMainStore& w = Open();
    const std::string package = w.Manager()->MasterApp()->BootPath();
    EXPECT_EQ(package, TestRoot() + "/opt/Orvo/SETUP/Calc/");
    RunToEnd();
    ASSERT_TRUE(w.Manager()->IsBootCreated()) << w.Manager()->MsgException();
    ASSERT_EQ(w.Controls().btnInstall->text().toStdString(), "Fine");
    w.Controls().btnInstall->click();
    ASSERT_TRUE(Dispatcher->WaitFor([this] { return Closed; }, 10s));
    EXPECT_EQ(ExitCode, 0);
    // xdg-open ran in the package folder with that folder as its argument.
    EXPECT_EQ(TRecordingXdgOpen::Log(), ExcludeTrailingPathDelimiter(package) + "\n" + package + "\n");
    EXPECT_TRUE(fs::exists(package + "DataFiles"));
}

// "Esporta i file di log ..." through the desktop's folder dialog, answered as a person would:
// first a folder inside the log folder (refused with a warning, and the dialog comes back), then
// a good one, which receives the log folder's copy and is shown in the file manager.
TEST_F(WinMainStoreTest, LogExportTakesTheFolderFromTheDialogAndShowsItInTheFileManager)
{
    TRecordingXdgOpen xdgOpen;
    Platform::SetFrontEnd(std::make_shared<TQtFrontEnd>());
    TWinMainStore& w = Open();
    WriteLog(stlgInitLg, "before the export");
    const std::string logs = GetLogDir();
    const std::string inside = logs + "inside";
    const std::string good = TestDir() + "/export";
    fs::create_directories(inside);
    fs::create_directories(good);

    std::vector<std::string> seen; // "dialog: <title>" and "box: <text>", in order
    std::vector<std::string> answers = {inside, good};
    QTimer answering;
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            seen.push_back("dialog: " + dialog->windowTitle().toStdString());
            // It opens in the user's home, not in the program's working folder.
            EXPECT_EQ(dialog->directory().absolutePath().toStdString() + "/", Platform::HomeFolder());
            if (answers.empty()) {
                dialog->reject();
                return;
            }
            // Typed into the dialog's name field, as a person would.
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QString::fromStdString(answers.front()));
            answers.erase(answers.begin());
            static_cast<QDialog*>(dialog)->accept(); // the file dialog's own check of the answer runs
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.push_back("box: " + box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    answering.start(50);
    w.Controls().Visualizzafilelog1->trigger();
    answering.stop();

    EXPECT_EQ(seen, (std::vector<std::string>{
                        "dialog: Seleziona la cartella in cui esportare i file di log.",
                        "box: Impossibile esportare in \"" + inside + "/\". Selezionare un'altra cartella.",
                        "dialog: Seleziona la cartella in cui esportare i file di log.",
                        "box: I file di log sono stati esportati nella cartella \"" + good + "/SetupLog Calc/\"."}));
    const std::string copy = good + "/SetupLog Calc/";
    ASSERT_TRUE(fs::exists(copy + "Calc.aclog"));
    EXPECT_NE(ReadFile(copy + "Calc.aclog").find("before the export"), std::string::npos);
    EXPECT_FALSE(fs::exists(inside + "/SetupLog Calc")) << "nothing is copied into the log folder itself";
    // xdg-open ran in the chosen folder with that folder as its argument.
    EXPECT_EQ(TRecordingXdgOpen::Log(), good + "\n" + good + "/\n");
}

TEST_F(WinMainStoreTest, TheSetupsLanguageOrTheSystemsShowsInTheWindowAndEveryCaptionFits)
{
    struct Case {
        const char* LngExt;
        const char* Lang; // the system's locale
        const char* Subtitle;
        const char* Button;
        const char* InstallDirCaption;
        const char* ClearCache;
    } cases[] = {
        {"EN", "it_IT.UTF-8", "Download the application and install it on this PC", "Install",
         "The application will be installed in:", "Clear the cache"},
        {"XX", "de_DE.UTF-8", "Anwendung herunterladen und auf diesem PC installieren", "Installieren",
         "Die Anwendung wird installiert in:", "Cache leeren"},
        {"FR", "C.UTF-8", "Téléchargez l'application et installez-la sur ce PC", "Installer",
         "L'application sera installée dans :", "Vider le cache"},
        {"ES", "C.UTF-8", "Descargue la aplicación e instálela en este PC", "Instalar", "La aplicación se instalará en:",
         "Borrar la caché"},
        {"PTB", "C.UTF-8", "Baixe o aplicativo e instale-o neste PC", "Instalar", "O aplicativo será instalado em:",
         "Limpar o cache"},
        {"DE", "en_US.UTF-8", "Anwendung herunterladen und auf diesem PC installieren", "Installieren",
         "Die Anwendung wird installiert in:", "Cache leeren"},
    };
    TScopedEnv all("LC_ALL", std::nullopt), messages("LC_MESSAGES", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.LngExt) + " " + c.Lang);
        TScopedEnv lang("LANG", std::string(c.Lang));
        const std::string language = SelectUiLanguage(InterfaceLanguageCode(c.LngExt));
        UseMaster(Master, c.LngExt);
        TWinMainStore& w = Open();
        const std::string shots = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
        fs::create_directories(shots);
        w.grab().save(QString::fromStdString(shots + "ready-language-" + language + ".png"));
        const TView view = ViewOf(w);
        EXPECT_EQ(view.Subtitle, c.Subtitle);
        EXPECT_EQ(view.Button, c.Button);
        EXPECT_EQ(view.InstallDirCaption, c.InstallDirCaption);
        const auto& ctl = w.Controls();
        EXPECT_EQ(ctl.mnClearcache->text().toStdString(), c.ClearCache);
        // Every translation gets the room the design gives the English notice.
        EXPECT_EQ(ctl.LblInstallDir->y(), 306 + 20);

        // Nothing is cut: single-line captions are as wide as their texts, the values start
        // after their captions, the subtitle fits (with its four dots), the buttons hold their
        // words and the wrapped notices are as high as their lines.
        for (const TAcLabel* label : {ctl.LblDVersion, ctl.LblDLanguage, ctl.LblInstallDir, ctl.lblCreaSetupOffLine})
            EXPECT_GE(label->width(), TextWidth(label->font(), label->Text())) << label->Text().toStdString();
        EXPECT_GT(ctl.LblVVersion->x(), ctl.LblDVersion->geometry().right());
        EXPECT_GT(ctl.LblVLanguage->x(), ctl.LblDLanguage->geometry().right());
        EXPECT_LE(TextWidth(ctl.LblSubtitle->font(), ctl.LblSubtitle->Text() + "...."), ctl.LblSubtitle->width());
        for (const QPushButton* button : {ctl.btnInstall, ctl.btnSuspend})
            EXPECT_LE(TextWidth(button->font(), button->text()) + 4, button->width()) << button->text().toStdString();
        for (const TAcLabel* notice : {ctl.LblAutorization, ctl.lblInfoUnistall}) {
            const QRect needed = QFontMetrics(notice->font())
                                     .boundingRect(QRect(0, 0, notice->width(), 1000), Qt::TextWordWrap, notice->Text());
            EXPECT_GE(notice->height(), needed.height()) << notice->Text().toStdString();
        }
        // The notice and the folder caption do not run into each other.
        if (ctl.LblAutorization->isVisibleTo(&w)) {
            EXPECT_LE(ctl.LblAutorization->geometry().bottom(), ctl.LblInstallDir->y())
                << ctl.LblAutorization->Text().toStdString();
        }
        Window.reset();
    }
}


// Every label and button the window shows, in every language and for every operation, is at
// least as large as its text needs: nothing is cut or dropped.
TEST_F(WinMainStoreTest, EveryShownTextFitsItsControlInEveryLanguageAndOperation)
{
    const std::vector<std::vector<std::string>> operations = {
        {}, {"-UPDATE"}, {"-UNISTALL"}, {"-MODIFY"}, {"-CREATEBOOT"}, {"-CREATEBOOT", "-CREATEMASTER"}};
    for (const char* language : {"IT", "EN", "DE", "FR", "ES", "PTB"}) {
        for (const auto& switches : operations) {
            std::string name = language;
            for (const auto& s : switches)
                name += " " + s;
            SCOPED_TRACE(name);
            UseSwitches(switches);
            UseMaster(Master, language);
            SelectUiLanguage(InterfaceLanguageCode(language));
            // The uninstaller runs beside the installation's information.
            const std::string besideSetup = StartupSetupPath() + "Install.info";
            fs::remove(besideSetup);
            if (switches == std::vector<std::string>{"-UNISTALL"}) {
                ASSERT_TRUE(Master.SaveToFile(besideSetup));
            }
            TWinMainStore& w = Open();
            for (const QWidget* widget : w.findChildren<QWidget*>()) {
                const auto* label = dynamic_cast<const TAcLabel*>(widget);
                if (!label || !label->isVisibleTo(&w) || label->Text().isEmpty())
                    continue;
                QString needed = label->Text();
                needed.remove(QLatin1Char('\r')).remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
                QString shown = label->DisplayedText();
                shown.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
                EXPECT_EQ(shown.toStdString(), needed.toStdString()) << "cut: " << label->Text().toStdString();
                if (!label->WordWrap()) {
                    EXPECT_GE(label->width(), TextWidth(label->font(), label->Text())) << label->Text().toStdString();
                }
            }
            for (const QPushButton* button : w.findChildren<QPushButton*>()) {
                if (!button->isVisibleTo(&w) || button->text().isEmpty())
                    continue;
                EXPECT_GE(button->width(), TextWidth(button->font(), button->text()) + 4) << button->text().toStdString();
                EXPECT_TRUE(w.rect().contains(button->mapTo(&w, button->rect().topLeft()))) << button->text().toStdString();
            }
            Window.reset();
        }
    }
    SelectUiLanguage("IT");
}

} // namespace
