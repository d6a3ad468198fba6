#pragma once
// THandOver: everything capture and packing share about a channel's fresh recordings, in one object.
//
// Per channel 1..16: the channel buffer ring (".BUF", laid out as ChannelBuffer.h says), the recorded list
// (".PAR", written and read as RecordedList.h says), their names and the in-memory record counters. The
// recorder lists finished records here (TRecordLister), the switch writes into the buffers it names (TVAS,
// through the sound card settings), and the packer takes the records. The pack form owns the one object of the
// run; the capture side is given it.

#include "capture/ChannelBuffer.h"
#include "capture/RecordedList.h"
#include "config/Cfg.h"

#include <QString>

#include <functional>

class THandOver {
public:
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
