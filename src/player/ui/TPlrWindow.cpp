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
        , m_core(core)
        , m_track(track)
    {
        setObjectName(QStringLiteral("pnl_Frag"));
        setFixedHeight(6);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStyleOptionSlider option;
        option.initFrom(m_track);
        option.orientation = Qt::Horizontal;
        option.minimum = m_track->minimum();
        option.maximum = m_track->maximum();
        const QRect handle =
            m_track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, m_track);
        const QRect groove =
            m_track->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, m_track);
        // The handle's centre runs from groove.left + handle/2 to groove.right - handle/2.
        const int left = groove.left() + handle.width() / 2;
        const int w = qMax(1, groove.width() - handle.width());
        const int x = m_track->x() - x0() + left + int(std::lround(m_core.FragBegin * w));
        const int width = qMax(1, int(std::lround((m_core.FragEnd - m_core.FragBegin) * w)));
        QPainter(this).fillRect(QRect(x, 0, width, height()), QColor(0, 0, 128));
    }

private:
    int x0() const { return x(); }
    Tfrm_SvPlr& m_core;
    QSlider* m_track;
};

} // namespace

TPlrWindow::TPlrWindow(Tfrm_SvPlr& core, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_core(core)
    , m_osc(new TOscBox(core, this))
    , m_track(new QSlider(Qt::Horizontal, this))
    , m_absCaption(new QLabel(this))
    , m_abs(new QLabel(this))
    , m_relCaption(new QLabel(this))
    , m_rel(new QLabel(this))
    , m_stat(new QLabel(this))
    , series_(new QLabel(this))
    , volume_(new QSlider(Qt::Horizontal, this))
    , volumeCaption_(new QLabel(this))
    , speed_(new QComboBox(this))
    , speedCaption_(new QLabel(this))
{
    setObjectName(QStringLiteral("frm_SvPlr"));
    setFocusPolicy(Qt::StrongFocus); // the keys come to the window: no control takes the focus
    m_frag = new TFragBar(core, m_track, this);
    m_track->setObjectName(QStringLiteral("trBar_Play"));
    m_track->setTickPosition(QSlider::TicksBelow);
    m_track->setFocusPolicy(Qt::NoFocus); // the window's keys step and seek
    m_stat->setObjectName(QStringLiteral("pnl_Stat"));
    m_stat->setFrameShape(QFrame::StyledPanel);
    m_stat->setFrameShadow(QFrame::Sunken);
    m_stat->setTextInteractionFlags(Qt::TextSelectableByMouse);
    for (QLabel* value : {m_abs, m_rel}) {
        QFont mono = value->font();
        mono.setStyleHint(QFont::Monospace);
        mono.setFamily(QStringLiteral("monospace"));
        value->setFont(mono);
        value->setMinimumWidth(value->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00 PM")));
    }

    QStyle* s = style();
    m_play = button("spb_Play", s->standardIcon(QStyle::SP_MediaPlay));
    m_stop = button("spb_Stop", s->standardIcon(QStyle::SP_MediaStop));
    m_pause = button("spb_Pause", s->standardIcon(QStyle::SP_MediaPause), true);
    m_back = button("spb_Back", s->standardIcon(QStyle::SP_MediaSeekBackward));
    m_forward = button("spb_Forward", s->standardIcon(QStyle::SP_MediaSeekForward));
    m_prev = button("spb_Prev", s->standardIcon(QStyle::SP_MediaSkipBackward));
    m_next = button("spb_Next", s->standardIcon(QStyle::SP_MediaSkipForward));
    m_loop = button("spb_Cyc", SvgIcon(QStringLiteral("plr_loop")), true);
    m_fragment = button("spb_Frg", SvgIcon(QStringLiteral("plr_fragment")), true);
    m_begin = button("spb_FrgBegin", SvgIcon(QStringLiteral("plr_mark_begin")));
    m_end = button("spb_FrgEnd", SvgIcon(QStringLiteral("plr_mark_end")));

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(2);
    for (QToolButton* b : {m_play, m_pause, m_stop})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton* b : {m_back, m_forward, m_prev, m_next})
        buttons->addWidget(b);
    buttons->addSpacing(8);
    for (QToolButton* b : {m_loop, m_fragment, m_begin, m_end})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(volumeCaption_);
    buttons->addWidget(volume_);
    buttons->addSpacing(8);
    buttons->addWidget(speedCaption_);
    buttons->addWidget(speed_);
    buttons->addSpacing(8);
    buttons->addWidget(m_absCaption);
    buttons->addWidget(m_abs);
    buttons->addSpacing(8);
    buttons->addWidget(m_relCaption);
    buttons->addWidget(m_rel);

    auto* track = new QVBoxLayout;
    track->setSpacing(0);
    track->addWidget(m_track);
    track->addWidget(m_frag);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addWidget(m_osc);
    layout->addLayout(track);
    layout->addLayout(buttons);
    auto* status = new QHBoxLayout;
    status->addWidget(m_stat, 1);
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
    connect(volume_, &QSlider::valueChanged, &m_core, &Tfrm_SvPlr::SetVolume);
    connect(speed_, &QComboBox::activated, this,
            [this](int index) { m_core.SetSpeed(speed_->itemData(index).toDouble()); });
    addKeys();

    connect(m_play, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::PlayNext);
    connect(m_stop, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::Stop);
    connect(m_pause, &QToolButton::toggled, &m_core, &Tfrm_SvPlr::SetPaused);
    connect(m_back, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::StepBackward);
    connect(m_forward, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::StepForward);
    connect(m_prev, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::PlayPrevious);
    connect(m_next, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::PlayNext);
    connect(m_loop, &QToolButton::toggled, &m_core, &Tfrm_SvPlr::SetLoopMode);
    connect(m_fragment, &QToolButton::toggled, &m_core, &Tfrm_SvPlr::SetFragmentMode);
    connect(m_begin, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::MarkFragBegin);
    connect(m_end, &QToolButton::clicked, &m_core, &Tfrm_SvPlr::MarkFragEnd);
    connect(m_track, &QSlider::sliderMoved, this, [this](int value) { m_core.TrackChanged(value, true); });
    connect(m_track, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            m_core.TrackChanged(m_track->sliderPosition(), true); // a click on the groove
    });
    connect(&m_core, &Tfrm_SvPlr::Changed, this, &TPlrWindow::Sync);
    connect(&m_core, &Tfrm_SvPlr::OscillogramChanged, m_osc, qOverload<>(&QWidget::update));
    connect(&m_core, &Tfrm_SvPlr::ShowRequested, this, [this] {
        show();
        raise();
    });
    connect(&m_core, &Tfrm_SvPlr::HideRequested, this, &QWidget::hide);
    connect(&m_core, &Tfrm_SvPlr::ErrorMessage, this,
            [this](const QString& text) { QMessageBox::critical(this, windowTitle(), text); });
    if (TRegDisp* disp = m_core.RegDisp())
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
    if (m_core.RegDisp())
        m_core.RegDisp()->SetGeometryTarget(nullptr, nullptr);
}

