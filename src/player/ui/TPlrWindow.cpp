#include "player/ui/TPlrWindow.h"

#include "config/TRegDisp.h"
#include "controls/ui/Icons.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "player/Oscillogram.h"
#include "player/PlayPosition.h"
#include "player/Tfrm_SvPlr.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QBoxLayout>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace {

QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

// The oscillogram box: black, one green line per pixel column from the samples the core keeps in memory, and
// the playhead (a white line) where the sound is; a click or a drag moves the sound there.
class TOscBox : public QWidget {
public:
    TOscBox(Tfrm_SvPlr& core, QWidget* parent)
        : QWidget(parent)
        , core_(core)
    {
        setObjectName(QStringLiteral("PaintBox_Osc"));
        setFixedHeight(40); // room for the tallest line, 2 x 16 + 1 pixels, and a margin
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const QVector<int> columns = OscillogramColumns(core_.OscillogramData(), width());
        p.setPen(QColor(0, 220, 0));
        const int middle = height() / 2;
        for (int x = 0; x < columns.size(); ++x)
            if (columns[x] > 0 || core_.FileOpen)
                p.drawLine(x, middle - columns[x], x, middle + columns[x] + 1);
        if (core_.FileOpen) {
            const int x = PlayPosition::PlayheadX(core_.TrackPos, core_.TrackMax, width());
            p.setPen(QPen(Qt::white, 2));
            p.drawLine(x, 0, x, height());
        }
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() == Qt::LeftButton)
            seek(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (event->buttons() & Qt::LeftButton)
            seek(event);
    }

private:
    void seek(QMouseEvent* event)
    {
        core_.SeekTo(PlayPosition::PositionAtX(int(event->position().x()), core_.TrackMax, width()));
    }
    Tfrm_SvPlr& core_;
};

// The navy bar under the track bar that shows the fragment, aligned with the track bar's groove.
class TFragBar : public QWidget {
public:
    TFragBar(Tfrm_SvPlr& core, QSlider* track, QWidget* parent)
        : QWidget(parent)
        , core_(core)
        , track_(track)
    {
        setObjectName(QStringLiteral("pnl_Frag"));
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider option;
        option.initFrom(track_);
        option.orientation = Qt::Horizontal;
        option.minimum = track_->minimum();
        option.maximum = track_->maximum();
        const QRect handle =
            track_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, track_);
        const QRect groove =
            track_->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, track_);
        // The handle's centre runs from groove.left + handle/2 to groove.right - handle/2.
        const int left = groove.left() + handle.width() / 2;
        const int w = qMax(1, groove.width() - handle.width());
        const int x = track_->x() - x0() + left + int(std::lround(core_.FragBegin * w));
        const int width = qMax(1, int(std::lround((core_.FragEnd - core_.FragBegin) * w)));
        QPainter(this).fillRect(QRect(x, 0, width, height()), QColor(0, 0, 128));
    }

private:
    int x0() const { return x(); }
    Tfrm_SvPlr& core_;
    QSlider* track_;
};

} // namespace

