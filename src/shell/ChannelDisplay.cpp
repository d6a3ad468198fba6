#include "shell/ChannelDisplay.h"

#include "shell/Tfrm_SvMain.h"
#include "kernel/TCStr.h"
#include "i18n/Plural.h"
#include "i18n/TDict.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace ChannelDisplay {

TLevelShown LevelShown(int kind, double dB)
{
    TLevelShown s;
    switch (kind) {
    case lkLevel:
        if (dB <= SilenceDb)
            return s;
        s.Position = dB < BarMinDb ? 0 : std::min(BarSteps, int(std::lround(dB - BarMinDb)));
        s.Text = TCStr::FloatToText(QStringLiteral("##0"), dB) + QStringLiteral(" dB");
        return s;
    case lkOscillograph:
        s.KeepPosition = true;
        s.Repaint = true;
        return s;
    default:
        s.KeepPosition = true;
        s.Text = TCStr::FloatToText(QStringLiteral("##0.0"), dB * 100 / -BarMinDb) + QStringLiteral("%");
        return s;
    }
}

QList<int> PanelOrder(const TMainSettings& settings, int nChnl)
{
    QList<int> order;
    for (int c = 1; c <= std::min(nChnl, MaxChannels); ++c) {
        if (settings.chnl_On[size_t(c)])
            order.append(c);
    }
    return order;
}

QVector<int> OscillographLines(int samples, int width, const std::function<int(int k)>& magnitude, int halfHeight)
{
    QVector<int> lines;
    if (width <= 0 || samples <= 2 || !magnitude)
        return lines;
    constexpr double FullScale = 128;
    const int step = std::max(1, samples / width);
    for (int k = 1; k < samples - 1 && lines.size() < width; k += step) {
        const int m = magnitude(k);
        if (halfHeight <= 0)
            lines.append(m / 12);
        else
            lines.append(int(std::lround(halfHeight * std::sqrt(std::min(std::abs(m) / FullScale, 1.0)))));
    }
    return lines;
}

quint8 WithChannelState(quint8 bits, int channel, bool recording)
{
    if (channel < 1 || channel > 8)
        return bits;
    const quint8 mask = quint8(1u << (channel - 1));
    return recording ? quint8(bits | mask) : quint8(bits & ~mask);
}

QString TrayIconName(quint8 bits)
{
    return TCStr::BitsText(quint8(bits & 15));
}

int RecordingCount(const std::array<TChannelView, MaxChannels + 1>& channels, int nChnl)
{
    int recording = 0;
    for (int c = 1; c <= std::min(nChnl, MaxChannels); ++c)
        recording += channels[size_t(c)].Recording ? 1 : 0;
    return recording;
}

QString TrayToolTip(const QString& title, int recording, const QStringList& problems)
{
    QStringList lines{title};
    lines << (recording == 0
                  ? Dict().Translate(QStringLiteral("No channel is recording"))
                  : TranslatePlural(QStringLiteral("%1 channel is recording|%1 channels are recording"), recording));
    lines << problems;
    return lines.join(QLatin1Char('\n'));
}

TChannelState StateOf(const TChannelView& view)
{
    if (view.Recording)
        return TChannelState::Recording;
    if (!view.On)
        return TChannelState::Off;
    return view.StartProblem.isEmpty() ? TChannelState::Listening : TChannelState::Failed;
}

QString StateText(const TChannelView& view, const QDateTime& now)
{
    switch (StateOf(view)) {
    case TChannelState::Off: return Dict().Translate(QStringLiteral("off"));
    case TChannelState::Failed: return Dict().Translate(QStringLiteral("FAILED"));
    case TChannelState::Listening: return Dict().Translate(QStringLiteral("listening"));
    case TChannelState::Recording: break;
    }
    const qint64 s = view.Start.isValid() ? std::max<qint64>(0, view.Start.secsTo(now)) : 0;
    return QStringLiteral("\u25CF %1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString StateToolTip(const QString& title, const TChannelView& view, const QDateTime& now)
{
    QString tip = title + QStringLiteral(": ");
    switch (StateOf(view)) {
    case TChannelState::Off: tip += Dict().Translate(QStringLiteral("switched off")); break;
    case TChannelState::Failed:
        tip += Dict().Translate(QStringLiteral("switched on, but it did not start:")) + QLatin1Char(' ')
            + view.StartProblem;
        break;
    case TChannelState::Listening: tip += Dict().Translate(QStringLiteral("listening for a call")); break;
    case TChannelState::Recording:
        tip +=
            Dict().Translate(QStringLiteral("recording a call for")) + QLatin1Char(' ') + StateText(view, now).mid(2);
        break;
    }
    return tip;
}

} // namespace ChannelDisplay
