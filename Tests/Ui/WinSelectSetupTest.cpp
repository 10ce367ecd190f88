// The application chooser on Qt's offscreen platform, over real main windows and a real
// install: the first entry is preselected, "Esci" on the main window brings the chooser back
// where the window was, the second entry can then be installed, and "Fine" closes both.
#include "Apps/AppTestSupport.h"
#include "QtTestSupport.h"

#include "Fixtures/SvnServer.h"
#include "Startup/StartupSequence.h"
#include "Ui/Console/ConsoleChooser.h"
#include "Ui/Qt/QtMainThread.h"
#include "Ui/Qt/WinMainStore.h"
#include "Ui/Qt/WinSelectSetup.h"

#include <QCoreApplication>
#include <QRadioButton>

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace OrvoStore;
using namespace OrvoTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Each test gets a real setup executable copied into its own folder, a Qt main-thread dispatcher
// installed as the program's main thread, and an empty command line; the startup's own
// AppSetupList is set aside so tests can replace it.
class WinSelectSetupTest : public AppJobFixture {
protected:
    void SetUp() override
    {
        TestApplication();
        AppJobFixture::SetUp();
        Dispatcher = std::make_shared<TQtMainThread>();
        SetMainThread(Dispatcher);
        auto& s = Startup();
        s.ExecutableFile = TestDir() + "/setup/orvostore-setup";
        fs::create_directories(TestDir() + "/setup");
        // overwrite_existing lets copy_file replace a file already at that path instead of
        // failing.
        fs::copy_file(ORVOSTORE_SETUP_EXE, s.ExecutableFile, fs::copy_options::overwrite_existing);
        s.IsSameInstallation = false;
        s.CommandLine = TCommandLine(std::vector<std::string>{});
        // The list is moved out here and moved back in TearDown, so the shared startup object ends
        // each test with the list it had before.
        SavedList = std::move(s.AppSetupList);
    }
    void TearDown() override
    {
        // The chooser, and any main window it holds, is destroyed first, while the main thread and
        // the dispatcher still exist; those are cleared only afterwards.
        Chooser.reset();
        auto& s = Startup();
        s.AppSetupList = std::move(SavedList);
        s.MasterDipList = nullptr;
        SetMainThread(nullptr);
        Dispatcher.reset();
        AppJobFixture::TearDown();
    }
    // Two applications, each from its own repository.
    void UseTwoSetups()
    {
        auto list = std::make_unique<TAppSetupList>();
        for (const char* name : {"Calc", "Writer"}) {
            // The reference stays valid while Repos grows because it points at the heap object,
            // not at the vector slot. The repositories live as long as the fixture.
            auto& repo = *Repos.emplace_back(std::make_unique<TSvnRepository>(TestDir() + "/repo-" + name));
            // One commit puts a readme.txt holding the name and a newline; the install test later
            // reads back "Writer\n".
            const int revision = repo.Commit({"put", repo.Content(std::string(name) + "\n"), "readme.txt"});
            auto setup = std::make_unique<TAppSetup>();
            // Only the TDatiApp base part of the setup is assigned, taken from JobApp for this
            // repository's URL and revision.
            static_cast<TDatiApp&>(*setup) = JobApp(repo.FileUrl(), 301, revision, name).DatiApp;
            list->Add(std::move(setup));
        }
        Startup().AppSetupList = std::move(list);
        // Entry 0 becomes the master setup, and MasterAppAtStart records that master.
        Startup().SelectMasterSetup(0);
        Startup().MasterAppAtStart = Startup().MasterApp;
    }
    TWinSelectSetup& Open()
    {
        // The callback records that the chooser ended and its exit code; ExitCode stays -1 until
        // it runs.
        Chooser = std::make_unique<TWinSelectSetup>([this](int code) {
            Closed = true;
            ExitCode = code;
        });
        Chooser->move(120, 80);
        Chooser->show();
        QCoreApplication::processEvents();
        return *Chooser;
    }
    bool WaitFor(const std::function<bool()>& done)
    {
        // Every wait in these tests is bounded at 180 seconds.
        return Dispatcher->WaitFor(done, 180s);
    }

    std::shared_ptr<TQtMainThread> Dispatcher;
    std::unique_ptr<TAppSetupList> SavedList;
    std::vector<std::unique_ptr<TSvnRepository>> Repos;
    std::unique_ptr<TWinSelectSetup> Chooser;
    bool Closed = false;
    int ExitCode = -1;
};

