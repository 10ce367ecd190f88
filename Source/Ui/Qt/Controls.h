#pragma once
// The controls the windows are drawn with: a painted label (ellipsis, word wrap, vertical
// alignment, click), a picture button with a hover picture, a marquee bar and a panel with a
// background picture. Fonts are given in pixels; colours as #RRGGBB.
//
// Threading contract: Qt widgets, main thread only.
#include <QAbstractButton>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace OrvoStore {

// The families that stand in for the Windows fonts of the design.
QString TextFontFamily();    // "DejaVu Sans", else "Noto Sans"
QFont TextFont(int pixelSize, bool bold = false);
QFont DisplayFont(int pixelSize);

// A press of the left button on a borderless window starts the window system's own move of it;
// answers whether it did (the event is then accepted). Main thread.
bool StartSystemMoveOnPress(QWidget* window, QMouseEvent* event);

class TAcLabel : public QWidget {
public:
    explicit TAcLabel(QWidget* parent, const QFont& font, const QColor& color);

    QString Text() const { return FText; }
    void SetText(const QString& text);
    QColor Color() const { return FColor; }
    void SetColor(const QColor& color);
    void SetWordWrap(bool wrap);
    bool WordWrap() const { return FWordWrap; }
    void SetEllipsis(bool ellipsis);
    void SetAlignment(Qt::Alignment alignment);
    // Keeps the width and takes the height the wrapped text needs.
    void AutoSizeHeight();
    // The label grows with its text, as a label of the design that sizes itself: a wrapped
    // label (without ellipsis) grows downwards from its designed height, a single-line label
    // grows to the right from its designed width. Never smaller than designed.
    void SetAutoGrow(bool grow);
    // The size the label had when it was told to grow (its design size).
    QSize DesignSize() const { return FDesignSize; }
    // A clickable label: hand cursor, OnClick on a left click. Other labels let the mouse
    // through to what lies beneath (the window moves).
    void SetOnClick(std::function<void()> onClick);
    // A label that keeps the mouse to itself (a press on it does not move the window).
    void SetStopsMouse(bool stop);
    // The text as drawn now (with its ellipsis, lines joined by "\n"): what a reader sees.
    QString DisplayedText() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The lines as drawn: those the height holds, the last one carrying what does not fit.
    QStringList Lines() const;
    // Every line of the text wrapped at the width, whatever the height.
    QStringList WrappedLines() const;
    void Grow();

    QString FText;
    QColor FColor;
    bool FWordWrap = false;
    bool FEllipsis = false;
    bool FAutoGrow = false;
    bool FStopsMouse = false;
    QSize FDesignSize;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignTop;
    std::function<void()> FOnClick;
};

class TPictureButton : public QAbstractButton {
public:
    TPictureButton(QWidget* parent, const QPixmap& normal, const QPixmap& hover);

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QPixmap FNormal;
    QPixmap FHover;
};

class TMarqueeBar : public QWidget {
public:
    TMarqueeBar(QWidget* parent, const QColor& bar, const QColor& back, const QColor& border);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { FTimer.start(); }
    void hideEvent(QHideEvent*) override { FTimer.stop(); }

private:
    QColor FBar, FBack, FBorder;
    QTimer FTimer;
    int FOffset = 0;
};

class TBackgroundPanel : public QWidget {
public:
    TBackgroundPanel(QWidget* parent, const QColor& color, const QPixmap& picture);
    void SetStretched(bool stretched);
    bool Stretched() const { return FStretched; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor FColor;
    QPixmap FPicture;
    bool FStretched = false;
};

} // namespace OrvoStore