TPlrWindow::TPlrWindow(Tfrm_SvPlr& core, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , core_(core)
    , osc_(new TOscBox(core, this))
    , track_(new QSlider(Qt::Horizontal, this))
    , absCaption_(new QLabel(this))
    , abs_(new QLabel(this))
    , relCaption_(new QLabel(this))
    , rel_(new QLabel(this))
    , stat_(new QLabel(this))
    , series_(new QLabel(this))
    , volume_(new QSlider(Qt::Horizontal, this))
    , volumeCaption_(new QLabel(this))
    , speed_(new QComboBox(this))
    , speedCaption_(new QLabel(this))
{
    setObjectName(QStringLiteral("frm_SvPlr"));
    setFocusPolicy(Qt::StrongFocus); // the keys come to the window: no control takes the focus
    frag_ = new TFragBar(core, track_, this);
    track_->setObjectName(QStringLiteral("trBar_Play"));
    track_->setTickPosition(QSlider::TicksBelow);
    track_->setFocusPolicy(Qt::NoFocus); // the window's keys step and seek
    stat_->setObjectName(QStringLiteral("pnl_Stat"));
    stat_->setFrameShape(QFrame::StyledPanel);
    stat_->setFrameShadow(QFrame::Sunken);
    stat_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* value : {abs_, rel_}) {
        QFont mono = value->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        value->setFont(mono);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 PM")));
    }

    QStyle* s = style();
    play_ = button("spb_Play", s->standardIcon(QStyle::SP_MediaPlay));
    stop_ = button("spb_Stop", s->standardIcon(QStyle::SP_MediaStop));
    pause_ = button("spb_Pause", s->standardIcon(QStyle::SP_MediaPause), true);
    back_ = button("spb_Back", s->standardIcon(QStyle::SP_MediaSeekBackward));
    forward_ = button("spb_Forward", s->standardIcon(QStyle::SP_MediaSeekForward));
    prev_ = button("spb_Prev", s->standardIcon(QStyle::SP_MediaSkipBackward));
    next_ = button("spb_Next", s->standardIcon(QStyle::SP_MediaSkipForward));
    loop_ = button("spb_Cyc", SvgIcon(QStringLiteral("plr_loop")), true);
    fragment_ = button("spb_Frg", SvgIcon(QStringLiteral("plr_fragment")), true);
    begin_ = button("spb_FrgBegin", SvgIcon(QStringLiteral("plr_mark_begin")));
    end_ = button("spb_FrgEnd", SvgIcon(QStringLiteral("plr_mark_end")));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton* b : {play_, pause_, stop_})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton* b : {back_, forward_, prev_, next_})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton* b : {loop_, fragment_, begin_, end_})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(volumeCaption_);
    buttons->addWidget(volume_);
    buttons->addSpacing(8);
    buttons->addWidget(speedCaption_);
    buttons->addWidget(speed_);
    buttons->addSpacing(8);
    buttons->addWidget(absCaption_);
    buttons->addWidget(abs_);
    buttons->addSpacing(8);
    buttons->addWidget(relCaption_);
    buttons->addWidget(rel_);

    auto* track = new QVBoxLayout;
    track->setSpacing(0);
    track->addWidget(track_);
    track->addWidget(frag_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(osc_);
    layout->addLayout(track);
    layout->addLayout(buttons);
    auto* status = new QHBoxLayout;
    status->addWidget(stat_, 1);
    status->addWidget(series_);
    layout->addLayout(status);

    series_->setObjectName(QStringLiteral("lbl_Series"));
    volume_->setObjectName(QStringLiteral("trBar_Volume"));
    volume_->setRange(0, PlayPosition::MaxVolume);
    volume_->setFocusPolicy(Qt::NoFocus);
    volume_->setFixedWidth(80);
    volumeCaption_->setBuddy(volume_);
    speed_->setObjectName(QStringLiteral("cmb_Speed"));
    speed_->setFocusPolicy(Qt::NoFocus);
    speedCaption_->setBuddy(speed_);
    for (double pace : {0.5, 0.75, 1.0, 1.25, 1.5, 2.0})
        speed_->addItem(QString(), pace);
    connect(volume_, &QSlider::valueChanged, &core_, &Tfrm_SvPlr::SetVolume);
    connect(speed_, &QComboBox::activated, this,
            [this](int index) { core_.SetSpeed(speed_->itemData(index).toDouble()); });
    addKeys();

    connect(play_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::PlayNext);
    connect(stop_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::Stop);
    connect(pause_, &QToolButton::toggled, &core_, &Tfrm_SvPlr::SetPaused);
    connect(back_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::StepBackward);
    connect(forward_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::StepForward);
    connect(prev_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::PlayPrevious);
    connect(next_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::PlayNext);
    connect(loop_, &QToolButton::toggled, &core_, &Tfrm_SvPlr::SetLoopMode);
    connect(fragment_, &QToolButton::toggled, &core_, &Tfrm_SvPlr::SetFragmentMode);
    connect(begin_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::MarkFragBegin);
    connect(end_, &QToolButton::clicked, &core_, &Tfrm_SvPlr::MarkFragEnd);
    connect(track_, &QSlider::sliderMoved, this, [this](int value) { core_.TrackChanged(value, true); });
    connect(track_, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            core_.TrackChanged(track_->sliderPosition(), true); // a click on the groove
    });
    connect(&core_, &Tfrm_SvPlr::Changed, this, &TPlrWindow::Sync);
    connect(&core_, &Tfrm_SvPlr::OscillogramChanged, osc_, qOverload<>(&QWidget::update));
    connect(&core_, &Tfrm_SvPlr::ShowRequested, this, [this] {
        show();
        raise();
    });
    connect(&core_, &Tfrm_SvPlr::HideRequested, this, &QWidget::hide);
    connect(&core_, &Tfrm_SvPlr::ErrorMessage, this,
            [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); });
    if (TRegDisp* disp = core_.RegDisp())
        disp->SetGeometryTarget(
            [this] {
                return TWindowGeometry{.Left = x(), .Top = y(), .Width = width(), .Height = height(), .Visible = false};
            },
            [this](const TWindowGeometry& g) { move(g.Left, g.Top); });
    Retranslate();
    new TLangFollower(this, [this] { Retranslate(); });
    Sync();
    resize(sizeHint().expandedTo(QSize(560, 0)));
}