QToolButton* TPlrWindow::button(const char* name, const QIcon& icon, bool checkable)
{
    auto* b = new QToolButton(this);
    b->setObjectName(QString::fromLatin1(name));
    b->setIcon(icon);
    b->setIconSize(QSize(20, 20));
    b->setAutoRaise(true);
    b->setCheckable(checkable);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

void TPlrWindow::Retranslate()
{
    setWindowTitle(Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr8("Audio Player"));
    const std::pair<QToolButton*, const char*> hints[] = {
        {m_play, "Start"},
        {m_stop, "Stop"},
        {m_pause, "Pause"},
        {m_forward, "One second forward"},
        {m_back, "One second backward"},
        {m_prev, "Previous record"},
        {m_next, "Next record"},
        {m_loop, "Loop mode"},
        {m_fragment, "Fragment mode"},
        {m_begin, "Mark the begin of the fragment"},
        {m_end, "Mark the end of the fragment"},
    };
    const char* keys[] = {"", "Esc", "Space", "", "", "PgUp", "PgDown", "L", "F", "[", "]"};
    int i = 0;
    for (const auto& [b, text] : hints) {
        const QString key = QString::fromLatin1(keys[i++]);
        b->setToolTip(key.isEmpty() ? tr8(text) : tr8(text) + QStringLiteral(" (") + key + QLatin1Char(')'));
    }
    m_absCaption->setText(tr8("Abs. time: "));
    volumeCaption_->setText(tr8("Volume:"));
    speedCaption_->setText(tr8("Speed:"));
    for (int i = 0; i < speed_->count(); ++i)
        speed_->setItemText(i, PlayPosition::SpeedText(speed_->itemData(i).toDouble()));
    for (const TKey& key : keys_)
        key.action->setText(tr8(key.text));
    m_relCaption->setText(tr8("Rel. time: "));
}

void TPlrWindow::Sync()
{
    const Tfrm_SvPlr::TButtons& b = m_core.Buttons;
    m_play->setEnabled(b.Start);
    m_stop->setEnabled(b.Stop);
    m_pause->setEnabled(b.Pause);
    m_forward->setEnabled(b.Forward);
    m_back->setEnabled(b.Backward);
    m_prev->setEnabled(b.Prev);
    m_next->setEnabled(b.Next);
    const QSignalBlocker blockPause(m_pause), blockLoop(m_loop), blockFragment(m_fragment);
    m_pause->setChecked(m_core.PauseDown);
    m_loop->setChecked(m_core.LoopMode);
    m_fragment->setChecked(m_core.FragmentMode);
    m_begin->setEnabled(m_core.FragmentMode);
    m_end->setEnabled(m_core.FragmentMode);
    m_frag->setVisible(m_core.FragmentMode);
    if (!m_track->isSliderDown()) {
        const QSignalBlocker blockTrack(m_track);
        m_track->setRange(m_core.TrackMin, m_core.TrackMax);
        m_track->setTickInterval(m_core.TrackFrequency);
        m_track->setPageStep(m_core.TrackFrequency);
        m_track->setSingleStep(qMax(1, m_core.StepMs));
        m_track->setValue(m_core.TrackPos);
    }
    m_abs->setText(m_core.AbsTimeText());
    m_rel->setText(m_core.RelTimeText());
    m_stat->setText(m_core.SummaryText());
    series_->setText(m_core.SeriesText());
    series_->setVisible(!series_->text().isEmpty());
    {
        const QSignalBlocker blockVolume(volume_);
        volume_->setValue(m_core.Volume);
    }
    speed_->setCurrentIndex(qMax(0, speed_->findData(m_core.Speed)));
    volume_->setToolTip(QStringLiteral("%1 %").arg(m_core.Volume));
    m_osc->update();
    m_frag->update();
}

void TPlrWindow::closeEvent(QCloseEvent* event)
{
    m_core.CloseWindow();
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
    Tfrm_SvPlr* core = &m_core;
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
