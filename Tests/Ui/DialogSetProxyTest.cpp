// The proxy dialog on Qt's offscreen platform over a real application manager: its texts,
// colours and enabled state, the port edit, a save without proxy; then against a real
// authenticating forward proxy in front of a real Subversion server: a wrong password keeps the
// dialog open with the code and its text and puts the earlier settings back, the right one is
// saved and the install goes through the proxy.
#include "Apps/AppTestSupport.h"
#include "QtTestSupport.h"

#include "Apps/AppManager.h"
#include "Descriptor/ConfigProxyStore.h"
#include "Apps/SvnErrorText.h"
#include "Base/TextUtils.h"
#include "Fixtures/ProxyServer.h"
#include "Fixtures/SvnServer.h"
#include "Session/WorkingFolders.h"
#include "Ui/Qt/DialogSetProxy.h"
#include "Ui/Qt/QtMainThread.h"
#include "Ui/Qt/LabelFit.h"
#include "Ui/Qt/WinMainStore.h"
#include "Ui/Texts/UiLanguage.h"
#include "Utils/FileTree.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <chrono>
#include <functional>
#include <filesystem>
#include <gtest/gtest.h>

using namespace OrvoStore;
using namespace OrvoTest;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Turns a Qt string into a std::string so gtest can compare and print it as UTF-8 text.
std::string S(const QString& text) { return text.toStdString(); }

// Each test opens the main store window over a real application manager; a master application is
// set before any window exists, so the window and its manager always find one.
class DialogSetProxyTest : public QtWindowFixture {
protected:
    void SetUp() override
    {
        QtWindowFixture::SetUp();
        // A URL at port 1 with revision 1, where no server is started: the tests that need no
        // server still get a master application, and the last test replaces it with a live
        // server's URL.
        UseMaster("http://127.0.0.1:1/svn/calc", 1);
    }
    // Overrides the base fixture's hook so that the main window is destroyed whenever the fixture
    // closes windows.
    void CloseWindows() override { Window.reset(); }
    // Builds the application info for the URL and revision, with 301 and "Calc" passed as they
    // stand. It sets that info both as the current master and as the master at start, so both
    // views agree.
    void UseMaster(const std::string& url, int revision)
    {
        const TAppInfo info = JobApp(url, 301, revision, "Calc");
        Startup().MasterApp = info.DatiApp;
        Startup().MasterAppAtStart = info.DatiApp;
    }
    // Replaces any earlier window, shows it and runs pending events once, so the window is laid
    // out before the test touches its controls or its manager.
    TWinMainStore& Open()
    {
        Window = std::make_unique<TWinMainStore>();
        Window->show();
        QCoreApplication::processEvents();
        return *Window;
    }
    // The box is clicked only when its state differs, so the dialog's own toggle handling runs
    // rather than the state being set silently; the four texts are set afterwards whatever the
    // enabled state.
    static void Fill(TDialogSetProxy& dialog, bool on, const std::string& host, const std::string& port,
                     const std::string& user, const std::string& password)
    {
        const auto& c = dialog.Controls();
        if (c.ckExistProxy->isChecked() != on)
            c.ckExistProxy->click();
        c.EdIndirizzo->setText(QString::fromStdString(host));
        c.EdPorta->setText(QString::fromStdString(port));
        c.EdUserName->setText(QString::fromStdString(user));
        c.EdPassword->setText(QString::fromStdString(password));
    }
    // Empty when the config file does not exist yet, so comparisons made before the first save
    // still work.
    static std::string ConfigText()
    {
        const std::string file = GetConfigStoreFile();
        return fs::exists(file) ? ReadFile(file) : std::string();
    }

    std::unique_ptr<TWinMainStore> Window;
};

