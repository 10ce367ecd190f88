#pragma once
// Windows are designed in pixels at a fixed size; on a small screen, or with a large scale factor
// (QT_SCALE_FACTOR=2 on 1280 x 800 leaves 640 x 400 logical pixels), the design may not fit the
// screen's available area. The window then keeps its design inside a scroll area and takes the
// size the area allows, so that every control can still be reached; it never lies off screen.
//
// Threading contract: Qt widgets, main thread only.
#include <QRect>
#include <Qt>
#include <QSize>

class QScreen;
class QWidget;

namespace OrvoStore {

// The window's size on an available area: the design, or less where the area is smaller.
QSize FittedWindowSize(const QSize& design, const QRect& available);
// The place of a window of that size: centred on the area, kept inside it.
QRect FittedWindowGeometry(const QSize& design, const QRect& available);

// Gives `window` the size of `content` (its one child holding every control, at the design's
// size) when it fits the available area of the window's screen, else the area's size with the
// content in a scroll area, scrolled at first to the side the design's texts and buttons are on
// (`firstShown`: Qt::AlignLeft or Qt::AlignRight, and the top); then centres the window on that
// area.
void FitWindowToScreen(QWidget& window, QWidget& content, Qt::Alignment firstShown = Qt::AlignLeft);

// The available area of the screen the window is on (the primary one before it is shown).
QRect AvailableAreaOf(const QWidget& window);

} // namespace OrvoStore
