#pragma once
// Text measurement and focus helpers of the windows. Sizes in points are taken at 96 dots per
// inch (4 pixels to 3 points), as the windows are designed in pixels.
//
// Threading contract: main thread only (Qt widgets and fonts).
#include <QFont>
#include <QString>

class QAbstractButton;
class QWidget;

namespace OrvoStore {

class TAcLabel;

// Width in pixels of the text drawn in the font.
int TextWidth(const QFont& font, const QString& text);
// Shrinks the label's font by `stepPoints` while the text with four dots more is wider than the
// label; at `minPoints` it stops (bold when `boldAtMin`).
void FitLabelFont(TAcLabel& label, int minPoints, bool boldAtMin, int stepPoints);
int PointsOfFont(const QFont& font);
void SetFontPoints(QFont& font, int points);

// Widens the button to its caption (text width plus `padding` on each side), never below the
// width it had at its first call; its right edge stays where it is.
void FitButtonToCaption(QAbstractButton& button, int padding = 6);
// The width the button's caption needs with that padding.
int ButtonCaptionWidth(const QAbstractButton& button, int padding = 6);

// The control can take the focus: enabled, visible and showing, and its window is shown,
// enabled and can be focused.
bool CanFocusControl(const QWidget* control);
// Focuses the control when CanFocusControl holds; answers whether it did.
bool FocusIfPossible(QWidget* control);

} // namespace OrvoStore
