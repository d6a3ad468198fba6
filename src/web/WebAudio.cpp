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
    if (channel < 1 || channel > MaxChannels || !QFileInfo(Tfrm_SvPack::StateFileName()).isFile())
        return -1;
    return Tfrm_SvPack::ReadStateFile(Tfrm_SvPack::StateFileName()).packPos[size_t(channel)];
}

} // namespace

TWebAudioCache::TWebAudioCache(QString folder, int maxEntries)
    : folder_(std::move(folder))
    , maxEntries_(maxEntries)
{
}

bool TWebAudioCache::Prepare(const QString& dbDir, const QString& dayName, const TWebCall& call, TExportFormat format,
                             QString* path, QString* error)
{
    const QString base = QStringLiteral("%1-%2-%3-%4-%5")
                             .arg(dayName)
                             .arg(call.recNo)
                             .arg(call.row.startPos)
                             .arg(call.row.lenPos)
                             .arg(qint64(call.row.startTime * 86400.0));
    const QString wav = folder_ + base + QStringLiteral(".wav");
    const QString mp3 = folder_ + base + QStringLiteral(".mp3");
    *path = format == TExportFormat::Mp3 ? mp3 : wav;
    if (QFileInfo(*path).isFile())
        return true;
    const std::shared_ptr<QMutex> making = entryLock(base);
    QMutexLocker madeOnce(making.get());
    const auto done = qScopeGuard([&] { dropEntryLock(base); });
    if (QFileInfo(*path).isFile()) // made meanwhile by the request this one waited for
        return true;
    if (!QFileInfo(wav).isFile()) {
        TExportPlaces places;
        places.dbMode = TDbMode::Main;
        places.tableFolder = dbDir;
        places.archiveFolder = dbDir;
        places.ringWritePos = stateRingPos;
        const TExportSource source = ExportSourceOf(call.row, places);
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
        const TExportStep s = ConvertExport(
            TExportFormat::Mp3, wav, mp3,
            TMp3Tags{FromOleDate(call.row.startTime), call.row.channel, call.row.telNo, call.row.comment});
        if (!s.ok) {
            *error = s.error;
            return false;
        }
    }
    trim();
    return true;
}

std::shared_ptr<QMutex> TWebAudioCache::entryLock(const QString& base)
{
    QMutexLocker guard(&entriesLock_);
    std::shared_ptr<QMutex>& m = making_[base];
    if (!m)
        m = std::make_shared<QMutex>();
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
    const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files, QDir::Time); // newest first
    for (qsizetype i = maxEntries_; i < files.size(); ++i)
        QFile::remove(files[i].absoluteFilePath());
}
