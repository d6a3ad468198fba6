#pragma once
// The sound of a call as the browser gets it, kept in a private cache folder so that the range requests of one
// playback (seeking) read the ring once. A row packed as MPEG Layer-3 is played and downloaded as the frames its
// ring holds (CopyStoredMp3: nothing coded anew); any other row is unpacked into an 8 kHz WAV file, and that WAV
// converted into a plain MPEG Layer-3 file for an MP3 download. A cache entry is named for the row's day,
// number, ring position and start, so a row changed or replaced since is read anew.
//
// Threads: any. Requests for the same entry wait for the one that makes it (many players opening one call at
// once unpack it once); each file is written through a temporary file and a rename, so it is whole or absent.

#include "pack/ExportNames.h"
#include "web/WebCalls.h"

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <memory>

class TWebAudioCache {
public:
    // folder: a private folder (mode 0700) of the service, ending with '/'.
    explicit TWebAudioCache(QString folder, int maxEntries = 256);

    // A file of the call's sound and its media type.
    struct File {
        QString path;
        QByteArray contentType;
    };

    // The file holding the call's sound as format (Wav or Mp3), made when missing: for Mp3 the stored frames
    // (tagged) of a row packed as MPEG Layer-3, else the unpacked sound coded. False with *error when the sound is
    // not there (overwritten in the ring, a damaged block).
    bool Prepare(const QString& dbDir, const QString& dayName, const TWebCall& call, TExportFormat format, File* file,
                 QString* error);
    // What the browser plays: the stored frames (audio/mpeg) of a row packed as MPEG Layer-3, else the WAV file.
    bool PreparePlayback(const QString& dbDir, const QString& dayName, const TWebCall& call, File* file,
                         QString* error);
    // The unpacked WAV file (for the waveform's peaks).
    bool PrepareWav(const QString& dbDir, const QString& dayName, const TWebCall& call, QString* path, QString* error);

private:
    // The stored frames of the row into base + suffix: true when made or there; false with *notStored when the
    // row was not packed as MPEG Layer-3, or with *error.
    bool storedFrames(const QString& dbDir, const QString& base, const TWebCall& call, bool tagged, QString* path,
                      bool* notStored, QString* error);
    void trim();

    // The lock of one entry while it is made; entries are dropped once nobody makes them.
    std::shared_ptr<QMutex> entryLock(const QString& base);
    void dropEntryLock(const QString& base);

    const QString folder_;
    const int maxEntries_;
    QMutex trimLock_;
    QMutex entriesLock_;
    QHash<QString, std::shared_ptr<QMutex>> making_; // GUARDED_BY(entriesLock_)
    QSet<QString> notStored_; // GUARDED_BY(entriesLock_): entries known to hold no stored frames
};