TPlrWindow::~TPlrWindow()
{
    if (core_.RegDisp())
        core_.RegDisp()->SetGeometryTarget(nullptr, nullptr);
}

QToolButton* TPlrWindow::button(const char* name, const QIcon& icon, bool checkable)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    // A tool button with the focus would take Space as a click on itself, and keyPressEvent would
    // not get it.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TPlrWindow::Retranslate()
{
    setWindowTitle(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr8("Audio Player"));
    // Each button's hint names the key of its action, read from the action (never a second list of keys).
    struct THint {
        QToolButton* button;
        const char* text;
        const char* action;
    };
    const THint hints[] = {
        {play_, "Start", nullptr},
        {stop_, "Stop", "act_Stop"},
        {pause_, "Pause", "act_PlayPause"},
        {forward_, "One second forward", "act_Forward1"},
        {back_, "One second backward", "act_Backward1"},
        {prev_, "Previous record", "act_Prev"},
        {next_, "Next record", "act_Next"},
        {loop_, "Loop mode", "act_Loop"},
        {fragment_, "Fragment mode", "act_Fragment"},
        {begin_, "Mark the begin of the fragment", "act_FrgBegin"},
        {end_, "Mark the end of the fragment", "act_FrgEnd"},
    };
    for (const THint& h : hints) {
        QString key;
        for (const TKey& k : keys_)
            if (h.action && k.action->objectName() == QLatin1String(h.action))
                key = k.action->shortcut().toString(QKeySequence::NativeText);
        h.button->setToolTip(key.isEmpty() ? tr8(h.text) : tr8(h.text) + QStringLiteral(" (") + key + QLatin1Char(')'));
    }
    absCaption_->setText(tr8("Abs. time: "));
    volumeCaption_->setText(tr8("Volume:"));
    speedCaption_->setText(tr8("Speed:"));
    for (int i = 0; i < speed_->count(); ++i)
        speed_->setItemText(i, PlayPosition::SpeedText(speed_->itemData(i).toDouble()));
    for (const TKey& key : keys_)
        key.action->setText(tr8(key.text));
    relCaption_->setText(tr8("Rel. time: "));
}

void TPlrWindow::Sync()
{
    const Tfrm_SvPlr::TButtons& b = core_.Buttons;
    play_->setEnabled(b.Start);
    stop_->setEnabled(b.Stop);
    pause_->setEnabled(b.Pause);
    forward_->setEnabled(b.Forward);
    back_->setEnabled(b.Backward);
    prev_->setEnabled(b.Prev);
    next_->setEnabled(b.Next);
    const QSignalBlocker blockPause(pause_), blockLoop(loop_), blockFragment(fragment_);
    pause_->setChecked(core_.PauseDown);
    loop_->setChecked(core_.LoopMode);
    fragment_->setChecked(core_.FragmentMode);
    begin_->setEnabled(core_.FragmentMode);
    end_->setEnabled(core_.FragmentMode);
    frag_->setVisible(core_.FragmentMode);
    if (!track_->isSliderDown()) {
        const QSignalBlocker blockTrack(track_);
        track_->setRange(core_.TrackMin, core_.TrackMax);
        track_->setTickInterval(core_.TrackFrequency);
        track_->setPageStep(core_.TrackFrequency);
        track_->setSingleStep(qMax(1, core_.StepMs));
        track_->setValue(core_.TrackPos);
    }
    abs_->setText(core_.AbsTimeText());
    rel_->setText(core_.RelTimeText());
    stat_->setText(core_.SummaryText());
    series_->setText(core_.SeriesText());
    series_->setVisible(!series_->text().isEmpty());
    {
        const QSignalBlocker blockVolume(volume_);
        volume_->setValue(core_.Volume);
    }
    speed_->setCurrentIndex(qMax(0, speed_->findData(core_.Speed)));
    volume_->setToolTip(QStringLiteral("%1 %").arg(core_.Volume));
    osc_->update();
    frag_->update();
}

