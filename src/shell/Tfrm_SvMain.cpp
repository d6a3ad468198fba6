#include "shell/Tfrm_SvMain.h"

#include "shell/ChannelDisplay.h"

#include "config/Cfg.h"
#include "config/ConfigStore.h"
#include "config/TRegDisp.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "kernel/TZnIniFile.h"
#include "platform/AppPaths.h"

#include <QTimer>

#include <cmath>

namespace {
constexpr int TitleChars = 20;

QString DefaultTitle(int c)
{
    return QStringLiteral("Channel-") + QString::number(c);
}
} // namespace

TMainSettings::TMainSettings()
{
    for (int c = 1; c <= MaxChannels; ++c) {
        Chnl_Title[c] = DefaultTitle(c);
        chnl_On[c] = true;
    }
}

bool TMainSettings::IsDefaultTitle(int c, const QString& title)
{
    const QString t = title.trimmed();
    return t == DefaultTitle(c) || t == Dict().Translate(QStringLiteral("Channel-%1")).arg(c);
}

QString TMainSettings::ShownTitle(int c) const
{
    if (c < 1 || c > MaxChannels)
        return QString();
    const QString& title = Chnl_Title[size_t(c)];
    return IsDefaultTitle(c, title) ? Dict().Translate(QStringLiteral("Channel-%1")).arg(c) : title;
}

QString TMainSettings::StoredTitle(int c, const QString& shown)
{
    return IsDefaultTitle(c, shown) ? DefaultTitle(c) : shown;
}

Tfrm_SvMain::Tfrm_SvMain(QObject* parent)
    : TWindowCore(QStringLiteral("frm_SvMain"),
                  {.SavePos = true, .Left = 0, .Top = 0, .Width = 200, .Height = 54, .Visible = false},
                  {.CompleteIni = true, .CompleteLoad = true, .Dflt = true, .Load = true, .Save = true}, parent)
{
}

void Tfrm_SvMain::CfgDefaults()
{
    Settings = TMainSettings();
}

void Tfrm_SvMain::CfgLoad(const TZnIniFile& ini)
{
    const QString s = QLatin1String(Section);
    const TMainSettings d;
    Settings.formKind = ini.ReadInteger(s, QStringLiteral("formKind"), d.formKind);
    Settings.vx_OnTop = ini.ReadBool(s, QStringLiteral("vx_OnTop"), d.vx_OnTop);
    Settings.lvlKind = ini.ReadInteger(s, QStringLiteral("lvlKind"), d.lvlKind);
    Settings.TrayOn = ini.ReadBool(s, QStringLiteral("TrayOn"), d.TrayOn);
    Settings.InVisOn = ini.ReadBool(s, QStringLiteral("InVisOn"), d.InVisOn);
    Settings.NoAct_Min = ini.ReadFloat(s, QStringLiteral("NoAct_Min"), d.NoAct_Min);
    Settings.AnimIco_On = ini.ReadBool(s, QStringLiteral("AnimIco_On"), d.AnimIco_On);
    for (int c = 1; c <= MaxChannels; ++c) {
        const QString n = QString::number(c);
        Settings.Chnl_Title[c] = ini.ReadString(s, QStringLiteral("Chnl_Title") + n, d.Chnl_Title[c]).left(TitleChars);
        Settings.chnl_On[c] = ini.ReadBool(s, QStringLiteral("chnl_On") + n, d.chnl_On[c]);
    }
}

void Tfrm_SvMain::CfgSave(TZnIniFile& ini) const
{
    QList<QPair<QString, QString>> v;
    auto b = [](bool x) { return x ? QStringLiteral("1") : QStringLiteral("0"); };
    v.append({QStringLiteral("formKind"), QString::number(Settings.formKind)});
    v.append({QStringLiteral("vx_OnTop"), b(Settings.vx_OnTop)});
    v.append({QStringLiteral("lvlKind"), QString::number(Settings.lvlKind)});
    v.append({QStringLiteral("TrayOn"), b(Settings.TrayOn)});
    v.append({QStringLiteral("InVisOn"), b(Settings.InVisOn)});
    v.append({QStringLiteral("NoAct_Min"), TZnIniFile::FloatText(Settings.NoAct_Min)});
    v.append({QStringLiteral("AnimIco_On"), b(Settings.AnimIco_On)});
    for (int c = 1; c <= MaxChannels; ++c) {
        const QString n = QString::number(c);
        v.append({QStringLiteral("Chnl_Title") + n, Settings.Chnl_Title[c]});
        v.append({QStringLiteral("chnl_On") + n, b(Settings.chnl_On[c])});
    }
    ini.WriteStrings(QLatin1String(Section), v);
}

QString Tfrm_SvMain::RunLine(const QString& runText)
{
    return QStringLiteral("================== ") + runText + QStringLiteral(" ===================");
}

QString Tfrm_SvMain::ExitLine(const QString& exitText)
{
    return QStringLiteral("================== ") + exitText + QStringLiteral(" ===================");
}

void Tfrm_SvMain::CfgLoad(TRegDisp* sender)
{
    if (sender->Ini())
        CfgLoad(*sender->Ini());
}

void Tfrm_SvMain::CfgSave(TRegDisp* sender)
{
    if (sender->Ini())
        CfgSave(*sender->Ini());
}

