/*
 * Measures text with the font's metrics and converts points to pixels at 96 dpi. This lets label
 * fonts shrink until the text fits and buttons widen to their captions. The focus helpers check
 * both the control and its window before moving the focus.
 */
#include "Ui/Qt/LabelFit.h"

#include "Ui/Qt/Controls.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace OrvoStore {

int TextWidth(const QFont& font, const QString& text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int PointsOfFont(const QFont& font)
{
    // A pixel-sized font converts at 3 points per 4 pixels: 16 px gives 12 pt.
    if (font.pixelSize() > 0)
        return static_cast<int>(std::lround(font.pixelSize() * 72.0 / 96.0));
    return static_cast<int>(std::lround(font.pointSizeF()));
}

void SetFontPoints(QFont& font, int points)
{
    // The result is always pixel-sized (9 pt becomes 12 px), at least 1 px.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(points * 96.0 / 72.0))));
}

void FitLabelFont(TAcLabel& label, int minPoints, bool boldAtMin, int stepPoints)
{
    QFont font = label.font();
    const int dots = TextWidth(font, QStringLiteral("...."));
    int points = PointsOfFont(font);
    // A step of at least 1 makes the loop end. Example: 12 pt, step 2, min 7 goes to 10, then 8,
    // then 6 < 7, so the font stops at 7 pt (bold if asked).
    while (TextWidth(font, label.Text()) + dots > label.width()) {
        points -= std::max(1, stepPoints);
        if (points < minPoints) {
            SetFontPoints(font, minPoints);
            if (boldAtMin)
                font.setBold(true);
            break;
        }
        SetFontPoints(font, points);
    }
    label.setFont(font);
    label.update();
}

bool CanFocusControl(const QWidget* control)
{
    if (!control || !control->isEnabled() || !control->isVisible() || control->focusPolicy() == Qt::NoFocus)
        return false;
    const QWidget* window = control->window();
    return window && window->isVisible() && window->isEnabled() && !window->isMinimized();
}

bool FocusIfPossible(QWidget* control)
{
    if (!CanFocusControl(control))
        return false;
    control->setFocus(Qt::OtherFocusReason);
    return true;
}

int ButtonCaptionWidth(const QAbstractButton& button, int padding)
{
    return TextWidth(button.font(), button.text()) + 2 * padding;
}

void FitButtonToCaption(QAbstractButton& button, int padding)
{
    const char* const designWidth = "orvoDesignWidth";
    // The width at the first call is kept as a property. With a design width of 80, a caption
    // needing 100 widens the button to 100; a later caption needing 60 goes back to 80.
    if (!button.property(designWidth).isValid())
        button.setProperty(designWidth, button.width());
    const int width = std::max(button.property(designWidth).toInt(), ButtonCaptionWidth(button, padding));
    if (width == button.width())
        return;
    const int right = button.x() + button.width();
    // Moving x keeps the right edge where it was.
    button.setGeometry(right - width, button.y(), width, button.height());
}

} // namespace OrvoStore
