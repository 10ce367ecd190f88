#pragma once
// The start-up splash: which application is being set up and that work is going on, while the
// start-up prepares itself before the message loop runs (it is painted explicitly).
//
// Threading contract: a Qt widget, main thread only.
#include "Ui/Qt/Controls.h"

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <functional>

namespace OrvoStore {

class TWinAboutIniziale : public QWidget {
public:
    TWinAboutIniziale();

    // Fills the texts again, shows the information line and the logo, paints at once.
    void ShowInfoAbout();
    // A network step waits: the information line says for what (wrapped on up to two lines),
    // and the stop button calls onStop (also Escape). EndWait puts the line back.
    void ShowWait(const QString& text, std::function<void()> onStop);
    void EndWait();

    TAcLabel* lblProgram() const { return FLblProgram; }
    TAcLabel* lblinfo() const { return FLblInfo; }
    TAcLabel* lblOrvo() const { return FLblOrvo; }
    TAcLabel* lblVersioneStr() const { return FLblVersioneStr; }
    QLabel* ImgLogo() const { return FImgLogo; }
    QPushButton* btnStop() const { return FBtnStop; }

protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillTexts();

    TAcLabel* FLblProgram;
    QLabel* FImgLogo;
    TAcLabel* FLblInfo;
    TAcLabel* FLblOrvo;
    TAcLabel* FLblVersioneStr;
    QPushButton* FBtnStop;
    std::function<void()> FOnStop;
};

// The splash of the process: ShowSplash creates, shows and paints it (once); ShowSplashInfo
// fills its information; HideSplash hides and frees it. Main thread.
void ShowSplash();
void ShowSplashInfo();
void HideSplash();
// The splash's waiting line with its stop button (the splash is shown first when there is none).
void ShowSplashWait(const QString& text, std::function<void()> onStop);
void EndSplashWait();
// Hands over to the window that follows the splash: once `window` (shown) is on the screen and
// painted, the splash goes, so that there is never a moment without either.
void ReplaceSplashWith(QWidget& window);
TWinAboutIniziale* CurrentSplash();

} // namespace OrvoStore
