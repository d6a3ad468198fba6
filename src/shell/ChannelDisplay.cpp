#include "shell/ChannelDisplay.h"

#include "shell/Tfrm_SvMain.h"
#include "kernel/TCStr.h"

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

QVector<int> OscillographLines(int samples, int width, const std::function<int(int k)>& magnitude)
{
    QVector<int> lines;
    if (width <= 0 || samples <= 2 || !magnitude)
        return lines;
    const int step = std::max(1, samples / width);
    for (int k = 1; k < samples - 1 && lines.size() < width; k += step)
        lines.append(magnitude(k) / 12);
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

} // namespace ChannelDisplay
