#pragma once
// THandOver: everything capture and packing share about a channel's fresh recordings, in one object.
//
// Per channel 1..16: the channel buffer ring (".BUF", laid out as ChannelBuffer.h says), the recorded list
// (".PAR", written and read as RecordedList.h says), their names, the ring size and the record counters. The
// recorder lists finished records here (TRecordLister), the switch opens the buffers it names and reports their
// ring size (TVAS), and the packer takes the records. The recording store (recorder/TRecordingStore.h) owns the
// one object of the run; the capture side and the pack pipeline are given it.
//
// The waiting records of each channel are kept in memory as well as in the list file: listing and taking cost
// the same however many records wait, and the file is what a later start recovers from. The list file is the
// record of truth only across runs; while the program runs, a list that could not be written (full disk) still
// hands its records on, and the next successful write brings the file back in step.
//
// Threads: every operation takes the channel's lock, so the recorder (user-interface thread) and the packer
// (its own thread) can work at once, and names change only under that lock.

#include "capture/ChannelBuffer.h"
#include "capture/RecordedList.h"
#include "config/Cfg.h"

#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <mutex>

// A record handed to the packer, with everything it needs to read it (a copy, made under the channel's lock).
struct THandedRecord {
    int channel = 0;
    quint32 index = 0; // k of "Record" + k
    TRecordEntry entry;
    QString bufPath;
    qint64 ringSize = 0; // bytes of the buffer ring the position refers to (0: unknown)
    qint64 listedMs = -1; // when it was listed, in ms of the monotonic clock (ListedNowMs); -1: by an earlier run
};

class THandOver {
public:
    THandOver() = default;
    THandOver(const THandOver&) = delete;
    THandOver& operator=(const THandOver&) = delete;

    // The folder of a channel's buffer and list, ending with '/': the folder of the channel's packed ring
    // ([Cfg.smpCBPath]), or the application home's "buf/".
    static QString ChannelFolder(int channel);
    static QString BufferFileName(const QString& folder, int channel);
    static QString ListFileName(const QString& folder, int channel);

    // Builds the sixteen names (creating the folders) and resets every channel with nothing waiting. Records
    // that wait in lists left by an earlier run are read first and handed to BeforeReset, so the first of them
    // can be packed before recording starts; a channel whose records still wait after it keeps them (and its
    // buffer), and the packer takes them while the channel records on.
    void BuildBufferPaths();
    // Deletes every channel's buffer and recorded list and zeroes the counters. A buffer that a running channel
    // holds open (BufferInUse) is kept: the channel writes on into it and restarts it from its start. With
    // keepWaiting, a channel whose records still wait keeps both files (a later start packs them).
    void DeleteBuffers(bool keepWaiting = false);
    // Set by the owner of the voice activation switch: true while the channel holds its buffer file open.
    std::function<bool(int channel)> BufferInUse;
    // Called by BuildBufferPaths before the files go, while the records of the lists found wait to be taken.
    std::function<void()> BeforeReset;

    QString BufPath(int ch) const;
    QString ParPath(int ch) const;
    // The switch opened the channel's buffer: its ring has this many bytes.
    void SetRingSize(int ch, qint64 ringSize);
    qint64 RingSize(int ch) const;

    // The sound of a waiting record at logical position p stays whole while the channel's writer has not come
    // round the ring to it again: while the writer's end w satisfies w <= p + ring size. The writer tells where
    // its next bytes end before it writes them (BufferWriting), so a record found whole after its sound was read
    // was read whole.
    //
    // The switch opened the channel's buffer with a ring of ringSize bytes: the logical position the writer goes
    // on from. With records still waiting in a ring of the same size, it goes on after them (they keep their
    // sound for a whole ring more); otherwise at 0, and a waiting record is whole only until the writer reaches
    // its place in the file.
    qint64 BufferOpened(int ch, qint64 ringSize);
    // The writer is about to write the bytes of its ring up to logical position end.
    void BufferWriting(int ch, qint64 end);
    // Whether the waiting record index of the channel has had its sound written over (it can no longer be packed).
    bool Overwritten(int ch, quint32 index) const;

    // Records listed since the list was reset, records the packer has taken, and records waiting.
    quint32 Recorded(int ch) const;
    quint32 Packed(int ch) const;
    int Waiting(int ch) const;
    int WaitingTotal() const;

    // The recorder's side: record n = Recorded + 1 of the channel is complete in its buffer. It waits for the
    // packer from now on; false (with the reason) when the list file could not be written.
    bool ListRecord(int ch, const TRecordEntry& entry, QString* error = nullptr);

    // The packer's side. Peek gives the oldest waiting record without taking it; Take consumes it (index must
    // be the peeked one) and writes "Packed" into the list. A record the packer cannot store right now (full
    // disk) is simply not taken and is peeked again later.
    bool Peek(int ch, THandedRecord& record) const;
    bool Take(int ch, quint32 index, QString* error = nullptr);

    // Reads the channel's list file as it is now (records Packed + 1 .. Recorded) into the waiting records,
    // replacing what was held for the channel. False when there is no list file or it cannot be read (error
    // says why); a list read only in part gives true, and error names what of it was lost (counters that are
    // no counts or count more than the file holds, records without sound or without a section).
    bool LoadList(int ch, QString* error = nullptr);

    // Bytes written into the channel's list file since it was last reset.
    quint64 ListBytesWritten(int ch) const;

    // The monotonic clock of THandedRecord::listedMs, in ms.
    static qint64 ListedNowMs();

private:
    struct Channel {
        mutable std::mutex lock;
        QString bufPath;
        QString parPath;
        qint64 ringSize = 0;
        quint32 recorded = 0;
        quint32 packed = 0;
        std::deque<RecordedList::TListedRecord> waiting;
        std::deque<qint64> wholeUntil; // per waiting record: the writer's end it stays whole to (-1: written over)
        std::deque<qint64> listedMs; // per waiting record: when it was listed (THandedRecord::listedMs)
        qint64 writeEnd = 0; // the writer's logical end (the bytes it has written or is writing)
        qint64 takenSinceCut = 0; // records taken whose sections are still in the file
        bool fileInStep = true; // false after a failed write: the next write rewrites the file whole
        quint64 bytesWritten = 0;
    };
    static bool ValidChannel(int ch) { return ch >= 1 && ch <= MaxChannels; }
    Channel& Ch(int ch) { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }
    const Channel& Ch(int ch) const { return channels_[size_t(ValidChannel(ch) ? ch : 0)]; }
    // Writes the channel's whole state into its list file (caller holds the lock).
    bool rewriteList(Channel& c, QString* error);

    std::array<Channel, MaxChannels + 1> channels_; // index 0 absorbs invalid numbers
};