// Shows the dialog in every language with code 170013 and saves a screenshot of each; the title,
// info text, captions, check box and buttons must all fit without being cut.
TEST_F(DialogSetProxyTest, EveryLanguagesTextsFitTheirPlaces)
{
    TWinMainStore& window = Open();
    struct Case {
        const char* Code;
        const char* Title;
        const char* Info; // after a refused proxy login (170013)
    } cases[] = {
        {"EN", "HTTP proxy server settings",
         "[170013] Cannot connect to the repository. Check the proxy settings and the login credentials. Wrong settings!"},
        {"FR", "Paramètres du serveur proxy HTTP", nullptr},
        {"DE", "HTTP-Proxyserver-Einstellungen",
         "[170013] Keine Verbindung zum Repository möglich. Prüfen Sie die Proxy-Einstellungen und die Anmeldedaten. "
         "Falsche Einstellungen!"},
        {"ES", "Configuración del proxy HTTP", nullptr},
        {"PTB", "Configuração do proxy HTTP", nullptr},
        {"IT", "Impostazione server proxy http",
         "[170013] Impossibile connettersi al repository. Verificare le impostazioni del proxy e le credenziali di "
         "accesso. Configurazione errata!"},
    };
    const std::string shots = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
    fs::create_directories(shots);
    // Info is null for three languages: their exact text is not compared, but it must still fit
    // the label.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Code);
        SelectUiLanguage(c.Code);
        TDialogSetProxy dialog(*window.Manager(), 170013);
        const auto& ctl = dialog.Controls();
        dialog.show();
        QCoreApplication::processEvents();
        dialog.grab().save(QString::fromStdString(shots + "proxy-dialog-" + c.Code + ".png"));
        EXPECT_EQ(S(ctl.lblProgram->Text()), c.Title);
        // DisplayedText is what the label actually draws, so equality with Text means the title
        // was not elided.
        EXPECT_EQ(S(ctl.lblProgram->DisplayedText()), S(ctl.lblProgram->Text())) << "the title is not cut";
        if (c.Info) {
            EXPECT_EQ(S(ctl.lblInfo->Text()), c.Info);
        }
        // Spaces and inserted line breaks are removed from both sides, so wrapping that turns a
        // space into a newline still counts as the whole text shown, while an elided or dropped
        // word makes the two differ.
        EXPECT_EQ(ctl.lblInfo->DisplayedText().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  ctl.lblInfo->Text().remove(QLatin1Char(' ')))
            << "the whole text fits the label";
        for (TAcLabel* caption : {ctl.lblIndirizzo, ctl.lblPorta, ctl.lblUserName, ctl.lblPassword})
            EXPECT_LE(TextWidth(caption->font(), caption->Text()), caption->width()) << S(caption->Text());
        // The 20 pixels leave room for the check indicator beside the box's text; the buttons get
        // a 4 pixel margin instead.
        EXPECT_LE(TextWidth(ctl.ckExistProxy->font(), ctl.ckExistProxy->text()) + 20, ctl.ckExistProxy->width());
        for (QPushButton* button : {ctl.btnOk, ctl.btnCancel})
            EXPECT_LE(TextWidth(button->font(), button->text()) + 4, button->width()) << S(button->text());
    }
    // Puts the language back to Italian, which the expected texts of the later tests are written
    // in.
    SelectUiLanguage("IT");
}

