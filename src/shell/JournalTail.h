#pragma once
// Reads a growing journal file a piece at a time: each read returns only what was appended since the last one.
//
// The first read, a read of another file, and a read that finds the file shorter than before or replaced by
// another file (a new day's file under the same name, a file restored from a copy) start from the beginning and
// say so. Only whole lines move the read position on; the unfinished end of the file (a line being written, or a
// last line without its end) comes with every read as `open` until its end arrives. Line ends are made plain:
// "\r", "\r\n" and "\n" each end one line and come back as "\n".

#include <QString>

class TJournalTail {
public:
    struct TPiece {
        QString lines; // whole lines, each ending with "\n"
        QString open; // the unfinished end of the file (no line end), empty when the file ends with one
        bool anew = false; // read from the start: what was read before no longer counts
    };

    // At most this many bytes of a file are read in all (a day's journal is far smaller; a huge file is cut).
    explicit TJournalTail(qint64 maxBytes = qint64(64) * 1024 * 1024);

    // What the file has beyond the last read. A missing or unreadable file gives an empty piece read anew (the
    // next read of it starts from the beginning as well).
    TPiece Read(const QString& fileName);
    // Forgets the file: the next read starts from the beginning.
    void Reset();

    // The bytes of the file taken as whole lines so far.
    qint64 Offset() const { return offset_; }

private:
    qint64 maxBytes_;
    QString fileName_;
    qint64 offset_ = 0;
    qint64 device_ = -1;
    qint64 inode_ = -1;
    bool started_ = false;
    bool afterCr_ = false; // the last whole line read ended with "\r"
};
