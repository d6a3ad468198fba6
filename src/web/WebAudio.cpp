/*
 * Turns a call's row into a sound file in the cache folder and hands back its path and media type.
 * Playback and MP3 downloads try the stored frames first through storedFrames; a row without them
 * is unpacked to WAV, which ConvertExport codes when an MP3 is wanted. Work on one row runs under
 * a mutex that entryLock finds by the row's base name, while entriesLock_ guards just the two
 * tables and is not held during disk work. Each newly made file is followed by trim.
 */
#include "web/WebAudio.h"

#include "config/Cfg.h"
#include "kernel/OleDate.h"
#include "pack/Tfrm_SvPack.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QScopeGuard>

namespace {

qint64 stateRingPos(int channel)
{
    // The channel indexes packPos directly, counted from 1, so the range must be checked before
    // the read; -1 stands for an unknown write position.
    if (channel < 1 || channel > MaxChannels || !QFileInfo(Tfrm_SvPack::StateFileName()).isFile())
        return -1;
    return Tfrm_SvPack::ReadStateFile(Tfrm_SvPack::StateFileName()).packPos[size_t(channel)];
}

// Where the row's packed sound lies in its channel's ring; ok false with the reason when it is gone.
TExportSource sourceOf(const QString& dbDir, const TWebCall& call)
{
    TExportPlaces places;
    places.dbMode = TDbMode::Main;
    places.tableFolder = dbDir;
    places.archiveFolder = dbDir;
    places.ringWritePos = stateRingPos;
    return ExportSourceOf(call.row, places);
}

TMp3Tags tagsOf(const TWebCall& call)
{
    return TMp3Tags{FromOleDate(call.row.startTime), call.row.channel, call.row.telNo, call.row.comment};
}

// The cache name of a row: a row changed or replaced since gets another.
QString baseName(const QString& dayName, const TWebCall& call)
{
    // The start time is in days, so times 86400 gives whole seconds: 45000.5 becomes 3888043200,
    // which needs the 64-bit cast. Every file of the row adds its own suffix to this name.
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(dayName)
        .arg(call.recNo)
        .arg(call.row.startPos)
        .arg(call.row.lenPos)
        .arg(qint64(call.row.startTime * 86400.0));
}

} // namespace

TWebAudioCache::TWebAudioCache(QString folder, int maxEntries)
    : folder_(std::move(folder))
    , maxEntries_(maxEntries)
{
}

bool TWebAudioCache::storedFrames(const QString& dbDir, const QString& base, const TWebCall& call, bool tagged,
                                  QString* path, bool* notStored, QString* error)
{
    *path = folder_ + base + (tagged ? QStringLiteral(".tagged.mp3") : QStringLiteral(".frames.mp3"));
    *notStored = false;
    {
        QMutexLocker guard(&entriesLock_);
        // A row already known to hold no frames is answered from memory, without opening the ring
        // again. The lock ends with this block, so copying one row does not hold up the others.
        if (notStored_.contains(base)) {
            *notStored = true;
            return false;
        }
    }
    if (QFileInfo(*path).isFile())
        return true;
    const TExportSource source = sourceOf(dbDir, call);
    if (!source.ok) {
        *error = source.error;
        return false;
    }
    const TMp3Tags tags = tagsOf(call);
    const TStoredMp3Result r = CopyStoredMp3(source, *path, tagged ? &tags : nullptr);
    if (r.notStored) {
        QMutexLocker guard(&entriesLock_);
        // Forgetting the whole set costs one more CopyStoredMp3 attempt per row and no wrong
        // answer.
        if (notStored_.size() >= 4096) // a bound on what a long run remembers
            notStored_.clear();
        notStored_.insert(base);
        *notStored = true;
        return false;
    }
    if (!r.ok) {
        *error = r.error;
        return false;
    }
    trim();
    return true;
}

