#include "shell/ui/TMainBar.h"

#include "controls/ui/YesNoQuestion.h"

#include "controls/DialogRules.h"
#include "controls/ui/DialogPlace.h"

#include "app/TRecorderCore.h"
#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvVX.h"
#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "health/Tfrm_SvHealth.h"
#include "controls/ui/Icons.h"
#include "controls/ui/VisualControls.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/ChannelDisplay.h"
#include "shell/Tfrm_SvMain.h"
#include "kernel/TMessenger.h"
#include "kernel/Version.h"
#include "kernel/Journal.h"
#include "kernel/ErrorNotifier.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/TShortcutWindow.h"
#include "shell/ui/TTrayIcon.h"

#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Colours of the channel display: the normal level bar (dark purple) and the no-activity alarm.
const QColor NormalBar(64, 0, 64);
const QColor AlarmRed(255, 0, 0);
const QColor ProblemAmber(230, 150, 0); // the line has an active alert
const QColor BarBackground(38, 50, 61); // calm slate behind the panels

constexpr int HorizontalDisplayWidth = 104;
constexpr int LangTag = 1;

int channelCount()
{
    return std::clamp(int(RunFolders()->channels), 0, MaxChannels);
}

} // namespace

// ----- TOscView -------------------------------------------------------------------------------------------

TOscView::TOscView(TRecorderCore& core, int channel, QWidget* parent)
    : QWidget(parent)
    , core_(core)
    , channel_(channel)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TOscView::SetAlarm(bool alarm)
{
    if (alarm != alarm_) {
        alarm_ = alarm;
        update();
    }
}

void TOscView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), alarm_ ? AlarmRed : QColor(Qt::black));
    const TChannelView& v = core_.Main->Channels[size_t(channel_)];
    const int h = height();
    const QColor grey(128, 128, 128);
    if (v.Recording) {
        TVAS* vas = core_.VX->VAS();
        const QVector<int> lines = ChannelDisplay::OscillographLines(
            v.Samples, width(), [&](int k) { return vas ? vas->SampleMagnitude(channel_, k) : 0; });
        p.setPen(QColor(0, 255, 0)); // lime
        for (int x = 0; x < lines.size(); ++x)
            p.drawLine(x, h / 2 - lines[x], x, h / 2 + lines[x]);
        p.setPen(grey);
        p.drawLine(0, h / 2, width(), h / 2);
    } else {
        p.setPen(grey);
        p.drawLine(0, 0, width(), 0);
    }
    if (!Caption.isEmpty()) {
        // The title on a dark tab at the left, so the wave and the middle line never run through it.
        const QString text = fontMetrics().elidedText(Caption, Qt::ElideRight, width() / 2);
        const QRect tab(0, 0, fontMetrics().horizontalAdvance(text) + 8, h);
        p.fillRect(tab, QColor(0, 0, 0, alarm_ ? 90 : 200));
        p.setPen(QColor(210, 218, 226));
        p.drawText(tab, Qt::AlignCenter, text);
    }
}

void TOscView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Clicked();
}

// ----- TChannelPanel --------------------------------------------------------------------------------------

