#pragma once
// Tfrm_SvPack: the packing window and owner of the packing thread, the channel buffer names and the recorded-list counters (core object; its widget attaches later).

#include "config/Cfg.h"
#include "config/TWindowCore.h"

#include <QObject>
#include <QString>

#include <functional>

class Tfrm_SvPack : public TWindowCore, public TOneInstance<Tfrm_SvPack> {
    Q_OBJECT
public:
    explicit Tfrm_SvPack(QObject* parent = nullptr);

    // Channel buffers and recorded lists, per channel 1..16 (index 0 unused): the folder of the channel's
    // packed ring (Cfg.smpCBPath) + "VAS" + two-digit channel + ".BUF" / ".PAR".
    ChannelArray<QString> BufPath{};
    ChannelArray<QString> ParPath{};
    // Records listed since the list was reset, and records the packer has taken.
    ChannelArray<quint32> Recorded{};
    ChannelArray<quint32> Packed{};

    // Builds the sixteen names (creating the folders), zeroes the counters and deletes every buffer and list.
    void BuildBufferPaths();
    // Deletes every channel's buffer and recorded list and zeroes the counters. A buffer that a running channel
    // holds open (BufferInUse) is kept: the channel writes on into it and restarts it from its start.
    void DeleteBuffers();
    // Set by the owner of the voice activation switch: true while the channel holds its buffer file open.
    std::function<bool(int channel)> BufferInUse;

    // The folder of a channel's buffer and list, ending with '/'.
    static QString ChannelFolder(int channel);
    static QString BufferFileName(const QString& folder, int channel);
    static QString ListFileName(const QString& folder, int channel);
};
