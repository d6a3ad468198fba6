#pragma once
// The sound of a call as the browser gets it: unpacked from the channel's packed ring (or a backup day's ring)
// into an 8 kHz WAV file, or that WAV converted into a plain MPEG Layer-3 file for download, kept in a private
// cache folder so that the range requests of one playback (seeking) unpack it once. A cache entry is named for
// the row's day, number, ring position and start, so a row changed or replaced since is unpacked anew.
//
// Threads: any. Requests for the same entry wait for the one that makes it (many players opening one call at
// once unpack it once); each file is written through a temporary file and a rename, so it is whole or absent.

#include "pack/ExportNames.h"
#include "web/WebCalls.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>

class TWebAudioCache {
public:
    // folder: a private folder (mode 0700) of the service, ending with '/'.
    explicit TWebAudioCache(QString folder, int maxEntries = 256);

    // The file holding the call's sound as format (Wav or Mp3), made when missing. False with *error when the
    // sound is not there (overwritten in the ring, a damaged block).
    bool Prepare(const QString& dbDir, const QString& dayName, const TWebCall& call, TExportFormat format,
                 QString* path, QString* error);

private:
    void trim();

    // The lock of one entry while it is made; entries are dropped once nobody makes them.
    std::shared_ptr<QMutex> entryLock(const QString& base);
    void dropEntryLock(const QString& base);

    const QString folder_;
    const int maxEntries_;
    QMutex trimLock_;
    QMutex entriesLock_;
    QHash<QString, std::shared_ptr<QMutex>> making_; // GUARDED_BY(entriesLock_)
};