TChannelPanel::TChannelPanel(TRecorderCore& core, int channel, QWidget* parent)
    : QWidget(parent)
    , core_(core)
    , channel_(channel)
{
    setObjectName(QStringLiteral("pnl_Chnl%1").arg(channel));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(2);
    auto_ = new TTwoStateButton(QStringLiteral("auto"), this);
    auto_->setObjectName(QStringLiteral("SpB_OnAuto%1").arg(channel));
    manual_ = new TTwoStateButton(QStringLiteral("manual"), this);
    manual_->setObjectName(QStringLiteral("SpB_OnMnl%1").arg(channel));
    const int side = std::max(22, fontMetrics().height() + 6);
    for (TTwoStateButton* b : {auto_, manual_}) {
        b->setFixedSize(side, side);
        b->setIconSize(QSize(side - 4, side - 4));
        b->setProperty("tag", channel);
    }
    display_ = new QStackedWidget(this);
    bar_ = new TLevelBar(display_);
    bar_->setObjectName(QStringLiteral("prb_Level%1").arg(channel));
    bar_->SetRange(0, ChannelDisplay::BarSteps);
    osc_ = new TOscView(core, channel, display_);
    osc_->setObjectName(QStringLiteral("pbx_Osc%1").arg(channel));
    display_->addWidget(bar_);
    display_->addWidget(osc_);
    display_->setFixedHeight(side);
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("lbl_State%1").arg(channel));
    state_->setAlignment(Qt::AlignCenter);
    state_->setFixedHeight(side);
    state_->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u25CF 00:00:00")) + 8);
    row->addWidget(auto_);
    row->addWidget(manual_);
    row->addWidget(display_);
    row->addWidget(state_);
    connect(auto_, &QAbstractButton::clicked, this,
            [this](bool down) { core_.VX->SetModeGuarded(channel_, down, false); });
    connect(manual_, &QAbstractButton::clicked, this,
            [this](bool down) { core_.VX->SetModeGuarded(channel_, down, true); });
    SetModeButtons(core_.VX->Mode(channel_));
}

void TChannelPanel::SetKind(int lvlKind, int displayWidth)
{
    display_->setCurrentWidget(lvlKind == ChannelDisplay::lkOscillograph ? static_cast<QWidget*>(osc_) : bar_);
    display_->setFixedWidth(displayWidth);
    Refresh();
}

void TChannelPanel::Refresh()
{
    const TChannelView& v = core_.Main->Channels[size_t(channel_)];
    bar_->SetPosition(v.Position);
    bar_->SetText(v.Text);
    bar_->SetBackground(v.Alarm ? AlarmRed : !v.Problem.isEmpty() ? ProblemAmber : NormalBar);
    bar_->setToolTip(v.Problem.isEmpty() ? levelHint_ : levelHint_ + QLatin1Char('\n') + v.Problem);
    osc_->SetAlarm(v.Alarm);
    osc_->update();
    // The state mark: its colours say the state even without reading it.
    const QDateTime now = QDateTime::currentDateTime();
    state_->setText(ChannelDisplay::StateText(v, now));
    static const char* const looks[] = {
        "color: #505050; background: #d0d0d0;", // off
        "color: white; background: #c00000; font-weight: bold;", // failed
        "color: white; background: #2e7d32;", // listening
        "color: white; background: #d32f2f; font-weight: bold;", // recording
    };
    state_->setStyleSheet(QLatin1String(looks[int(ChannelDisplay::StateOf(v))]));
    const QString tip = ChannelDisplay::StateToolTip(title_, v, now);
    state_->setToolTip(tip);
    auto_->setToolTip(ChannelDisplay::StateOf(v) == ChannelDisplay::TChannelState::Failed
                          ? tip
                          : title_ + tr_(": autorecording (VAS)"));
}

void TChannelPanel::SetModeButtons(TRecMode mode)
{
    auto_->SetDown(mode == TRecMode::Automatic);
    manual_->SetDown(mode == TRecMode::Manual);
    auto_->setEnabled(core_.VX->AutoButtonEnabled(channel_));
}

void TChannelPanel::SetHints(const QString& title)
{
    title_ = title;
    bar_->SetCaption(title);
    osc_->Caption = title;
    levelHint_ = title + tr_(": signal level");
    bar_->setToolTip(levelHint_);
    osc_->setToolTip(title + tr_(": oscillogramme"));
    auto_->setToolTip(title + tr_(": autorecording (VAS)"));
    manual_->setToolTip(title + tr_(": start recording"));
}

// ----- TMainBar -------------------------------------------------------------------------------------------