// Code 0 gives the default info in near black; any other code gives "[code] " followed by the
// code's error text and "Configurazione errata!" in orange brown, and Trim keeps a single space
// when the code has no text.
TEST_F(DialogSetProxyTest, TextsColoursAndTheEnabledStateFollowTheCheckBox)
{
    TWinMainStore& window = Open();
    struct TInfoCase {
        int CodError;
        std::string Text;
        QColor Color;
    };
    const std::vector<TInfoCase> cases = {
        {0, ProxyTexts::InfoDefault, QColor(0x14, 0x14, 0x14)},
        {175002, "[175002] " + Trim(SvnErrorText(175002) + " Configurazione errata!"), QColor(0xB8, 0x66, 0x0C)},
        // A code without a text of its own still names the fault.
        {-424242, "[-424242] Configurazione errata!", QColor(0xB8, 0x66, 0x0C)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CodError);
        TDialogSetProxy dialog(*window.Manager(), c.CodError);
        EXPECT_EQ(S(dialog.Controls().lblInfo->Text()), c.Text);
        EXPECT_EQ(dialog.Controls().lblInfo->Color(), c.Color);
    }

    // A dialog with no error code, used for the fixed texts, the round trip of the settings, the
    // check box and the port edit.
    TDialogSetProxy dialog(*window.Manager(), 0);
    const auto& c = dialog.Controls();
    // The dialog opens at 358 by 273 pixels.
    EXPECT_EQ(dialog.size(), QSize(358, 273));
    EXPECT_EQ(S(c.lblProgram->Text()), "Impostazione server proxy http");
    EXPECT_EQ(S(c.ckExistProxy->text()), "Utilizza server proxy http:");
    EXPECT_EQ(S(c.btnOk->text()), "Salva");
    EXPECT_EQ(S(c.btnCancel->text()), "Cancel");
    const std::vector<std::pair<TAcLabel*, const char*>> captions = {
        {c.lblIndirizzo, "Indirizzo:"}, {c.lblPorta, "Porta:"}, {c.lblUserName, "Nome utente:"}, {c.lblPassword, "Password:"}};
    for (const auto& [label, text] : captions)
        EXPECT_EQ(S(label->DisplayedText()), text) << "the caption fits its place";

    TConfigProxy settings;
    settings.ExistProxy = true;
    settings.Host = "proxy.local";
    settings.Port = "3128";
    settings.Username = "anna";
    settings.Password = "s3cret";
    // The settings are set before show, so the controls are filled from them; reading them back
    // must give equal settings, password included.
    dialog.SetConfigProxy(settings);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog.GetConfigProxy(), settings);
    EXPECT_EQ(c.EdPassword->echoMode(), QLineEdit::Password);
    // Six stars stand for the six characters of the password set above.
    EXPECT_EQ(c.EdPassword->displayText().toStdString(), "******") << "one star per character, never the text";

    // The settings came in with the proxy on, so the first click unticks the box and the second
    // ticks it again; the edits follow the box, and the captions turn grey while it is off.
    for (bool on : {false, true}) {
        SCOPED_TRACE(on);
        c.ckExistProxy->click();
        EXPECT_EQ(c.ckExistProxy->isChecked(), on);
        for (QLineEdit* edit : {c.EdIndirizzo, c.EdPorta, c.EdUserName, c.EdPassword})
            EXPECT_EQ(edit->isEnabled(), on);
        for (const auto& [label, text] : captions)
            EXPECT_EQ(label->Color(), on ? QColor(0x14, 0x14, 0x14) : QColor(0x73, 0x73, 0x73)) << text;
    }
    // Checked after the second click, the one that ticked the box.
    EXPECT_EQ(QApplication::focusWidget(), c.EdIndirizzo) << "ticking the box puts the focus on the address";

    // The port takes digits only; host and user are free text.
    c.EdPorta->clear();
    c.EdPorta->setFocus();
    // Each key is sent as a separate KeyPress event. Letters, the minus, the colon and the space
    // are dropped, so only 8, 0, 8, 0 reach the edit.
    for (const char* typed : {"8", "a", "0", "-", ":", "8", " ", "0"}) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8(typed));
        QCoreApplication::sendEvent(c.EdPorta, &key);
    }
    EXPECT_EQ(S(c.EdPorta->text()), "8080");
}

// With the box unticked, Save accepts and closes at once, storing host, port and user as typed.
// The manager's copy of the settings equals the one loaded back from the file.
TEST_F(DialogSetProxyTest, UntickedSettingsAreSavedWithTheTypedValuesWithoutACheck)
{
    TWinMainStore& window = Open();
    TDialogSetProxy dialog(*window.Manager(), 0);
    dialog.SetConfigProxy(TConfigProxy::Create());
    dialog.show();
    // The address points nowhere: a connection check would fail, so none must run.
    Fill(dialog, false, "nowhere.invalid", "1", "anna", "pw");
    dialog.Controls().btnOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    const TConfigProxy stored = LoadConfigProxy();
    EXPECT_FALSE(stored.ExistProxy);
    EXPECT_EQ(stored.Host, "nowhere.invalid");
    EXPECT_EQ(stored.Port, "1");
    EXPECT_EQ(stored.Username, "anna");
    EXPECT_EQ(window.Manager()->ConfigProxy(), stored);
    // "pw\r" would appear only if the password were written in clear before its CRLF line end, the
    // line format used by the file written by hand in the last test.
    EXPECT_EQ(ConfigText().find("pw\r"), std::string::npos) << "the password is stored scrambled";
}