void TPlrWindow::closeEvent(QCloseEvent* event)
{
    core_.CloseWindow();
    event->accept();
}

void TPlrWindow::keyPressEvent(QKeyEvent* event)
{
    // A key that reaches the window itself (its shortcut did not fire, e.g. while the window is not the active
    // one) does what its action does.
    const QKeySequence pressed(event->keyCombination());
    for (const TKey& key : keys_)
        if (key.action->shortcuts().contains(pressed)) {
            key.action->trigger();
            return;
        }
    QWidget::keyPressEvent(event);
}

void TPlrWindow::addKeys()
{
    // Window shortcuts (QActions), so the shortcut list of the Help menu finds them where they are made.
    const auto key = [this](const char* name, const char* text, const QList<QKeySequence>& keys,
                            std::function<void()> run) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, std::move(run));
        addAction(action);
        keys_.push_back({action, text});
    };
    Tfrm_SvPlr* core = &core_;
    key("act_PlayPause", "Play or pause", {QKeySequence(Qt::Key_Space)}, [core] {
        if (core->PlayState == Tfrm_SvPlr::StateStopped)
            core->Play();
        else
            core->SetPaused(!core->PauseDown);
    });
    key("act_Forward5", "Five seconds forward", {QKeySequence(Qt::Key_Right)}, [core] { core->JumpForward(); });
    key("act_Backward5", "Five seconds backward", {QKeySequence(Qt::Key_Left)}, [core] { core->JumpBackward(); });
    key("act_Forward1", "One second forward", {QKeySequence(Qt::SHIFT | Qt::Key_Right)},
        [core] { core->StepForward(); });
    key("act_Backward1", "One second backward", {QKeySequence(Qt::SHIFT | Qt::Key_Left)},
        [core] { core->StepBackward(); });
    key("act_VolumeUp", "Louder", {QKeySequence(Qt::Key_Up)}, [core] { core->SetVolume(core->Volume + 10); });
    key("act_VolumeDown", "Softer", {QKeySequence(Qt::Key_Down)}, [core] { core->SetVolume(core->Volume - 10); });
    key("act_Faster", "Faster", {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)},
        [core] { core->SetSpeed(core->Speed + 0.25); });
    key("act_Slower", "Slower", {QKeySequence(Qt::Key_Minus)}, [core] { core->SetSpeed(core->Speed - 0.25); });
    key("act_Prev", "Previous record", {QKeySequence(Qt::Key_PageUp)}, [core] { core->PlayPrevious(); });
    key("act_Next", "Next record", {QKeySequence(Qt::Key_PageDown)}, [core] { core->PlayNext(); });
    key("act_FromStart", "Play from the start", {QKeySequence(Qt::Key_Home)}, [core] { core->Play(); });
    key("act_Stop", "Stop", {QKeySequence(Qt::Key_Escape)}, [core] { core->Stop(); });
    key("act_Loop", "Loop mode", {QKeySequence(Qt::Key_L)}, [core] { core->SetLoopMode(!core->LoopMode); });
    key("act_Fragment", "Fragment mode", {QKeySequence(Qt::Key_F)},
        [core] { core->SetFragmentMode(!core->FragmentMode); });
    key("act_FrgBegin", "Mark the begin of the fragment", {QKeySequence(Qt::Key_BracketLeft)}, [core] {
        if (core->FragmentMode)
            core->MarkFragBegin();
    });
    key("act_FrgEnd", "Mark the end of the fragment", {QKeySequence(Qt::Key_BracketRight)}, [core] {
        if (core->FragmentMode)
            core->MarkFragEnd();
    });
    key("act_Help", "Help", {QKeySequence(Qt::Key_F1)}, [] { ShowHelp(QStringLiteral("6_6.htm")); });
}
