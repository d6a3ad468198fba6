/*
 * Shows the progress of long work and turns a wish to stop into the caller's flag. Start resets
 * the window and links StopAsked to the flag, Status, Progress and Finish update what is shown,
 * and Close hides the window and forgets the flag. Only the flag's address is kept, so the flag
 * must live until Close.
 */
#include "controls/ui/TWait.h"

#include "controls/ui/VisualControls.h"
#include "i18n/TDict.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TWaitWindow::TWaitWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_Wait"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    status_ = new QLabel(this);
    status_->setFrameShape(QFrame::StyledPanel);
    status_->setMinimumWidth(320);
    status_->setMinimumHeight(status_->fontMetrics().height() + 8);
    bar_ = new TPercentBar(this);
    stop_ = new QPushButton(Dict().Translate(QStringLiteral("Stop")), this);
    connect(stop_, &QPushButton::clicked, this, &TWaitWindow::StopAsked);
    layout->addWidget(status_);
    layout->addWidget(bar_);
    layout->addWidget(stop_, 0, Qt::AlignHCenter);
}

void TWaitWindow::closeEvent(QCloseEvent* event)
{
    // Closing by hand asks to stop as well; the window closes when the caller is done.
    if (event->spontaneous()) {
        Q_EMIT StopAsked();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The base method is not called, so the window stays open until TWait closes it.
void TWaitWindow::reject()
{
    Q_EMIT StopAsked(); // Escape: the same as "Stop"
}

TWait::TWait(QObject* parent, bool isStatic)
    : QObject(parent)
    , static_(isStatic)
{
    if (static_)
        window_ = std::make_unique<TWaitWindow>();
}

TWait::~TWait() = default;

void TWait::Start(const QString& title, TStopFlag* stopFlag)
{
    if (!window_)
        window_ = std::make_unique<TWaitWindow>();
    flag_ = stopFlag;
    if (flag_)
        flag_->store(false);
    // A kept window would otherwise gain one more connection with each Start.
    disconnect(window_.get(), &TWaitWindow::StopAsked, this, nullptr);
    connect(window_.get(), &TWaitWindow::StopAsked, this, [this] {
        if (flag_)
            flag_->store(true);
    });
    window_->setWindowTitle(title);
    window_->StatusPanel()->clear();
    window_->StopButton()->setText(Dict().Translate(QStringLiteral("Stop")));
    window_->Bar()->setValue(0);
    // An invalid timer lets the first Progress of the new run move the bar at once.
    lastMove_.invalidate();
    const auto state = QGuiApplication::applicationState();
    if (state != Qt::ApplicationHidden && state != Qt::ApplicationSuspended) {
        window_->adjustSize();
        window_->show();
        window_->raise();
    }
}

void TWait::Status(const QString& text)
{
    if (window_)
        window_->StatusPanel()->setText(text);
}

void TWait::Progress(qint64 part, qint64 whole)
{
    if (!window_)
        return;
    // Early calls are dropped, not queued: with CheckT 100, calls at 0, 60 and 120 ms move the bar
    // at 0 and 120.
    if (lastMove_.isValid() && lastMove_.elapsed() < CheckT)
        return;
    lastMove_.start();
    window_->Bar()->SetPart(part, whole);
}

// Skips the time limit of Progress, so the bar ends full even if the last step was dropped.
void TWait::Finish()
{
    if (window_)
        window_->Bar()->setValue(window_->Bar()->maximum());
}

void TWait::Close()
{
    if (!window_)
        return;
    // hide, because close would pass through reject, which here only asks to stop.
    window_->hide();
    flag_ = nullptr;
    if (!static_)
        window_.reset();
}
