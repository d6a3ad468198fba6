#pragma once
// What the main window shows for each channel, decided without a screen: the level bar's position and text for
// a level in dB, the order of the channel panels, the oscillograph's lines, the tray icon's state bits and the
// no-activity alarm. The widgets only paint what these say.

#include "kernel/Channels.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

struct TMainSettings;
struct TChannelView;
class QDateTime;

namespace ChannelDisplay {

// The level bar spans -40..0 dB in 41 steps: position 0..40.
inline constexpr int BarMinDb = -40;
inline constexpr int BarSteps = 40;
// The level that stands for silence.
inline constexpr double SilenceDb = -1000;

enum TLevelKind : int { lkLevel = 0, lkOscillograph = 1, lkNumeric = 2 };

// What a new level changes on the bar: its position (unless KeepPosition) and its text.
struct TLevelShown {
    int Position = 0;
    QString Text;
    bool KeepPosition = false;
    bool Repaint = false; // the oscillograph is repainted instead
};
TLevelShown LevelShown(int kind, double dB);

// The channels whose panels the bar shows, in the order they appear (left to right or top to bottom): channels
// 1..nChnl whose panel is switched on.
QList<int> PanelOrder(const TMainSettings& settings, int nChnl);

// The oscillograph's half line heights for a block of n samples on a paint box of the given width: sample
// k = 1, 1 + s, 1 + 2s, ... while k < n - 1 with s = max(1, n / width), each magnitude / 12. With a half
// height (the box's height / 2) the lines fill it instead: a full-scale magnitude (128) reaches the half height
// and quieter ones are raised on a square-root scale, so speech at a tenth of full scale still shows a third of
// it rather than a tick of one or two pixels.
QVector<int> OscillographLines(int samples, int width, const std::function<int(int k)>& magnitude, int halfHeight = 0);

// Tray state bits: bit c - 1 set while channel c records; the icon shows channels 1..4 ("00000101").
quint8 WithChannelState(quint8 bits, int channel, bool recording);
QString TrayIconName(quint8 bits);

// The channels of 1..nChnl that are recording now.
int RecordingCount(const std::array<TChannelView, MaxChannels + 1>& channels, int nChnl);
// The tray icon's tip: the application title, how many channels are recording ("3 channels are recording",
// in the current language with its plural form), then the active alerts, one per line.
QString TrayToolTip(const QString& title, int recording, const QStringList& problems);

// The state a channel's panel shows, unmistakably: switched off, switched on but not started (a missing
// capture device or WAV file, a buffer file that cannot be opened), listening for a call, recording one.
enum class TChannelState { Off, Failed, Listening, Recording };
TChannelState StateOf(const TChannelView& view);
// The panel's state text in the current language: "off", "FAILED", "listening", or the call's timer
// ("● 00:01:05") while recording (now: the moment shown).
QString StateText(const TChannelView& view, const QDateTime& now);
// The panel's tooltip: the channel's title, its state and, for a failure, the reason.
QString StateToolTip(const QString& title, const TChannelView& view, const QDateTime& now);

} // namespace ChannelDisplay