bool TWebAudioCache::Prepare(const QString& dbDir, const QString& dayName, const TWebCall& call, TExportFormat format,
                             File* file, QString* error)
{
    const QString base = baseName(dayName, call);
    const QString wav = folder_ + base + QStringLiteral(".wav");
    const QString mp3 = folder_ + base + QStringLiteral(".mp3");
    file->contentType = format == TExportFormat::Mp3 ? "audio/mpeg" : "audio/wav";
    file->path = format == TExportFormat::Mp3 ? mp3 : wav;
    // The quick way out, taken without the entry's lock. For MP3 it finds only a converted file; a
    // tagged copy of stored frames has another name and is found by storedFrames below.
    if (QFileInfo(file->path).isFile())
        return true;
    // WAV and MP3 of a row share one lock, because the MP3 is coded from the WAV.
    const std::shared_ptr<QMutex> making = entryLock(base);
    QMutexLocker madeOnce(making.get());
    // Declared last, so it runs first on return, while this thread still holds its pointer and the
    // mutex; dropEntryLock counts on that pointer.
    const auto done = qScopeGuard([&] { dropEntryLock(base); });
    if (format == TExportFormat::Mp3) {
        bool notStored = false;
        if (storedFrames(dbDir, base, call, true, &file->path, &notStored, error))
            return true;
        // No frames stored is not a failure and goes on to conversion; any other false has set
        // *error and ends here.
        if (!notStored)
            return false;
        // storedFrames has put its own .tagged.mp3 name into the path even though it made nothing.
        file->path = mp3;
    }
    if (QFileInfo(file->path).isFile()) // made meanwhile by the request this one waited for
        return true;
    if (!QFileInfo(wav).isFile()) {
        const TExportSource source = sourceOf(dbDir, call);
        if (!source.ok) {
            *error = source.error;
            return false;
        }
        const TUnpackResult r = UnpackToWav(source, wav);
        if (!r.ok) {
            *error = r.error;
            return false;
        }
    }
    if (format == TExportFormat::Mp3) {
        const TExportStep s = ConvertExport(TExportFormat::Mp3, wav, mp3, tagsOf(call));
        if (!s.ok) {
            *error = s.error;
            return false;
        }
    }
    trim();
    return true;
}

bool TWebAudioCache::PreparePlayback(const QString& dbDir, const QString& dayName, const TWebCall& call, File* file,
                                     QString* error)
{
    // The inner block must end before Prepare is called: Prepare takes the same entry's mutex, and
    // a QMutex locked twice by one thread would deadlock.
    const QString base = baseName(dayName, call);
    {
        const std::shared_ptr<QMutex> making = entryLock(base);
        QMutexLocker madeOnce(making.get());
        const auto done = qScopeGuard([&] { dropEntryLock(base); });
        bool notStored = false;
        if (storedFrames(dbDir, base, call, false, &file->path, &notStored, error)) {
            file->contentType = "audio/mpeg";
            return true;
        }
        if (!notStored)
            return false;
    }
    return Prepare(dbDir, dayName, call, TExportFormat::Wav, file, error);
}

bool TWebAudioCache::PrepareWav(const QString& dbDir, const QString& dayName, const TWebCall& call, QString* path,
                                QString* error)
{
    File file;
    const bool ok = Prepare(dbDir, dayName, call, TExportFormat::Wav, &file, error);
    *path = file.path;
    return ok;
}

std::shared_ptr<QMutex> TWebAudioCache::entryLock(const QString& base)
{
    QMutexLocker guard(&entriesLock_);
    std::shared_ptr<QMutex>& m = making_[base];
    if (!m)
        m = std::make_shared<QMutex>();
    // The copy is made while entriesLock_ is held, so a waiting request already counts in
    // use_count when dropEntryLock looks.
    return m;
}

void TWebAudioCache::dropEntryLock(const QString& base)
{
    QMutexLocker guard(&entriesLock_);
    const auto it = making_.find(base);
    // Only the map and the caller hold it: nobody else waits for this entry.
    if (it != making_.end() && it->use_count() <= 2)
        making_.erase(it);
}

void TWebAudioCache::trim()
{
    QMutexLocker guard(&trimLock_);
    // Files are counted, not calls, and one call can own several. With a limit of 256 and 258
    // files, indexes 256 and 257, the two oldest, are removed.
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files, QDir::Time); // newest first
    for (qsizetype i = maxEntries_; i < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
}