void Tfrm_SvMain::CompleteIni()
{
    StartNoActivityTimers(RunFolders()->channels);
    WriteLine(RunLine(Dict().Translate(QStringLiteral("Run"))));
    Q_EMIT Loaded();
}

void Tfrm_SvMain::CompleteLoad()
{
    SetAutoSave(true);
}

void Tfrm_SvMain::Shutdown()
{
    if (closing_)
        return;
    closing_ = true;
    Q_EMIT ShuttingDown();
    WriteLine(ExitLine(Dict().Translate(QStringLiteral("Exit"))));
    Q_EMIT Closed();
}

namespace {
bool validChannel(int ch)
{
    return ch >= 1 && ch <= MaxChannels;
}
} // namespace

void Tfrm_SvMain::ChangeState(int ch, bool on)
{
    if (!validChannel(ch))
        return;
    const quint8 bits = ChannelDisplay::WithChannelState(trayBits_, ch, on);
    TChannelView& v = Channels[size_t(ch)];
    v.Recording = on;
    if (on)
        v.Start = QDateTime::currentDateTime();
    v.Position = 0;
    v.Text.clear();
    v.Alarm = false;
    if (QTimer* t = noActivity_[size_t(ch)])
        t->start();
    Q_EMIT ChannelChanged(ch);
    if (bits != trayBits_) {
        trayBits_ = bits;
        Q_EMIT TrayBitsChanged(bits);
    }
}

void Tfrm_SvMain::SetChannelStarted(int ch, bool on, const QString& problem)
{
    if (!validChannel(ch))
        return;
    TChannelView& v = Channels[size_t(ch)];
    v.On = on;
    v.StartProblem = on ? problem : QString();
    Q_EMIT ChannelChanged(ch);
}

void Tfrm_SvMain::DataIn(int ch, int levelDb, int samples)
{
    if (!validChannel(ch))
        return;
    TChannelView& v = Channels[size_t(ch)];
    v.Samples = samples;
    const ChannelDisplay::TLevelShown s = ChannelDisplay::LevelShown(Settings.lvlKind, levelDb);
    if (!s.KeepPosition)
        v.Position = s.Position;
    if (!s.Repaint)
        v.Text = s.Text;
    Q_EMIT ChannelChanged(ch);
}

void Tfrm_SvMain::SetLevelKind(int kind)
{
    Settings.lvlKind = kind;
    for (int ch = 1; ch <= MaxChannels; ++ch) {
        Channels[size_t(ch)].Position = 0;
        Channels[size_t(ch)].Text.clear();
        Q_EMIT ChannelChanged(ch);
    }
}

int Tfrm_SvMain::NoActivityIntervalMs() const
{
    const double ms = std::round(Settings.NoAct_Min * 60000.0);
    // A stored time that makes no sense (zero, negative, beyond a timer's range) falls back to the default.
    return ms >= 1 && ms <= 2147483647.0 ? int(ms) : int(TMainSettings().NoAct_Min * 60000);
}

void Tfrm_SvMain::StartNoActivityTimers(int nChnl)
{
    for (int ch = 1; ch <= std::min(nChnl, MaxChannels); ++ch) {
        if (noActivity_[size_t(ch)])
            continue;
        auto* t = new QTimer(this);
        t->setInterval(NoActivityIntervalMs());
        connect(t, &QTimer::timeout, this, [this, ch] { NoActivityElapsed(ch); });
        t->start();
        noActivity_[size_t(ch)] = t;
    }
}

void Tfrm_SvMain::NoActivityElapsed(int ch)
{
    if (!validChannel(ch) || (WatchesActivity && !WatchesActivity(ch)))
        return;
    TChannelView& v = Channels[size_t(ch)];
    // A channel in the middle of a long call is active, not silent.
    if (v.Alarm || v.Recording)
        return;
    v.Alarm = true;
    Q_EMIT ChannelChanged(ch);
}

bool Tfrm_SvMain::TakeRestoreRequest()
{
    const bool asked = ReadRestoreRequest();
    WriteRestoreRequest(false);
    return asked;
}

void Tfrm_SvMain::StartRestorePoll()
{
    WriteRestoreRequest(false);
    if (!restorePoll_) {
        restorePoll_ = new QTimer(this);
        restorePoll_->setInterval(RestorePollMs);
        connect(restorePoll_, &QTimer::timeout, this, [this] {
            if (TakeRestoreRequest())
                Q_EMIT RestoreRequested();
        });
    }
    restorePoll_->start();
}

void Tfrm_SvMain::StopRestorePoll()
{
    if (restorePoll_)
        restorePoll_->stop();
}

bool Tfrm_SvMain::RestorePolling() const
{
    return restorePoll_ && restorePoll_->isActive();
}

QString Tfrm_SvMain::RestoreRequestFile()
{
    return AppPaths::AppHome() + QStringLiteral("Kelp.err");
}

void Tfrm_SvMain::WriteRestoreRequest(bool flag)
{
    TZnIniFile(RestoreRequestFile(), TZnIniFile::Kind::Generated)
        .WriteBool(QStringLiteral("FuncState"), QStringLiteral("Restore"), flag);
}

bool Tfrm_SvMain::ReadRestoreRequest()
{
    return TZnIniFile(RestoreRequestFile()).ReadBool(QStringLiteral("FuncState"), QStringLiteral("Restore"), true);
}
