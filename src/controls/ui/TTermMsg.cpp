/*
 * Shows a message window that does not block and closes it by timer. Show picks the window, kept
 * or newly made, and Present fills it, fits its width and starts the countdown. OK and the timer
 * both end in accept, and the finished signal stops the timer. The timer needs a running event
 * loop to fire.
 */
#include "controls/ui/TTermMsg.h"
#include "controls/ui/ButtonTexts.h"

#include "i18n/TDict.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TTermMsgWindow::TTermMsgWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_TermMsg"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    line1_ = new QLabel(this);
    line2_ = new QLabel(this);
    for (QLabel* l : {line1_, line2_}) {
        l->setWordWrap(true);
        l->setMinimumWidth(300);
        layout->addWidget(l);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    TranslateStandardButtons(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &QDialog::accept);
    // After an early OK the countdown must not go on, or it would fire on a window that is already
    // closed.
    connect(this, &QDialog::finished, &timer_, &QTimer::stop);
}

void TTermMsgWindow::Present(const QString& title, const QString& line1, const QString& line2, int delayMs)
{
    setWindowTitle(title);
    line1_->setText(line1);
    line2_->setText(line2);
    // A line of a long message is wrapped only beyond a comfortable width, not at the smallest one.
    for (QLabel* l : {line1_, line2_}) {
        int widest = 0;
        for (const QString& line : l->text().split(QLatin1Char('\n')))
            widest = std::max(widest, l->fontMetrics().horizontalAdvance(line));
        // A widest line of 200 pixels gives 204, raised to 300; one of 900 is held at 640 and
        // wraps.
        l->setMinimumWidth(std::clamp(widest + 4, 300, 640));
    }
    line2_->setVisible(!line2.isEmpty());
    adjustSize();
    show();
    raise();
    // Starting a running timer restarts it, so a new message in a kept window gets its full delay.
    // A negative delay counts as 0.
    timer_.start(std::max(0, delayMs));
}

QString TTermMsgWindow::Line1() const
{
    return line1_->text();
}

QString TTermMsgWindow::Line2() const
{
    return line2_->text();
}

TTermMsg::TTermMsg(QObject* parent, bool isStatic)
    : QObject(parent)
    , static_(isStatic)
{
    if (static_)
        window_ = std::make_unique<TTermMsgWindow>();
}

TTermMsg::~TTermMsg() = default;

void TTermMsg::Show(const QString& title, const QString& line1, const QString& line2)
{
    // A window made for this message alone replaces the previous one of this component.
    if (!static_)
        window_ = std::make_unique<TTermMsgWindow>();
    QApplication::beep();
    window_->Present(title, line1, line2, Delay);
}

// A window that has closed itself still exists but is hidden, so visibility decides, not the
// pointer alone.
TTermMsgWindow* TTermMsg::Window() const
{
    return window_ && window_->isVisible() ? window_.get() : nullptr;
}