TMainBar::TMainBar(TRecorderCore& core)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
    , core_(core)
{
    setObjectName(QStringLiteral("frm_SvMain"));
    setWindowTitle(Tfrm_SvMain::AppTitle());
    setWindowIcon(SvgIcon(QStringLiteral("sorva")));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, BarBackground);
    pal.setColor(QPalette::WindowText, QColor(230, 236, 242));
    pal.setColor(QPalette::ButtonText, QColor(230, 236, 242));
    pal.setColor(QPalette::Button, BarBackground);
    setPalette(pal);

    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(2, 2, 2, 2);
    layout_->setSpacing(1);
    layout_->setSizeConstraint(QLayout::SetFixedSize);

    head_ = new QWidget(this);
    headLayout_ = new QHBoxLayout(head_);
    headLayout_->setContentsMargins(0, 0, 0, 0);
    headLayout_->setSpacing(1);
    caption_ = new QToolButton(head_);
    caption_->setObjectName(QStringLiteral("znB_Caption"));
    caption_->setIcon(windowIcon());
    caption_->setAutoRaise(true);
    caption_->setFocusPolicy(Qt::NoFocus);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    caption_->installEventFilter(this);
    headLayout_->addWidget(caption_, 1);

    sys_ = new QWidget(this);
    auto* sysLayout = new QHBoxLayout(sys_);
    sysLayout->setContentsMargins(0, 0, 0, 0);
    sysLayout->setSpacing(0);
    auto* minimize = new QToolButton(sys_);
    minimize->setObjectName(QStringLiteral("znB_Minimize"));
    minimize->setIcon(SvgIcon(QStringLiteral("minimize")));
    auto* exit = new QToolButton(sys_);
    exit->setObjectName(QStringLiteral("znB_Exit"));
    exit->setIcon(SvgIcon(QStringLiteral("close")));
    for (QToolButton* b : {minimize, exit}) {
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
    }
    sysLayout->addWidget(minimize);
    sysLayout->addWidget(exit);
    connect(minimize, &QToolButton::clicked, this, &TMainBar::HideAway);
    connect(exit, &QToolButton::clicked, this, &QWidget::close);
    headLayout_->addWidget(sys_);
    layout_->addWidget(head_);

    clientLabel_ = new QLabel(this);
    clientLabel_->setObjectName(QStringLiteral("pnl_ClientMode"));
    clientLabel_->setAlignment(Qt::AlignCenter);
    clientLabel_->hide();
    layout_->addWidget(clientLabel_);

    for (int c = 1; c <= MaxChannels; ++c) {
        auto* panel = new TChannelPanel(core_, c, this);
        panel->hide();
        panels_[size_t(c)] = panel;
        layout_->addWidget(panel);
        connect(panel->Bar(), &TLevelBar::Pressed, this, &TMainBar::runDatabase);
        connect(panel->Osc(), &TOscView::Clicked, this, &TMainBar::runDatabase);
    }

    buildMenus();

    // The core tells what changed; the bar paints it.
    connect(core_.Main, &Tfrm_SvMain::ChannelChanged, this, [this](int ch) {
        if (ch >= 1 && ch <= MaxChannels)
            panels_[size_t(ch)]->Refresh();
    });
    connect(core_.Main, &Tfrm_SvMain::Loaded, this, [this] {
        retranslate();
        Relayout();
        const TMainSettings& s = core_.Main->Settings;
        if (s.TrayOn && !s.InVisOn && TTrayIcon::Available())
            tray_->Show(core_.Main->TrayBits());
        if (s.TrayOn)
            HideAway();
        else
            show();
        if (s.AnimIco_On)
            animation_.start();
    });
    connect(&core_, &TRecorderCore::Finished, this, [this] {
        exiting_ = true;
        core_.Main->StopRestorePoll();
        tray_->Hide();
        hide();
    });
    // Client mode on or off: the bar shows the channels or the "Client Mode" sign.
    if (core_.Client)
        connect(core_.Client, &TClientMode::ModeChanged, this, [this] { Relayout(); });
    connect(core_.Main, &Tfrm_SvMain::RestoreRequested, this, [this] { RestoreFromHiding(); });
    connect(core_.Main, &Tfrm_SvMain::TrayBitsChanged, this, [this](quint8 bits) {
        if (tray_->Visible())
            tray_->SetBits(bits);
    });

    tray_ = new TTrayIcon(this);
    connect(tray_, &TTrayIcon::RestoreAsked, this, [this] { RestoreFromHiding(); });
    connect(tray_, &TTrayIcon::MinimizeAsked, this, &TMainBar::HideAway);
    connect(tray_, &TTrayIcon::ExitAsked, this, [this] { RequestClose(TExitFrom::OtherWindow); });
    connect(tray_, &TTrayIcon::TitleAsked, this, &TMainBar::showAbout);
    // The tray's tip names the recorder's active alerts.
    if (core_.Health)
        connect(core_.Health, &Tfrm_SvHealth::AlertEvent, this,
                [this] { tray_->SetProblems(core_.Health->Monitor().ProblemLines()); });
    core_.VX->OnModeButtons = [this](int ch, TRecMode mode) {
        if (ch >= 1 && ch <= MaxChannels)
            panels_[size_t(ch)]->SetModeButtons(mode);
    };
    // The process's in-process password prompt while the bar lives (the channel buttons, "Settings", ...).
    promptRegistration_ = PasswordGate().RegisterPrompt(TPromptWay::InProcess, prompt_);
    exitQuestionRegistration_ = core_.RegisterExitQuestion(exitQuestion_);
    layoutRegistration_ = SettingsTargets().Register(layoutTarget_);
    Messenger().Subscribe(QLatin1String(kLangsKey), tMsgProc(this, LangTag, [this](const QVariant&) {
                              retranslate();
                              Relayout();
                          }));

    // The configuration keeps the bar's position only.
    core_.Main->RegDisp()->SetGeometryTarget(
        [this] {
            return TWindowGeometry{
                .Left = x(), .Top = y(), .Width = width(), .Height = height(), .Visible = isVisible()};
        },
        [this](const TWindowGeometry& g) {
            move(g.Left, g.Top);
            keepOnScreen();
        });

    // Failures inside handlers and timers are shown in a box with one OK button. The box never waits: an
    // unattended recorder goes on recording while nobody is there to press OK.
    previousErrorHandler_ = SetErrorHandler([this](const QString& step, const QString& details) {
        auto* box = new QMessageBox(QMessageBox::Warning, Tfrm_SvMain::AppTitle(), ErrorText(step, details),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("box_Error"));
        box->setPalette(QApplication::palette());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        PlaceOverOwner(*box, this);
        box->show();
    });

    animation_.setInterval(1000);
    connect(&animation_, &QTimer::timeout, this, [this] {
        animFrame_ = (animFrame_ + 1) % 6;
        const QIcon icon = SvgIcon(QStringLiteral("sorva") + QString::number(animFrame_));
        setWindowIcon(icon);
        caption_->setIcon(icon);
    });
}

