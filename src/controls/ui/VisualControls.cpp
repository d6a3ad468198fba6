/*
 * Provides the small custom widgets of the user interface: a painted level bar, a checkable tool
 * button, a number box and a percentage bar. The level bar's setters store a value and ask for a
 * repaint only when it differs, and paintEvent derives the picture from the stored fields. The
 * number box takes a comma or a point as the decimal separator, both while typing and when the
 * text becomes a value.
 */
#include "controls/ui/VisualControls.h"

#include "controls/ui/Icons.h"
#include "i18n/NumberLocale.h"

#include <QFontMetrics>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

// ----- TLevelBar ------------------------------------------------------------------------------------------

TLevelBar::TLevelBar(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer clears the widget before painting, so paintEvent has to fill the whole
    // rectangle first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TLevelBar::SetRange(int minimum, int maximum)
{
    min_ = minimum;
    // A maximum below the minimum is raised to it, because std::clamp in SetPosition needs ordered
    // bounds.
    max_ = std::max(minimum, maximum);
    SetPosition(pos_);
}

void TLevelBar::SetPosition(int position)
{
    const int p = std::clamp(position, min_, max_);
    if (p == pos_)
        return;
    pos_ = p;
    update();
}

void TLevelBar::SetText(const QString& text)
{
    if (text == text_)
        return;
    text_ = text;
    update();
}

void TLevelBar::SetCaption(const QString& caption)
{
    if (caption == caption_)
        return;
    caption_ = caption;
    update();
}

void TLevelBar::SetBackground(const QColor& color)
{
    if (color == background_)
        return;
    background_ = color;
    update();
}

// Maps the position linearly to pixels, rounded down. With a range of -100 to 0, position -25 and
// width 200 it gives 200 * 75 / 100 = 150. The product is formed in 64 bits so that it cannot
// overflow, and an empty range returns 0 before the division.
int TLevelBar::FilledWidth(int innerWidth) const
{
    if (max_ == min_ || innerWidth <= 0)
        return 0;
    return int(qint64(innerWidth) * (pos_ - min_) / (max_ - min_));
}

QSize TLevelBar::sizeHint() const
{
    const QFontMetrics fm(font());
    // Measured on a fixed sample, so the preferred size does not change with each new reading.
    return {fm.horizontalAdvance(QStringLiteral("-100 dB")) + 12, fm.height() + 6};
}

QSize TLevelBar::minimumSizeHint() const
{
    return {24, QFontMetrics(font()).height() + 2};
}

void TLevelBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, background_);
    const QRect inner = r.adjusted(2, 2, -2, -2);
    const int filled = FilledWidth(inner.width());
    // The gradient spans the full inner width, not the filled part, so a colour belongs to a place
    // on the scale and amber shows only when the bar is nearly full.
    if (filled > 0) {
        // Calm green for speech levels, amber near full scale.
        QLinearGradient g(inner.topLeft(), inner.topRight());
        g.setColorAt(0.0, QColor(34, 120, 68));
        g.setColorAt(0.8, QColor(70, 150, 60));
        g.setColorAt(1.0, QColor(200, 140, 30));
        p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), g);
    }
    // White letters with a dark edge stay legible over the fill and over the background alike.
    const QRect textArea = r.adjusted(4, 0, -4, 0);
    auto draw = [&](const QString& t, Qt::Alignment a) {
        p.setPen(QColor(0, 0, 0, 170));
        p.drawText(textArea.translated(1, 1), static_cast<int>(a.toInt()), t);
        p.setPen(Qt::white);
        p.drawText(textArea, static_cast<int>(a.toInt()), t);
    };
    if (!caption_.isEmpty())
        draw(ShownCaption(), Qt::AlignLeft | Qt::AlignVCenter);
    if (!text_.isEmpty())
        draw(text_, (caption_.isEmpty() ? Qt::AlignHCenter : Qt::AlignRight) | Qt::AlignVCenter);
}

// Shortens the caption so that it does not run into the text on the right. The 8 are the side
// margins of the text area and the 6 a gap: at width 120 with a text 40 wide, 120 - 8 - 46 = 66
// pixels remain.
QString TLevelBar::ShownCaption() const
{
    const int textWidth = text_.isEmpty() ? 0 : fontMetrics().horizontalAdvance(text_) + 6;
    return fontMetrics().elidedText(caption_, Qt::ElideRight, width() - 8 - textWidth);
}

void TLevelBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        Q_EMIT Pressed();
    QWidget::mousePressEvent(event);
}

// ----- TTwoStateButton ------------------------------------------------------------------------------------

TTwoStateButton::TTwoStateButton(const QString& iconName, QWidget* parent)
    : QToolButton(parent)
{
    setCheckable(true);
    setAutoRaise(true);
    setIcon(TwoStateIcon(iconName));
    // A click leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
}

void TTwoStateButton::SetDown(bool down)
{
    // Setting the state from code sends no toggled signal, so slots react only to other changes,
    // such as a user's click.
    const QSignalBlocker block(this);
    setChecked(down);
}

// ----- TNumberBox -----------------------------------------------------------------------------------------

TNumberBox::TNumberBox(QWidget* parent)
    : QDoubleSpinBox(parent)
{
    setLocale(NumberLocale()); // numbers as the program's language writes them ("12,5" in Russian)
    setDecimals(0);
    // valueChanged waits until the entry is finished, so half-typed numbers are not reported.
    setKeyboardTracking(false);
    setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
}

void TNumberBox::SetBounds(double minimum, double maximum, int decimals)
{
    // Decimals come first because setRange rounds the bounds to the current precision: with 0
    // decimals a minimum of 0.25 would become 0.
    setDecimals(decimals);
    setRange(minimum, maximum);
}

double TNumberBox::valueFromText(const QString& text) const
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.trimmed().toDouble(&ok);
    return ok ? std::clamp(v, minimum(), maximum()) : value();
}

QValidator::State TNumberBox::validate(QString& input, int& pos) const
{
    // A comma or a point is read as the decimal separator of the language.
    QString t = input;
    const QString point = locale().decimalPoint();
    t.replace(QLatin1Char(','), point).replace(QLatin1Char('.'), point);
    // The check runs on a copy, so the user's text keeps the separator as typed.
    return QDoubleSpinBox::validate(t, pos);
}

// ----- TPercentBar ----------------------------------------------------------------------------------------

TPercentBar::TPercentBar(QWidget* parent)
    : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setFormat(QStringLiteral("%p %"));
    setTextVisible(true);
}

void TPercentBar::SetPart(qint64 part, qint64 whole)
{
    // Multiplying first keeps the fraction: 1 of 3 gives 100 / 3 = 33. A part beyond the whole
    // stays at 100, and a whole of zero or less shows 0 instead of dividing by it.
    setValue(whole <= 0 ? 0 : int(std::clamp<qint64>(part * 100 / whole, 0, 100)));
}
