/*
 * Provides the font helpers and painted controls of the borderless windows. TAcLabel draws its
 * text itself: WrappedLines breaks it at the width, Lines cuts it to the height with an optional
 * ellipsis, and paintEvent places that block by the vertical alignment. DisplayedText uses the
 * same Lines, so what it reports matches what is drawn. With auto-grow on, Grow resizes the label
 * from its design size whenever the text changes. The picture button, marquee bar and background
 * panel paint only from their stored colours and pictures, and the marquee moves on a timer while
 * it is shown.
 */
#include "Ui/Qt/Controls.h"

#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>
#include <QWindow>

namespace OrvoStore {

QString TextFontFamily()
{
    // The family is picked once, on the first call, from the installed families; every later call
    // returns the same value.
    static const QString family = [] {
        const QStringList families = QFontDatabase::families();
        for (const char* wanted : {"DejaVu Sans", "Noto Sans"})
            if (families.contains(QString::fromLatin1(wanted)))
                return QString::fromLatin1(wanted);
        // When neither wanted family is installed, the system's general font family is used.
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    }();
    return family;
}

QFont TextFont(int pixelSize, bool bold)
{
    QFont font(TextFontFamily());
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QFont DisplayFont(int pixelSize)
{
    QFont font = TextFont(pixelSize);
    // Same family and size as TextFont, at the extra-light weight.
    font.setWeight(QFont::ExtraLight);
    return font;
}

bool StartSystemMoveOnPress(QWidget* window, QMouseEvent* event)
{
    // Only a left press on a widget that has a native window handle starts a move; otherwise false
    // is returned and the caller handles the event.
    if (event->button() != Qt::LeftButton || !window->windowHandle())
        return false;
    window->windowHandle()->startSystemMove();
    event->accept();
    return true;
}

// ---- TAcLabel

TAcLabel::TAcLabel(QWidget* parent, const QFont& font, const QColor& color) : QWidget(parent), FColor(color)
{
    setFont(font);
    // Labels let the mouse through by default; SetOnClick and SetStopsMouse change this.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TAcLabel::SetText(const QString& text)
{
    // An unchanged text skips the grow and the repaint.
    if (text == FText)
        return;
    FText = text;
    Grow();
    update();
}

void TAcLabel::SetAutoGrow(bool grow)
{
    FAutoGrow = grow;
    // The current size becomes the design size, so this must be called after the label has its
    // designed geometry.
    FDesignSize = size();
    Grow();
}

void TAcLabel::Grow()
{
    if (!FAutoGrow)
        return;
    const QFontMetrics metrics(font());
    if (FWordWrap) {
        // Every line of the wrapped text, whatever the height.
        int lines = 0;
        for (const QString& paragraph : FText.split(QLatin1Char('\n'))) {
            // Each paragraph is laid out on its own at the present width, and a paragraph that
            // gives no line still counts as one.
            QTextLayout layout(QString(paragraph).remove(QLatin1Char('\r')), font());
            layout.beginLayout();
            int count = 0;
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(width());
                ++count;
            }
            layout.endLayout();
            lines += std::max(1, count);
        }
        // The height only grows: 3 lines at a spacing of 15 need 45 px, so a design height of 55
        // stays 55.
        resize(width(), std::max(FDesignSize.height(), lines * metrics.lineSpacing()));
    } else {
        // A single-line label takes the text's advance plus one pixel, never less than its design
        // width.
        resize(std::max(FDesignSize.width(), metrics.horizontalAdvance(FText) + 1), height());
    }
}

void TAcLabel::SetColor(const QColor& color)
{
    FColor = color;
    update();
}

void TAcLabel::SetWordWrap(bool wrap)
{
    FWordWrap = wrap;
    update();
}

void TAcLabel::SetEllipsis(bool ellipsis)
{
    FEllipsis = ellipsis;
    update();
}

void TAcLabel::SetAlignment(Qt::Alignment alignment)
{
    FAlignment = alignment;
    update();
}

void TAcLabel::SetOnClick(std::function<void()> onClick)
{
    FOnClick = std::move(onClick);
    // The label lets the mouse through only when it has no click handler and does not stop the
    // mouse.
    setAttribute(Qt::WA_TransparentForMouseEvents, !FOnClick && !FStopsMouse);
    setCursor(FOnClick ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void TAcLabel::SetStopsMouse(bool stop)
{
    FStopsMouse = stop;
    setAttribute(Qt::WA_TransparentForMouseEvents, !FOnClick && !FStopsMouse);
}

void TAcLabel::AutoSizeHeight()
{
    // Every wrapped line counts, not only those the present height shows.
    const QFontMetrics metrics(font());
    // Even an empty text keeps one line of height.
    const int lines = std::max<qsizetype>(1, WrappedLines().size());
    resize(width(), lines * metrics.lineSpacing());
}

QStringList TAcLabel::Lines() const
{
    const QFontMetrics metrics(font());
    QStringList result = WrappedLines();
    // Lines below the bottom edge are dropped; with an ellipsis the last line shown says so.
    const int fitting = std::max(1, height() / std::max(1, metrics.lineSpacing()));
    if (FWordWrap && result.size() > fitting) {
        const QString rest = result.mid(fitting - 1).join(QLatin1Char(' '));
        result = result.mid(0, fitting - 1);
        result << (FEllipsis ? metrics.elidedText(rest, Qt::ElideRight, width()) : rest);
    }
    // With an ellipsis on, every line is also elided at the width, the unwrapped ones included.
    if (FEllipsis)
        for (QString& line : result)
            line = metrics.elidedText(line, Qt::ElideRight, width());
    return result;
}

QStringList TAcLabel::WrappedLines() const
{
    QStringList result;
    const QStringList paragraphs = FText.split(QLatin1Char('\n'));
    for (QString paragraph : paragraphs) {
        paragraph.remove(QLatin1Char('\r'));
        if (!FWordWrap) {
            result << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            // Each laid-out line is cut from the paragraph by its start and length and trimmed of
            // the blanks at the break.
            result << paragraph.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        // An empty paragraph also gets an explicit empty entry in the result.
        if (paragraph.isEmpty())
            result << QString();
    }
    return result;
}

QString TAcLabel::DisplayedText() const
{
    return Lines().join(QLatin1Char('\n'));
}

void TAcLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(FColor);
    const QFontMetrics metrics(font());
    const QStringList lines = Lines();
    const int blockHeight = static_cast<int>(lines.size()) * metrics.lineSpacing();
    int top = 0;
    // The block starts at the top for top alignment; bottom or centre alignment shifts the whole
    // block, to a negative top when it is taller than the label.
    if (FAlignment & Qt::AlignBottom)
        top = height() - blockHeight;
    else if (FAlignment & Qt::AlignVCenter)
        top = (height() - blockHeight) / 2;
    for (const QString& line : lines) {
        const QRect lineRect(0, top, width(), metrics.lineSpacing());
        // Each line gets its own row one line spacing high, aligned horizontally as set and
        // centred in that row.
        painter.drawText(lineRect, static_cast<int>((FAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter), line);
        top += metrics.lineSpacing();
    }
}

void TAcLabel::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted only by a clickable or mouse-stopping label; otherwise it is ignored
    // and goes on to the parent.
    event->setAccepted(static_cast<bool>(FOnClick) || FStopsMouse);
}

void TAcLabel::mouseReleaseEvent(QMouseEvent* event)
{
    // The click fires on a left release inside the label, so a press dragged outside and released
    // there does nothing.
    if (FOnClick && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        FOnClick();
}

// ---- TPictureButton

TPictureButton::TPictureButton(QWidget* parent, const QPixmap& normal, const QPixmap& hover)
    : QAbstractButton(parent), FNormal(normal), FHover(hover)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

void TPictureButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A disabled button is drawn at 40% opacity with the normal picture; the hover picture shows
    // only when it is enabled and under the mouse.
    if (!isEnabled())
        painter.setOpacity(0.4);
    const QPixmap& picture = isEnabled() && underMouse() ? FHover : FNormal;
    painter.drawPixmap(rect(), picture);
}

// ---- TMarqueeBar

TMarqueeBar::TMarqueeBar(QWidget* parent, const QColor& bar, const QColor& back, const QColor& border)
    : QWidget(parent), FBar(bar), FBack(back), FBorder(border)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    FTimer.setInterval(30);
    QObject::connect(&FTimer, &QTimer::timeout, this, [this] {
        // Every 30 ms the offset moves 4 px and wraps at the width plus a quarter, so the block, a
        // quarter wide, slides fully out on the right before it restarts; a width of 200 wraps at
        // 250.
        FOffset = (FOffset + 4) % std::max(1, width() + width() / 4);
        update();
    });
}

void TMarqueeBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FBack);
    const int block = width() / 4;
    // The moving block is clipped to the inside of the one-pixel border.
    painter.fillRect(QRect(FOffset - block, 1, block, height() - 2).intersected(rect().adjusted(1, 1, -1, -1)), FBar);
    painter.setPen(FBorder);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

// ---- TBackgroundPanel

TBackgroundPanel::TBackgroundPanel(QWidget* parent, const QColor& color, const QPixmap& picture)
    : QWidget(parent), FColor(color), FPicture(picture)
{
}

void TBackgroundPanel::SetStretched(bool stretched)
{
    FStretched = stretched;
    update();
}

void TBackgroundPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), FColor);
    if (FPicture.isNull())
        return;
    if (FStretched) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), FPicture);
    } else {
        // An unstretched picture is centred at its device-independent size, so a high-DPI pixmap
        // keeps its logical size.
        const QSize size = FPicture.deviceIndependentSize().toSize();
        painter.drawPixmap((width() - size.width()) / 2, (height() - size.height()) / 2, FPicture);
    }
}

} // namespace OrvoStore