TEST_F(WinSelectSetupTest, EsciBringsTheChooserBackAndFineEndsTheProgram)
{
    UseTwoSetups();
    TWinSelectSetup& chooser = Open();
    const auto& c = chooser.Controls();
    EXPECT_EQ(chooser.size(), QSize(830, 525));
    EXPECT_EQ(c.LblTitolo->Text().toStdString(), "Scegli l'applicazione da installare");
    // Removing line breaks and spaces from the displayed text checks that wrapping kept every
    // character of the title.
    EXPECT_EQ(c.LblTitolo->DisplayedText().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')).toStdString(),
              "Sceglil'applicazionedainstallare")
        << "the whole title is drawn";
    EXPECT_EQ(c.btnInstall->text().toStdString(), "Avanti");
    EXPECT_EQ(c.lblVersioneStr->Text().toStdString(), "v.1.8.8.4");
    EXPECT_EQ(chooser.windowTitle().toStdString(), "Calc Setup");
    const auto buttons = c.RadioButtons->buttons();
    ASSERT_EQ(buttons.size(), 2);
    // The tooltips carry the application names in list order.
    EXPECT_EQ(buttons[0]->toolTip().toStdString(), Startup().AppSetupList->Get(0).AppName());
    EXPECT_EQ(buttons[1]->toolTip().toStdString(), Startup().AppSetupList->Get(1).AppName());
    EXPECT_EQ(chooser.AppIdx(), 0) << "the first entry is preselected";
    EXPECT_TRUE(c.btnInstall->isEnabled());

    // "Avanti": the main window of the first application covers the chooser, which moves away.
    c.btnInstall->click();
    ASSERT_NE(chooser.WinMain(), nullptr);
    TWinMainStore* first = chooser.WinMain();
    EXPECT_EQ(first->Manager()->MasterApp()->ProgramName(), "Calc");
    EXPECT_EQ(first->pos(), QPoint(120, 80));
    // The chooser's move far off screen is polled with WaitFor rather than checked at once.
    ASSERT_TRUE(WaitFor([&] { return chooser.x() == -1000000; }));

    // "Esci" on the main window: the chooser is back where the window was, and still open.
    first->move(200, 150);
    first->Controls().actClose->trigger();
    ASSERT_TRUE(WaitFor([&] { return chooser.WinMain() == nullptr; }));
    EXPECT_EQ(chooser.pos(), QPoint(200, 150));
    EXPECT_TRUE(chooser.isVisible());
    EXPECT_FALSE(Closed);

    // The second application is chosen with the arrows and Enter and installed; "Fine" then
    // closes both windows.
    PressKey(chooser, Qt::Key_Down);
    EXPECT_EQ(chooser.AppIdx(), 1);
    PressKey(chooser, Qt::Key_Down);
    EXPECT_EQ(chooser.AppIdx(), 1) << "the last entry stays chosen";
    PressKey(chooser, Qt::Key_Up);
    EXPECT_EQ(chooser.AppIdx(), 0);
    PressKey(chooser, Qt::Key_Down);
    PressKey(chooser, Qt::Key_Return);
    ASSERT_NE(chooser.WinMain(), nullptr);
    TWinMainStore* second = chooser.WinMain();
    ASSERT_EQ(second->Manager()->MasterApp()->ProgramName(), "Writer");
    // The first click on the main window's install button starts the install; after it succeeds,
    // the same button is clicked again and closes both windows.
    second->Controls().btnInstall->click();
    ASSERT_TRUE(WaitFor([&] { return !second->Manager()->InRunning(); }));
    // InfoError is printed so a failed install shows its reason.
    ASSERT_TRUE(second->Manager()->IsUpdated()) << second->Manager()->InfoError();
    EXPECT_EQ(ReadFile(TestRoot() + "/opt/Orvo/Writer/readme.txt"), "Writer\n");
    second->Controls().btnInstall->click();
    ASSERT_TRUE(WaitFor([&] { return Closed; }));
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_EQ(ExitCode, SetupExitSuccess);
}

TEST_F(WinSelectSetupTest, ClosingTheChooserWithoutAChoiceEndsWithoutInstalling)
{
    UseTwoSetups();
    TWinSelectSetup& chooser = Open();
    // Escape ends the chooser with SetupExitError, and nothing of the preselected Calc entry is
    // installed.
    PressKey(chooser, Qt::Key_Escape);
    ASSERT_TRUE(WaitFor([&] { return Closed; }));
    EXPECT_EQ(ExitCode, SetupExitError);
    EXPECT_FALSE(fs::exists(TestRoot() + "/opt/Orvo/Calc"));
}

// The console asks for a number; an empty answer takes the first entry.
TEST(ConsoleChooser, AnswersPickAnEntryOrAreAskedAgain)
{
    struct TCase {
        const char* Answer;
        int Count;
        int Index;
    };
    // The answers are 1-based and surrounding spaces are accepted; an empty answer picks entry 0.
    // Out-of-range numbers, zero, negatives, junk, trailing junk and a number too large all give
    // -1, as does an empty answer when there are no entries.
    const std::vector<TCase> cases = {
        {"", 2, 0},    {"1", 2, 0},  {" 2 ", 2, 1}, {"3", 2, -1},  {"0", 2, -1}, {"-1", 2, -1},
        {"x", 2, -1},  {"1x", 2, -1}, {"99999999999", 2, -1}, {"", 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseChooserAnswer(c.Answer, c.Count), c.Index) << "'" << c.Answer << "' of " << c.Count;

    struct TDialogue {
        const char* Input;
        int Index;
    };
    // "5\nabc\n2\n" gets two rejected answers before 2, which gives index 1. A lone newline gives
    // 0. "7\n" followed by end of input gives -1.
    for (const TDialogue& d : {TDialogue{"5\nabc\n2\n", 1}, TDialogue{"\n", 0}, TDialogue{"7\n", -1}}) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const std::string input = d.Input;
        ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
        // The input is written and the write end is closed before asking, so the reader sees
        // end-of-file after the input instead of waiting for more.
        close(fds[1]);
        char* text = nullptr;
        std::size_t size = 0;
        // open_memstream collects everything printed; text and size are valid only after fclose,
        // and the buffer is then freed with free.
        std::FILE* out = open_memstream(&text, &size);
        EXPECT_EQ(AskChooserIndex({"Calc Std", "Writer Std"}, out, fds[0]), d.Index) << d.Input;
        std::fclose(out);
        close(fds[0]);
        const std::string printed(text, size);
        std::free(text);
        // The prompt lists the entries numbered from 1, each indented by two spaces.
        EXPECT_NE(printed.find("Scegli l'applicazione da installare\n  1) Calc Std\n  2) Writer Std\n"), std::string::npos)
            << printed;
    }
}

} // namespace