TMainBar::~TMainBar()
{
    SetErrorHandler(previousErrorHandler_);
    Messenger().Unsubscribe(QLatin1String(kLangsKey), tMsgProc(this, LangTag, nullptr));
    core_.Main->RegDisp()->SetGeometryTarget(nullptr, nullptr);
    core_.VX->OnModeButtons = nullptr;
    FreeHelpWindow();
}

void TMainBar::buildMenus()
{
    mainMenu_ = new QMenu(this);
    mainMenu_->setObjectName(QStringLiteral("pmn_Main"));
    mainMenu_->setPalette(QApplication::palette()); // menus follow the platform, not the bar
    actTitle_ = mainMenu_->addAction(QString(), this, &TMainBar::showAbout);
    QFont f = actTitle_->font();
    f.setBold(true);
    actTitle_->setFont(f);
    mainMenu_->addSeparator();
    actDatabase_ = mainMenu_->addAction(QString(), this, &TMainBar::runDatabase);
    actSettings_ = mainMenu_->addAction(QString(), this, &TMainBar::OpenSettings);
    helpMenu_ = mainMenu_->addMenu(QString());
    actHelp_ = helpMenu_->addAction(QString(), this, [] { ShowHelp(QStringLiteral("1_1.htm")); });
    actShortcuts_ = helpMenu_->addAction(QString(), this, [] { ShowShortcutList(); });
    actAbout_ = helpMenu_->addAction(QString(), this, &TMainBar::showAbout);
    mainMenu_->addSeparator();
    auto* kinds = new QActionGroup(this);
    actLevel_ = mainMenu_->addAction(QString());
    actOsc_ = mainMenu_->addAction(QString());
    actNone_ = mainMenu_->addAction(QString());
    actNone_->setVisible(false);
    const std::array<std::pair<QAction*, int>, 3> kindActions{{{actLevel_, ChannelDisplay::lkLevel},
                                                               {actOsc_, ChannelDisplay::lkOscillograph},
                                                               {actNone_, ChannelDisplay::lkNumeric}}};
    for (auto [a, kind] : kindActions) {
        a->setCheckable(true);
        kinds->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind = kind] {
            core_.Main->SetLevelKind(kind);
            Relayout();
        });
    }
    mainMenu_->addSeparator();
    auto* layouts = new QActionGroup(this);
    actHorz_ = mainMenu_->addAction(QString());
    actVert_ = mainMenu_->addAction(QString());
    for (auto [a, kind] : {std::pair{actHorz_, 0}, std::pair{actVert_, 1}}) {
        a->setCheckable(true);
        layouts->addAction(a);
        connect(a, &QAction::triggered, this, [this, kind = kind] {
            core_.Main->Settings.formKind = kind;
            Relayout();
        });
    }
    actOnTop_ = mainMenu_->addAction(QString());
    actOnTop_->setCheckable(true);
    connect(actOnTop_, &QAction::triggered, this, [this](bool on) {
        core_.Main->Settings.vx_OnTop = on;
        applyOnTop();
    });
    mainMenu_->addSeparator();
    actMinimize_ = mainMenu_->addAction(QString(), this, &TMainBar::HideAway);
    actExit_ = mainMenu_->addAction(QString(), this, &QWidget::close);
    actDatabase_->setEnabled(false);
}

