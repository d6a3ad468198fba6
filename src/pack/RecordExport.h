#pragma once
// Record export without widgets: where a row's packed sound lies, its unpacking into an 8-bit mono WAV file and
// the conversions of that WAV file into MPEG Layer-3 (in a RIFF/WAVE file, or as a plain tagged ".mp3"). The
// database window and `sorvactl export` both go through these functions, so both write the same bytes.
//
// Every function writes its target through a hidden temporary file in the target's folder and renames it over
// the target only when the whole file was written: a failure, a cancel or a full disk leaves no partial file
// (and an existing target as it was). Cancelling is polled between blocks (unpacking) or about every second of
// sound (MP3 coding); both take a few milliseconds, so a cancel ends the work at once.

#include "db/DbMode.h"
#include "pack/ExportNames.h"

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>

// How a caller watches and stops one step. Progress runs on the thread that does the work, between units.
struct TExportControl {
    const std::atomic<bool>* Cancel = nullptr;
    std::function<void(qint64 done, qint64 total)> Progress;
    bool Cancelled() const { return Cancel && Cancel->load(); }
};

// The outcome of one step.
struct TExportStep {
    bool ok = false;
    bool cancelled = false; // ended by the caller's cancel flag (ok is false)
    QString error; // why it failed, naming the file
};

struct TUnpackResult : TExportStep {
    qint64 samples = 0; // bytes of sound written after the WAV header
    qint64 declared = -1; // the recording's size as its blocks declare it
    int sampleRate = 0;
    int blocks = 0;
};

// The values of a row that export needs.
struct TExportRow {
    int channel = 0;
    double startTime = 0; // OLE date
    qint64 startPos = 0; // 1024-byte records
    qint64 lenPos = 0; // 1024-byte records
    QString telNo = {};
    QString comment = {};
    QString smp = {}; // archive rows: the name of the recording's own sound file
};

class TTableFields;
// Reads "Chanel", "StartTime", "StartPos", "LenPos", "TelNo", "Comment" and "Smp" from a loaded row (missing
// fields stay empty). The caller holds the data source's lock.
TExportRow ReadExportRow(const TTableFields& fields);

// The database a row comes from and what its sound's place depends on.
struct TExportPlaces {
    TDbMode dbMode = TDbMode::Main;
    QString tableFolder = {}; // backup: the backup day's folder (the table's folder), with a trailing '/'
    QString archiveFolder = {}; // archive: the folder of the archive's sound files, with a trailing '/'
    // Main: the channel's next packing position in the ring (1024-byte records), or -1 when unknown.
    std::function<qint64(int channel)> ringWritePos = {};
};

// Where the packed sound of a row lies. ok false with the reason when the row has no sound to export.
struct TExportSource {
    bool ok = false;
    QString error;
    QString path;
    qint64 ringRecords = 0; // capacity in 1024-byte records; 0: a plain file
    qint64 position = 0; // byte position of the first block header
};

// Whether a ring of ringRecords records still holds a recording starting at startPos, the ring having been written
// up to writePos (-1 unknown: held). A start after the write position is a recording packed since: held.
bool SoundInRing(qint64 startPos, qint64 writePos, qint64 ringRecords);

// Main: the channel's packed ring ([Cfg.smpCBPath], [Cfg.smpCBRecs]) at StartPos x 1024, refused when the ring has
// been written past the recording since (its sound is overwritten). Backup: the day folder's "<channel>.pkc"
// at StartPos x 1024, read as a ring of the file's own size. Archive: the row's own sound file from its start.
TExportSource ExportSourceOf(const TExportRow& row, const TExportPlaces& places);

// Unpacks the recording whose first block header lies at byte pos of source (a ring of ringRecords 1024-byte
// records; 0 or less: a plain file) into wavFile. Progress counts blocks.
TUnpackResult UnpackToWav(const QString& source, qint64 ringRecords, qint64 pos, const QString& wavFile,
                          const TExportControl& control = {});
TUnpackResult UnpackToWav(const TExportSource& source, const QString& wavFile, const TExportControl& control = {});

// The PCM WAV file as MPEG Layer-3 in a RIFF/WAVE file with a "fact" chunk, byte for byte what the compression
// manager wrapper's WavToMp3 writes (8192 samples per second relabelled 8000, 1000 bytes per second). Progress
// counts samples.
TExportStep WavToMp3Wav(const QString& wavFile, const QString& target, const TExportControl& control = {});

// What a plain ".mp3" file is tagged with (ID3v2.4): the recording time, the channel, the telephone number and
// the comment.
struct TMp3Tags {
    QDateTime start;
    int channel = 0;
    QString telNo = {};
    QString comment = {};
};
// The PCM WAV file as a plain MPEG Layer-3 file (8 kbit/s, 8 kHz mono, no padding) with ID3v2 tags.
TExportStep WavToMp3File(const QString& wavFile, const QString& target, const TMp3Tags& tags,
                         const TExportControl& control = {});

// How a recording's sound is stored when it was packed as MPEG Layer-3 (methods 4 and 5): each block holds a
// stream of whole frames that decodes alone (the block's samples with silence padded around them, the length
// trailer written over the last bytes of the last frame).
//
// CopyStoredMp3 writes the frames of every block, in order, as a plain ".mp3" file without coding anything
// anew: of each block the frames up to the one holding its last sample and one more (the decoder's overlap),
// never the frame under the trailer. With tags, the file carries them as WavToMp3File's does. A recording with a
// block that is not MPEG Layer-3 (a block whose coding failed and was stored raw, another method) or that was
// packed with an amplitude divisor (its frames decode to the divided sound) gives notStored, and no file: the
// caller unpacks it instead.
struct TStoredMp3Result : TExportStep {
    bool notStored = false;
    qint64 frames = 0; // frames written
    int blocks = 0;
};
TStoredMp3Result CopyStoredMp3(const TExportSource& source, const QString& target, const TMp3Tags* tags = nullptr,
                               const TExportControl& control = {});

// The conversion of the unpacked WAV file for an export format (nothing to do for WAV).
TExportStep ConvertExport(TExportFormat format, const QString& wavFile, const QString& target, const TMp3Tags& tags,
                          const TExportControl& control = {});
