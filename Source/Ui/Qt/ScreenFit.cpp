/*
 * Sizes and places a fixed-size window on its screen's free area. FittedWindowSize takes the
 * smaller of the design and the area in each dimension, and FittedWindowGeometry centres that size
 * on the area and clamps it inside. AvailableAreaOf picks the window's screen, or the primary one.
 * FitWindowToScreen combines them: only when the fitted size differs from the design does the
 * content move into a frameless scroll area, so the design keeps its pixels.
 */
#include "Ui/Qt/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollBar>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace OrvoStore {

QSize FittedWindowSize(const QSize& design, const QRect& available)
{
    // An empty area (no screen known) leaves the design as it is, e.g. 830 x 525 stays 830 x 525.
    if (available.isEmpty())
        return design;
    // Each dimension is cut on its own: 830 x 525 on a 640 x 400 area gives 640 x 400; on a 1280 x
    // 400 area it gives 830 x 400.
    return {std::min(design.width(), available.width()), std::min(design.height(), available.height())};
}

QRect FittedWindowGeometry(const QSize& design, const QRect& available)
{
    const QSize size = FittedWindowSize(design, available);
    if (available.isEmpty())
        return QRect(QPoint(0, 0), size);
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    // Centring an odd size may put it a pixel off: the area's edges win.
    placed.moveLeft(std::clamp(placed.left(), available.left(), available.right() + 1 - size.width()));
    placed.moveTop(std::clamp(placed.top(), available.top(), available.bottom() + 1 - size.height()));
    return placed;
}

QRect AvailableAreaOf(const QWidget& window)
{
    const QScreen* screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void FitWindowToScreen(QWidget& window, QWidget& content, Qt::Alignment firstShown)
{
    const QSize design = content.size();
    const QRect available = AvailableAreaOf(window);
    const QRect placed = FittedWindowGeometry(design, available);
    // Only a size smaller than the design needs scrolling; when the design fits, the window just
    // takes its size and place.
    if (placed.size() != design) {
        auto* scroll = new QScrollArea(&window);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(false);
        scroll->setWidget(&content); // takes the content, at its design size
        content.show();
        scroll->setGeometry(QRect(QPoint(0, 0), placed.size()));
        scroll->show();
        if (firstShown & Qt::AlignRight) {
            // The scroll bars know their ranges once the window is laid out on the screen.
            QMetaObject::invokeMethod(
                scroll,
                [scroll] { scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum()); },
                Qt::QueuedConnection);
        }
    }
    window.setFixedSize(placed.size());
    window.move(placed.topLeft());
}

} // namespace OrvoStore