void TMainBar::retranslate()
{
    actDatabase_->setText(tr_("Database"));
    actSettings_->setText(tr_("Settings"));
    helpMenu_->setTitle(tr_("Help"));
    actHelp_->setText(tr_("Help"));
    actHelp_->setShortcut(QKeySequence());
    actShortcuts_->setText(tr_("Keyboard shortcuts"));
    actAbout_->setText(tr_("About..."));
    actLevel_->setText(tr_("Level indicator"));
    actOsc_->setText(tr_("Oscillograph"));
    actNone_->setText(tr_("None"));
    actHorz_->setText(tr_("Horizontal Layout"));
    actVert_->setText(tr_("Vertical Layout"));
    actOnTop_->setText(tr_("Stay on top"));
    actMinimize_->setText(tr_("Minimize application"));
    actExit_->setText(tr_("Exit"));
    clientLabel_->setText(tr_("Client Mode"));
}

void TMainBar::Relayout()
{
    const TMainSettings& s = core_.Main->Settings;
    const QString title = Tfrm_SvMain::AppTitle();
    const QString titleVersion = title + QLatin1Char(' ') + ProgramVersionText();
    actTitle_->setText(titleVersion);
    tray_->Retranslate(titleVersion);
    setToolTip(title + QStringLiteral(" (") + ProgramVersionText() + QLatin1Char(')'));
    caption_->setToolTip(toolTip());
    actDatabase_->setEnabled(bool(ShowDatabase));
    actSettings_->setEnabled(bool(ShowSettings));

    if (core_.DbGr->ClientMode) {
        // A client records nothing: the caption and the "Client Mode" sign only.
        for (int c = 1; c <= MaxChannels; ++c)
            panels_[size_t(c)]->hide();
        caption_->setText(title);
        caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        sys_->hide();
        clientLabel_->show();
        return;
    }
    clientLabel_->hide();
    sys_->show();

    const int n = channelCount();
    const bool vertical = s.formKind != 0;
    actHorz_->setChecked(!vertical);
    actVert_->setChecked(vertical);
    actLevel_->setChecked(s.lvlKind == ChannelDisplay::lkLevel);
    actOsc_->setChecked(s.lvlKind == ChannelDisplay::lkOscillograph);
    actNone_->setChecked(s.lvlKind == ChannelDisplay::lkNumeric);
    actOnTop_->setChecked(s.vx_OnTop);

    // Wide enough for the longest title and level in the vertical bar; compact side by side.
    const QFontMetrics fm(font());
    int widest = fm.horizontalAdvance(QStringLiteral("Channel-16"));
    for (int c = 1; c <= n; ++c)
        widest = std::max(widest, fm.horizontalAdvance(s.ShownTitle(c)));
    const int displayWidth = vertical ? std::max(150, widest + fm.horizontalAdvance(QStringLiteral(" -100.0% ")) + 12)
                                      : HorizontalDisplayWidth;

    const QList<int> shown = ChannelDisplay::PanelOrder(s, n);
    for (int c = 1; c <= MaxChannels; ++c) {
        TChannelPanel* p = panels_[size_t(c)];
        p->SetHints(s.ShownTitle(c));
        p->SetKind(s.lvlKind, displayWidth);
        p->AutoButton()->setEnabled(c <= n);
        p->ManualButton()->setEnabled(c <= n);
        p->setVisible(shown.contains(c));
    }

    if (s.formKind != appliedLayout_ || n != appliedCount_) {
        appliedLayout_ = s.formKind;
        appliedCount_ = n;
        if (vertical) {
            layout_->setDirection(QBoxLayout::TopToBottom);
            layout_->removeWidget(sys_);
            headLayout_->addWidget(sys_);
            caption_->setText(title);
            caption_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        } else {
            layout_->setDirection(QBoxLayout::LeftToRight);
            headLayout_->removeWidget(sys_);
            layout_->addWidget(sys_);
            caption_->setText(QString());
            caption_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        }
    }
    applyOnTop();
    adjustSize();
}