// Earlier settings are saved before the window opens, so both ways of opening the dialog must show
// them. A zero-delay timer queued before opening runs inside the modal dialog's event loop, edits
// the address and cancels.
TEST_F(DialogSetProxyTest, TheOptionsMenuAndTheRetryRulesOpenTheDialogAndCancelChangesNothing)
{
    TConfigProxy earlier;
    earlier.ExistProxy = true;
    earlier.Host = "earlier.local";
    earlier.Port = "3128";
    ASSERT_TRUE(SaveConfigProxy(earlier));
    const std::string before = ConfigText();
    TWinMainStore& window = Open();

    struct TCase {
        const char* Name;
        std::function<void()> Open;
        std::string Info;
    };
    const std::vector<TCase> cases = {
        {"options menu", [&] { window.Controls().mnSettaproxy->trigger(); }, ProxyTexts::InfoDefault},
        {"retry rules", [&] { window.Manager()->ImpostaProxy(175002, false); },
         "[175002] " + Trim(SvnErrorText(175002) + " Configurazione errata!")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string shownHost, shownInfo;
        bool sawDialog = false;
        QTimer::singleShot(0, [&] {
            // Null when the active modal widget is not this dialog; sawDialog then stays false and
            // the expectation below fails.
            auto* dialog = dynamic_cast<TDialogSetProxy*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            sawDialog = true;
            shownHost = S(dialog->Controls().EdIndirizzo->text());
            shownInfo = S(dialog->Controls().lblInfo->Text());
            dialog->Controls().EdIndirizzo->setText(QStringLiteral("changed.local"));
            dialog->Controls().btnCancel->click();
        });
        // The expectations right after this rely on the call returning only once the modal dialog
        // has been cancelled.
        c.Open();
        EXPECT_TRUE(sawDialog);
        EXPECT_EQ(shownHost, "earlier.local");
        EXPECT_EQ(shownInfo, c.Info);
        // Cancel must leave the file byte for byte as it was, even though the address edit had
        // been changed.
        EXPECT_EQ(ConfigText(), before);
        EXPECT_TRUE(window.isVisible());
        // The stlgSetProxy entry, which the failed check in the last test writes, must not appear
        // after a cancel.
        EXPECT_EQ(Log().find("stlgSetProxy"), std::string::npos);
    }
}

// A real HTTP Subversion server sits behind an authenticating forward proxy, and the master
// application points at the served repository. Only a check with the right proxy password lets the
// settings be saved and the install run.
TEST_F(DialogSetProxyTest, AWrongProxyPasswordIsRefusedAndTheRightOneInstallsThroughTheProxy)
{
    TSvnHttpServer server(TestDir() + "/svn");
    TSvnRepository& repo = server.Repository("calc");
    const int revision = repo.Commit({"mkdir", "bin", "put", repo.Content("#!/bin/sh\necho calc\n"), "bin/app", "put",
                                      repo.Content("read me\n"), "readme.txt"});
    repo.ServeAsWebUser();
    server.Start();
    TProxyServer proxy(TestDir() + "/proxy");
    proxy.Start();
    UseMaster(server.Url("calc"), revision);

    // The earlier settings: written by hand, with the password in clear.
    const std::string file = GetConfigStoreFile();
    ForceFolder(fs::path(file).parent_path().string());
    // CRLF lines with the password in clear; the window's first read of the settings rewrites the
    // file with the password scrambled.
    WriteFile(file, "[Proxy]\r\nExistProxy=0\r\nHost=earlier.local\r\nPort=3128\r\nUsername=\r\nPassword=old-pw\r\n");
    TWinMainStore& window = Open();
    const std::string earlier = ConfigText();
    EXPECT_EQ(earlier.find("old-pw"), std::string::npos) << "the first read stores the password scrambled";
    // The rewritten value must carry the prefix searched for here, which the clear text lacks.
    EXPECT_NE(earlier.find("Password=|=|"), std::string::npos) << earlier;

    const std::string port = std::to_string(proxy.Port());
    {
        TDialogSetProxy dialog(*window.Manager(), 0);
        dialog.SetConfigProxy(window.Manager()->ConfigProxy());
        dialog.show();
        Fill(dialog, true, "127.0.0.1", port, proxy.User(), "wrong-pw");
        // With the box ticked, Save first checks the connection through the proxy, and the proxy
        // refuses the wrong password.
        dialog.Controls().btnOk->click();
        // Runs queued events so that the label, the colour and the result reflect the failed check
        // before they are read.
        QCoreApplication::processEvents();
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open for another try";
        // The code's exact value is not fixed by the test, so the expected info text is built from
        // whatever code the dialog reports.
        ASSERT_NE(dialog.CodError(), 0);
        const std::string info = S(dialog.Controls().lblInfo->Text());
        EXPECT_EQ(info, "[" + std::to_string(dialog.CodError()) + "] " +
                            Trim(SvnErrorText(dialog.CodError()) + " Configurazione errata!"));
        EXPECT_EQ(dialog.Controls().lblInfo->Color(), QColor(0xB8, 0x66, 0x0C));
        EXPECT_EQ(dialog.Controls().lblInfo->DisplayedText().remove(QLatin1Char('\n')).remove(QLatin1Char(' ')),
                  QString::fromStdString(info).remove(QLatin1Char(' ')))
            << "the whole text fits the label";
        const std::string shots = std::string(ORVOSTORE_BINARY_DIR) + "/Testing/Screenshots/";
        fs::create_directories(shots);
        dialog.grab().save(QString::fromStdString(shots + "proxy-dialog-wrong-password.png"));
        // The failed check puts back the earlier file and leaves the manager's settings with the
        // proxy off.
        EXPECT_EQ(ConfigText(), earlier) << "the earlier settings are back in the file";
        EXPECT_FALSE(window.Manager()->ConfigProxy().ExistProxy);
        EXPECT_NE(Log().find("stlgSetProxy"), std::string::npos) << "the failed check is logged";
        EXPECT_EQ(Log().find("wrong-pw"), std::string::npos) << "the password never reaches the log";
        bool refusedByProxy = false;
        // A 407 status, HTTP's demand for proxy credentials, after the closing quote of a request
        // line shows that the check really reached the proxy.
        for (const auto& line : proxy.AccessLog())
            refusedByProxy = refusedByProxy || line.find("\" 407") != std::string::npos;
        EXPECT_TRUE(refusedByProxy) << "the check went to the proxy";

        // Cancel after the failure still rejects the dialog and leaves the file as it was.
        dialog.Controls().btnCancel->click();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        EXPECT_EQ(ConfigText(), earlier);
    }

    {
        // A fresh dialog with the right password: the check passes, Save accepts, and the password
        // is readable through LoadConfigProxy but absent in clear from the file.
        TDialogSetProxy dialog(*window.Manager(), 0);
        dialog.SetConfigProxy(window.Manager()->ConfigProxy());
        dialog.show();
        Fill(dialog, true, "127.0.0.1", port, proxy.User(), proxy.Password());
        dialog.Controls().btnOk->click();
        // On failure the message carries the info text and the proxy's error log, to show why the
        // check failed.
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << S(dialog.Controls().lblInfo->Text()) << proxy.ErrorLog();
        const TConfigProxy stored = LoadConfigProxy();
        EXPECT_TRUE(stored.ExistProxy);
        EXPECT_EQ(stored.Host, "127.0.0.1");
        EXPECT_EQ(stored.Port, port);
        EXPECT_EQ(stored.Password, proxy.Password());
        EXPECT_EQ(ConfigText().find(proxy.Password()), std::string::npos);
        EXPECT_EQ(window.Manager()->ConfigProxy(), stored);
    }

    // Only access log lines written after this point are counted, so the requests made by the two
    // checks above do not add to the count.
    const std::size_t linesBeforeInstall = proxy.AccessLog().size();
    window.Controls().btnInstall->click();
    // The install runs in the background; the test waits up to 180 seconds for the manager to stop
    // running, then processes events so the window takes in the result.
    ASSERT_TRUE(Dispatcher->WaitFor([&] { return !window.Manager()->InRunning(); }, 180s));
    QCoreApplication::processEvents();
    ASSERT_TRUE(window.Manager()->IsUpdated()) << window.Manager()->InfoError() << proxy.ErrorLog();
    // Reading the installed file under the test root shows that the repository's content arrived.
    EXPECT_EQ(ReadFile(TestRoot() + "/opt/Orvo/Calc/readme.txt"), "read me\n");

    // Every request of the install went through the proxy, as its user, to the repository.
    const auto lines = proxy.AccessLog();
    int authorised = 0;
    // A line counts only when it names both the proxy user and the repository's URL.
    for (std::size_t i = linesBeforeInstall; i < lines.size(); ++i)
        if (lines[i].find(" " + proxy.User() + " ") != std::string::npos &&
            lines[i].find(server.Url("calc")) != std::string::npos)
            ++authorised;
    // At least three such requests must have gone through the proxy while the install ran.
    EXPECT_GT(authorised, 2) << "requests through the proxy during the install";
}

} // namespace
