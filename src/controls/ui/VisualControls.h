#pragma once
// The visual controls the recorder's windows are built from: a level bar, a two-state image button, a typed
// number box with bounds and spin buttons, and a percentage bar. They show what their owner sets; no decision
// lives here.

#include <QColor>
#include <QDoubleSpinBox>
#include <QProgressBar>
#include <QToolButton>
#include <QWidget>

// A horizontal bar from Minimum to Maximum (the main window uses 0..40 for -40..0 dB) with a caption at its
// left (cut short when room is scarce) and a text at its right.
// The background colour is the channel's state colour (normal or the no-activity alarm).
class TLevelBar : public QWidget {
    Q_OBJECT
public:
    explicit TLevelBar(QWidget* parent = nullptr);

    void SetRange(int minimum, int maximum);
    int Minimum() const { return min_; }
    int Maximum() const { return max_; }
    // Clamped to the range.
    void SetPosition(int position);
    int Position() const { return pos_; }
    void SetText(const QString& text);
    QString Text() const { return text_; }
    void SetCaption(const QString& caption);
    QString Caption() const { return caption_; }
    // The caption as it is drawn at the bar's width: whole when it fits beside the text, else elided.
    QString ShownCaption() const;
    void SetBackground(const QColor& color);
    QColor Background() const { return background_; }
    // The filled width for a given inner width (0 at the minimum, all of it at the maximum).
    int FilledWidth(int innerWidth) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void Pressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int min_ = 0;
    int max_ = 40;
    int pos_ = 0;
    QString text_;
    QString caption_;
    QColor background_{64, 0, 64};
};

// A flat button that stays down when pressed and shows a different image down and up (TwoStateIcon).
// Buttons of one group may exclude each other and may all be up at once.
class TTwoStateButton : public QToolButton {
    Q_OBJECT
public:
    explicit TTwoStateButton(const QString& iconName, QWidget* parent = nullptr);
    // Sets the state without raising clicked().
    void SetDown(bool down);
};

// A number box with bounds and spin buttons. Decimals 0 makes it a whole-number box. It shows numbers as the
// program's language writes them ("12.5", "12,5" in Russian: the language when the box is made) and reads a
// comma or a point as the decimal separator; what cannot be read keeps the last value; values are always
// clamped to the bounds.
class TNumberBox : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit TNumberBox(QWidget* parent = nullptr);
    void SetBounds(double minimum, double maximum, int decimals = 0);

protected:
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
};

// A bar showing a share from 0 to 100 % with its figure.
class TPercentBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TPercentBar(QWidget* parent = nullptr);
    // part of whole; whole <= 0 shows 0 %.
    void SetPart(qint64 part, qint64 whole);
};