void TMainBar::applyOnTop()
{
    const bool onTop = core_.Main->Settings.vx_OnTop;
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool visible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (visible)
        show();
}

void TMainBar::keepOnScreen()
{
    // A bar stored on a screen that is gone comes back to the primary one.
    if (QGuiApplication::screenAt(pos() + QPoint(8, 8)))
        return;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        move(primary->availableGeometry().topLeft());
}

void TMainBar::showAbout()
{
    QMessageBox box(this);
    box.setPalette(QApplication::palette());
    box.setWindowTitle(DialogRules::Caption(QStringLiteral("About...")));
    box.setIconPixmap(SvgIcon(QStringLiteral("sorva")).pixmap(64, 64));
    box.setText(QStringLiteral("<b>") + Tfrm_SvMain::AppTitle() + QStringLiteral("</b> ") + ProgramVersionText());
    box.setInformativeText(tr_("Multi-channel voice logger"));
    PlaceOverOwner(box, this);
    box.exec();
}

bool TMainBar::OpenSettings()
{
    if (!ShowSettings)
        return false;
    if (!PasswordGate().Pass(pwSettings, QStringLiteral("Settings")))
        return false;
    ShowSettings();
    Relayout();
    return true;
}

void TMainBar::ApplyIconSettings()
{
    const TMainSettings& s = core_.Main->Settings;
    if (s.TrayOn && !s.InVisOn && TTrayIcon::Available())
        tray_->Show(core_.Main->TrayBits());
    else if (!hidden_ || s.InVisOn)
        tray_->Hide();
    if (s.AnimIco_On)
        animation_.start();
    else
        animation_.stop();
}

void TMainBar::runDatabase()
{
    if (ShowDatabase)
        ShowDatabase();
}

