#pragma once
// The start-up splash: which application is being set up and that work is going on, while the
// start-up prepares itself before the message loop runs (it is painted explicitly).
//
// Threading contract: a Qt widget, main thread only.
#include "Ui/Qt/Controls.h"

#include <QLabel>
#include <QWidget>

namespace OrvoStore {

class TWinAboutIniziale : public QWidget {
public:
    TWinAboutIniziale();

    // Fills the texts again, shows the information line and the logo, paints at once.
    void ShowInfoAbout();

    TAcLabel* lblProgram() const { return FLblProgram; }
    TAcLabel* lblinfo() const { return FLblInfo; }
    TAcLabel* lblOrvo() const { return FLblOrvo; }
    TAcLabel* lblVersioneStr() const { return FLblVersioneStr; }
    QLabel* ImgLogo() const { return FImgLogo; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void FillTexts();

    TAcLabel* FLblProgram;
    QLabel* FImgLogo;
    TAcLabel* FLblInfo;
    TAcLabel* FLblOrvo;
    TAcLabel* FLblVersioneStr;
};

// The splash of the process: ShowSplash creates, shows and paints it (once); ShowSplashInfo
// fills its information; HideSplash hides and frees it. Main thread.
void ShowSplash();
void ShowSplashInfo();
void HideSplash();
TWinAboutIniziale* CurrentSplash();

} // namespace OrvoStore