void TMainBar::popupAt(const QPoint& global)
{
    mainMenu_->popup(global);
}

void TMainBar::HideAway()
{
    const TMainSettings& s = core_.Main->Settings;
    if (!s.TrayOn) {
        showMinimized();
        return;
    }
    if (!s.InVisOn && !TTrayIcon::Available()) {
        // Nowhere to hide: the bar stays reachable from the task bar.
        if (!noTrayTold_) {
            noTrayTold_ = true;
            const QString text = tr_("This desktop has no system tray: the window is minimised instead.");
            WriteLine(text);
            notice_.Delay = 15000;
            notice_.Show(Tfrm_SvMain::AppTitle(), text, QString());
        }
        showMinimized();
        return;
    }
    hidden_ = true;
    tray_->SetMinimized(true);
    hide();
    core_.DbGr->FollowBarHiding(true);
    if (s.InVisOn)
        core_.Main->StartRestorePoll();
}

bool TMainBar::RestoreFromHiding()
{
    if (exiting_)
        return false;
    if (!PasswordGate().Pass(pwRestore, QStringLiteral("Restore from tray")))
        return false;
    core_.Main->StopRestorePoll();
    hidden_ = false;
    tray_->SetMinimized(false);
    showNormal();
    core_.DbGr->FollowBarHiding(false);
    raise();
    activateWindow();
    return true;
}

void TMainBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Minimised by the window manager or the minimise button: with the tray flag the bar leaves the task bar.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && core_.Main->Settings.TrayOn && !hidden_
        && (core_.Main->Settings.InVisOn || TTrayIcon::Available()))
        QTimer::singleShot(0, this, &TMainBar::HideAway);
}

bool TMainBar::TExitQuestion::ConfirmExit(const QString& question)
{
    QWidget* over = QApplication::activeWindow();
    return AskYesNo(over ? over : &bar_, question, "msg_ConfirmExit");
}

bool TMainBar::RequestClose(TExitFrom from)
{
    if (exiting_)
        return true;
    if (!core_.ExitAllowed(from))
        return false; // every channel goes on recording
    exiting_ = true;
    core_.Main->StopRestorePoll();
    TStopFlag stop{false};
    wait_.Start(Tfrm_SvMain::AppTitle(), &stop);
    wait_.Status(tr_("Exiting. Wait, please."));
    QCoreApplication::processEvents();
    core_.Shutdown();
    wait_.Close();
    tray_->Hide();
    hide();
    return true;
}

void TMainBar::closeEvent(QCloseEvent* event)
{
    if (exiting_) {
        event->accept();
        return;
    }
    event->ignore();
    RequestClose();
}

void TMainBar::keyPressEvent(QKeyEvent* event)
{
    altAlone_ = event->key() == Qt::Key_Alt;
    if (event->key() == Qt::Key_F1) {
        ShowHelp(QStringLiteral("6_2.htm"));
        return;
    }
    QWidget::keyPressEvent(event);
}

void TMainBar::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Alt && altAlone_) {
        altAlone_ = false;
        popupAt(mapToGlobal(QPoint(20, height() / 2)));
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TMainBar::contextMenuEvent(QContextMenuEvent* event)
{
    popupAt(event->globalPos());
}

bool TMainBar::eventFilter(QObject* watched, QEvent* event)
{
    // The caption moves the borderless bar; a click without a move opens the menu under it.
    if (watched != caption_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton)
            return false;
        dragging_ = true;
        dragged_ = false;
        dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!dragging_)
            return false;
        const QPoint target = e->globalPosition().toPoint() - dragOffset_;
        if (dragged_ || (target - frameGeometry().topLeft()).manhattanLength() > 3) {
            dragged_ = true;
            move(target);
        }
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            return false;
        dragging_ = false;
        if (dragged_)
            core_.Main->RegDisp()->CaptionDragEnded();
        else
            popupAt(caption_->mapToGlobal(QPoint(0, caption_->height())));
        return true;
    }
    default: return false;
    }
}
