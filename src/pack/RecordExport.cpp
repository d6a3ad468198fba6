/*
 * Turns packed telephone recordings into WAV or MP3 files. A table row is read into a TExportRow,
 * resolved to a sound file and a byte position, and then either unpacked block by block to a WAV,
 * which can be coded to MP3 afterwards, or copied as the MPEG frames already stored in its blocks.
 * The steps report through results that carry ok, cancelled and an error text, and the long ones
 * ask the caller's TExportControl whether to go on. Apart from the coded WAV, output is built in a
 * hidden temporary and renamed over the target only when complete.
 */
#include "pack/RecordExport.h"

#include "config/Cfg.h"
#include "db/TField.h"
#include "db/TTableFields.h"
#include "pack/Mp3Codec.h"
#include "pack/TVXAcm.h"
#include "pack/TWaveFormat.h"
#include "pack/TWavUnPack.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"
#include "kernel/RingFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QtEndian>

#include <taglib/id3v2tag.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/commentsframe.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The hidden temporary beside a target: a reader of the folder (the player's "*.WAV") never takes it for a
// recording.
QString TemporaryOf(const QString& target)
{
    // For "/out/a.mp3" this gives "/out/.a.mp3.part". Staying in the target's own folder keeps
    // both names on one file system, which rename needs.
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".part");
}

// Renames the finished temporary over the target; false with the reason.
bool Publish(const QString& temp, const QString& target, QString* error)
{
    // rename replaces an existing target in one step, so a reader sees the old file or the whole
    // new one.
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    *error = QStringLiteral("cannot rename \"%1\" to \"%2\": %3").arg(temp, target, ErrnoText(errno));
    // Removed only after the message is built, since another file call could change errno.
    QFile::remove(temp);
    return false;
}

// Marks the step as cancelled when the caller asked for it and leaves it untouched otherwise, so
// an error already in it survives. The unpack and copy results are passed here too, as they build
// on TExportStep.
bool Cancelled(const TExportControl& control, TExportStep& step)
{
    if (!control.Cancelled())
        return false;
    step.cancelled = true;
    step.error = QStringLiteral("cancelled");
    return true;
}

// The PCM samples of a WAV file at 8000 samples per second (8192 relabelled), as WavToMp3 takes them.
bool LoadPcm(const QString& wavFile, TVXAcm& acm, QString* error)
{
    int rc = acm.LoadWav(wavFile);
    // Format codes above 199 are converted to PCM first; lower ones are taken as they are. A
    // failed load skips the conversion, so rc keeps the first failure.
    if (rc == 0 && TVXAcm::CodeOfFormat(acm.Format) > 199) {
        TWaveFormat pcm = TVXAcm::FormatOfCode(TVXAcm::CodePcm);
        // The rate of the source is kept, so the conversion changes the coding only. Bytes per
        // second equal samples per second because a sample is one byte here.
        pcm.SetSamplesPerSec(acm.Format.SamplesPerSec());
        pcm.SetAvgBytesPerSec(acm.Format.SamplesPerSec());
        rc = acm.Convert(pcm);
    }
    if (rc != 0) {
        *error = QStringLiteral("cannot read the sound of \"%1\" (%2)").arg(wavFile).arg(rc);
        return false;
    }
    // Only the label changes, no sample is recomputed: 8192 samples that lasted 1 s now last 1.024
    // s, a little slower and lower. Bytes per second must follow the new rate to keep the format
    // consistent.
    if (acm.Format.SamplesPerSec() == 8192) {
        acm.Format.SetSamplesPerSec(8000);
        acm.Format.SetAvgBytesPerSec(8000 * acm.Format.BlockAlign());
    }
    return true;
}

// Codes 8-bit samples at 8 kbit/s. The encoder calls back about once per second of sound, and that
// one call both reports progress in samples and carries the cancel request back to it.
TExportStep EncodeMp3(const quint8* pcm, qint64 count, QByteArray& coded, const TExportControl& control)
{
    TExportStep step;
    const auto goOn = [&control, count](qint64 done) {
        if (control.Progress)
            control.Progress(done, count);
        return !control.Cancelled();
    };
    if (!Mp3Codec::Encode(8, pcm, count, coded, &step.error, goOn)) {
        // After a stop the encoder's own error is "stopped"; this turns it into the common
        // cancelled state. For a real coding error without a cancel request the encoder's text
        // stays.
        Cancelled(control, step);
        return step;
    }
    step.ok = true;
    return step;
}

TagLib::String Utf8(const QString& text)
{
    // The temporary byte array lives until the end of this statement, long enough for TagLib to
    // build its own string from it.
    return TagLib::String(text.toUtf8().constData(), TagLib::String::UTF8);
}

// Adds one text frame; id is a four-character ID3v2 frame name. The tag takes ownership of the
// frame, so it must not be deleted here. Frames are added, not replaced: a second call with the
// same id gives a second frame.
void AddText(TagLib::ID3v2::Tag& tag, const char* id, const QString& text)
{
    auto* frame = new TagLib::ID3v2::TextIdentificationFrame(TagLib::ByteVector(id), TagLib::String::UTF8);
    frame->setText(Utf8(text));
    tag.addFrame(frame);
}

// Adds a user-defined text frame. These frames share one id, so the description is what tells them
// apart. Ownership passes to the tag as in AddText.
void AddUserText(TagLib::ID3v2::Tag& tag, const char* description, const QString& text)
{
    auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
    frame->setDescription(description);
    frame->setText(Utf8(text));
    tag.addFrame(frame);
}

// Writes the ID3v2.4 tags of a recording into the plain MPEG file; false with the reason.
bool TagMp3(const QString& file, const TMp3Tags& tags, QString* error)
{
    // The false skips reading the audio properties, which are not needed for writing tags.
    TagLib::MPEG::File mp3(QFile::encodeName(file).constData(), false);
    if (!mp3.isValid()) {
        *error = QStringLiteral("the coded sound in \"%1\" is no MPEG file").arg(file);
        return false;
    }
    // The true creates the tag when there is none, as in freshly coded sound. The file object owns
    // the tag, so the pointer is good only while mp3 lives.
    TagLib::ID3v2::Tag* tag = mp3.ID3v2Tag(true);
    const QString when = tags.start.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss"));
    // Channel 5 appears as "Channel 05" in the title, while the user text below holds the plain
    // number "5".
    tag->setTitle(Utf8(QStringLiteral("Channel %1, %2")
                           .arg(tags.channel, 2, 10, QLatin1Char('0'))
                           .arg(tags.start.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")))));
    // TDRC is the recording time of ID3v2.4 and takes the ISO form, such as "2024-03-05T14:07:09";
    // it is a reason to save as version 4 below.
    AddText(*tag, "TDRC", when);
    AddUserText(*tag, "Channel", QString::number(tags.channel));
    if (!tags.telNo.isEmpty())
        AddUserText(*tag, "Telephone number", tags.telNo);
    if (!tags.comment.isEmpty())
        tag->setComment(Utf8(tags.comment));
    // Only the ID3v2 tag is written, other tag kinds are stripped, and its values are not copied
    // into an ID3v1 tag.
    if (!mp3.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, TagLib::ID3v2::v4,
                  TagLib::File::DoNotDuplicate)) {
        *error = QStringLiteral("cannot write the tags of \"%1\"").arg(file);
        return false;
    }
    return true;
}

// Writes bytes whole into file; false with the reason.
bool WriteWholeFile(const QString& file, const QByteArray& bytes, QString* error)
{
    QFile f(file);
    // A short write counts as failure. The flush brings out errors, such as a full disk, that
    // buffering would hide until later.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(file, f.errorString());
        return false;
    }
    f.close();
    // close() returns nothing, so a failure in it can be seen only through error().
    if (f.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot write \"%1\": %2").arg(file, f.errorString());
        return false;
    }
    return true;
}

// The frames of one packed MPEG Layer-3 block that CopyStoredMp3 keeps, appended to out. False when the block
// is not one (notMp3) or its frames are damaged (error).
bool StoredFrames(const quint8* block, qint64 size, QByteArray& out, qint64* frames, bool* notMp3, QString* error)
{
    constexpr qint64 kHead = 8; // "SPk2" and the count of samples
    // The size is checked before anything is read, so the count and the fixed part of the format
    // are inside the block.
    if (size < kHead + TWaveFormat::BaseSize || std::memcmp(block, "SPk2", 4) != 0) {
        *notMp3 = true;
        return false;
    }
    const qint32 samples = qFromLittleEndian<qint32>(block + 4);
    TWaveFormat format;
    std::memcpy(format.Bytes.data(), block + kHead, TWaveFormat::BaseSize);
    // 85 (0x55) is the WAVE format tag of MPEG Layer-3. Another tag is no error: notMp3 tells the
    // caller that the block holds some other coding.
    if (format.FormatTag() != 85) {
        *notMp3 = true;
        return false;
    }
    // The frames begin after the fixed format part and its extra bytes, whose number the format
    // itself gives.
    const qint64 first = kHead + TWaveFormat::BaseSize + format.CbSize();
    const qint64 trailer = size - 6; // the length trailer lies over the last 6 bytes
    // Rejects a count that is not positive, and extra bytes that reach to the trailer and leave no
    // room for frames.
    if (samples <= 0 || first >= trailer) {
        *error = QStringLiteral("damaged MPEG Layer-3 block (%1 bytes)").arg(size);
        return false;
    }
    // Decoded sample index of the block's last sample: the padding in front, the coder's and decoder's delay.
    const qint64 lastSample = qint64(TVXAcm::PaddingInFront(samples)) + samples - 1 + Mp3Codec::TotalDelay();
    // wanted stays -1 until the first header tells the samples per frame. With 576 per frame and
    // lastSample 5000, the sample lies in frame 5000 / 576 = 8, counted from 0, so wanted is 8 + 2
    // = 10: frames 0 to 8 and one more. Later frames hold only padding and are dropped; the
    // padding in front stays, as copying starts at the first frame.
    qint64 at = first, kept = 0, wanted = -1;
    while (at + 4 <= trailer && (wanted < 0 || kept < wanted)) {
        const Mp3Codec::FrameInfo f = Mp3Codec::FrameHeader(block + at);
        // This also protects the steps below: zero samples would divide by zero, and zero bytes
        // would keep the loop at the same place.
        if (f.bytes == 0) {
            *error = QStringLiteral("no MPEG Layer-3 frame at byte %1 of a block").arg(at - first);
            return false;
        }
        // The frame holding the last sample, and the next one: its overlap completes that one.
        if (wanted < 0)
            wanted = lastSample / f.samples + 2;
        // A frame that runs into the trailer has its last bytes overwritten, so it is left out.
        // Ending with fewer frames than wanted is accepted as long as one was kept.
        if (at + f.bytes > trailer)
            break;
        out.append(reinterpret_cast<const char*>(block + at), f.bytes);
        ++kept;
        at += f.bytes;
    }
    if (kept == 0) {
        *error = QStringLiteral("an MPEG Layer-3 block without a whole frame");
        return false;
    }
    *frames += kept;
    return true;
}

} // namespace

// Looks fields up by name, so their order in the table does not matter. A missing field reads as
// an empty variant, and a whole number that cannot be converted leaves the row's default in place.
TExportRow ReadExportRow(const TTableFields& fields)
{
    const auto value = [&fields](const char* name) {
        const TField* f = fields.FieldByName(QLatin1String(name));
        return f ? f->Value() : TVariant();
    };
    TExportRow row;
    int64_t n = 0;
    if (value("Chanel").ToInt64(n))
        row.channel = int(n);
    value("StartTime").ToDouble(row.startTime);
    if (value("StartPos").ToInt64(n))
        row.startPos = n;
    if (value("LenPos").ToInt64(n))
        row.lenPos = n;
    row.telNo = value("TelNo").ToString().trimmed();
    row.comment = value("Comment").ToString().trimmed();
    row.smp = value("Smp").ToString().trimmed();
    return row;
}

// With 1000 records and a start at 200, a write position of 1199 still keeps the sound (999 <
// 1000) and 1200 does not. Both positions must count on across wraps for the difference to hold. A
// negative write position means it is unknown and the sound is taken as present.
bool SoundInRing(qint64 startPos, qint64 writePos, qint64 ringRecords)
{
    // The ring keeps a recording while fewer than its capacity of records were written after its start.
    return writePos < 0 || writePos - startPos < ringRecords;
}

// Finds the file, ring size and byte position for a row; ok is set only at the end of each
// successful path, and otherwise error says why. The folders are joined to the names without a
// separator, so they must end with one.
TExportSource ExportSourceOf(const TExportRow& row, const TExportPlaces& places)
{
    TExportSource s;
    if (places.dbMode == TDbMode::Archive) {
        // The name must be a bare file name, since it is appended to the archive folder.
        if (row.smp.isEmpty() || row.smp.contains(QLatin1Char('/'))) {
            s.error = QStringLiteral("the archive row names no sound file of its own");
            return s;
        }
        s.path = places.archiveFolder + row.smp;
        // An archived recording has a file to itself, read from byte 0. The largest 32-bit record
        // count makes the ring far longer than such a file, so reading does not wrap.
        s.ringRecords = 2147483647;
        s.position = 0;
        s.ok = true;
        return s;
    }
    // The channel indexes the ring tables below, so it has to be in range before that.
    if (row.channel < 1 || row.channel > MaxChannels) {
        s.error = QStringLiteral("the row has no channel (%1)").arg(row.channel);
        return s;
    }
    if (row.lenPos <= 0 || row.startPos < 0) {
        s.error = QStringLiteral("the row has no packed sound");
        return s;
    }
    const auto c = size_t(row.channel);
    // Rows count in records of 1024 bytes: start record 3 is byte 3072.
    s.position = row.startPos * 1024;
    if (places.dbMode == TDbMode::Backup) {
        // A backup day's sound file is a copy of the ring's records from the first kept one on, whatever the
        // ring's size was then or is now: its blocks keep their 1024-byte alignment and it wraps nowhere, so it
        // is read as a ring of its own size.
        s.path = places.tableFolder + QString::number(row.channel) + QStringLiteral(".pkc");
        // A missing file gives size 0 and so 0 records; the unpacking and copying functions report
        // it as missing before they use the count.
        s.ringRecords = QFileInfo(s.path).size() / 1024;
    } else {
        // Holding the shared pointer keeps this one set of folders alive, so ring size and path
        // come from the same configuration.
        const std::shared_ptr<const TRunFolders> folders = RunFolders();
        s.ringRecords = folders->ringRecords[c];
        s.path = folders->rings[c];
        // A ring read with another size than it was written with wraps at the wrong place: the rows would get
        // another call's sound. Its file is never longer than its records (it is shorter until it first wraps).
        const qint64 fileBytes = QFileInfo(s.path).size();
        if (fileBytes > s.ringRecords * 1024) {
            s.error =
                QStringLiteral("the ring \"%1\" holds %2 bytes, which is no ring of %3 records of 1024 bytes as the "
                               "configuration says ([Cfg.smpCBRecs] %4); nothing is unpacked")
                    .arg(s.path)
                    .arg(fileBytes)
                    .arg(s.ringRecords)
                    .arg(row.channel);
            return s;
        }
        // Without a ringWritePos callback the position is -1, and the overwrite check lets the row
        // pass.
        const qint64 written = places.ringWritePos ? places.ringWritePos(row.channel) : -1;
        if (!SoundInRing(row.startPos, written, s.ringRecords)) {
            s.error = QStringLiteral("the sound of this record has been overwritten in the ring \"%1\"").arg(s.path);
            return s;
        }
    }
    s.ok = true;
    return s;
}

// Reads, decodes and writes one block per turn, asking for cancellation before each, and publishes
// the WAV only after the last block. Every earlier return leaves an existing wavFile as it was.
TUnpackResult UnpackToWav(const QString& source, qint64 ringRecords, qint64 pos, const QString& wavFile,
                          const TExportControl& control)
{
    TUnpackResult result;
    const QFileInfo sourceInfo(source);
    if (!sourceInfo.exists()) {
        result.error = QStringLiteral("the packed sound file \"%1\" does not exist").arg(source);
        return result;
    }
    if (!sourceInfo.isFile()) {
        result.error = OddFileText(source);
        return result;
    }
    if (!QDir().mkpath(QFileInfo(wavFile).absolutePath())) {
        result.error = QStringLiteral("cannot create the folder of \"%1\"").arg(wavFile);
        return result;
    }
    const QString temp = TemporaryOf(wavFile);
    // Removes the temporary on each return until it is dismissed after the rename. unpack is
    // declared later and is therefore destroyed first, before the file is removed.
    auto removeTemp = qScopeGuard([&temp] { QFile::remove(temp); });
    TWavUnPack unpack;
    // The record size is 1024 bytes for a ring and 1 when no ring size is given.
    unpack.smp_CBRec = ringRecords > 0 ? 1024 : 1;
    if (!unpack.StartUnpack(source, temp, ringRecords, pos)) {
        result.error = unpack.LastError;
        return result;
    }
    for (;;) {
        if (Cancelled(control, result))
            return result;
        bool ok = unpack.ReadNextBlock();
        if (ok) {
            unpack.DecodeBlock();
            ok = unpack.BlockOk && unpack.WriteBlock();
        }
        if (!ok) {
            result.error = unpack.LastError;
            // The system's reason, when there is one, is added to the unpacker's own text.
            if (const int err = LastRangeError())
                result.error += QStringLiteral(": ") + ErrnoText(err);
            return result;
        }
        if (control.Progress)
            control.Progress(unpack.BlocksDone, qMax(unpack.BlockTotal, unpack.BlocksDone));
        if (unpack.LastBlockRead())
            break;
    }
    if (!Publish(temp, wavFile, &result.error))
        return result;
    removeTemp.dismiss();
    result.ok = true;
    // The plain WAV header takes 44 bytes and a sample one byte, so a target of 8044 bytes holds
    // 8000 samples. This counts what was written, while declared is what the packed header says.
    result.samples = unpack.TargetPos - 44;
    result.declared = unpack.Header.TotalBytes();
    result.sampleRate = unpack.Header.SampleRate();
    result.blocks = unpack.BlocksDone;
    return result;
}

TUnpackResult UnpackToWav(const TExportSource& source, const QString& wavFile, const TExportControl& control)
{
    if (!source.ok) {
        TUnpackResult result;
        result.error = source.error;
        return result;
    }
    return UnpackToWav(source.path, source.ringRecords, source.position, wavFile, control);
}

// Codes a WAV to MP3 inside a WAV container, with the padding that lets a reader find the exact
// samples again.
TExportStep WavToMp3Wav(const QString& wavFile, const QString& target, const TExportControl& control)
{
    TExportStep step;
    TVXAcm acm;
    if (!LoadPcm(wavFile, acm, &step.error))
        return step;
    // The layout WavToMp3 gives the coded sound: silence padded around the samples to whole 8192-sample steps,
    // the length of the sound in a trailer over the last coded bytes.
    const qint32 n = acm.Data->Count();
    const qint32 padded = TVXAcm::PaddedLength(n);
    // 128 is silence in unsigned 8-bit PCM. Filling the whole buffer first leaves silence on both
    // sides of the samples copied in next.
    QByteArray pcm(padded, char(128));
    std::memcpy(pcm.data() + TVXAcm::PaddingInFront(n), acm.Data->Data(), size_t(n));
    QByteArray coded;
    step = EncodeMp3(reinterpret_cast<const quint8*>(pcm.constData()), padded, coded, control);
    if (!step.ok)
        return step;
    if (Cancelled(control, step))
        return step;
    TVXAcm out;
    out.Format = TVXAcm::FormatOfCode(TVXAcm::CodeMp3Low);
    // The array bounds are inclusive, hence size - 1 for the upper one.
    out.Data = std::make_unique<TArray1D>(0, qint32(coded.size()) - 1, TArray1D::ElByte);
    std::memcpy(out.Data->Data(), coded.constData(), size_t(coded.size()));
    // Stores n, the length without padding. It must follow the copy above, which would otherwise
    // overwrite it.
    TVXAcm::WriteTrailer(*out.Data, n);
    // The encoding left ok at true; it is cleared so that a failure to create the folder or write
    // the file is not returned as success.
    step.ok = false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        step.error = QStringLiteral("cannot create the folder of \"%1\"").arg(target);
        return step;
    }
    if (const int rc = out.SaveWav(target); rc != 0) {
        step.error = QStringLiteral("cannot write \"%1\" (%2)").arg(target).arg(rc);
        return step;
    }
    step.ok = true;
    return step;
}

// Codes a WAV to a plain MP3 file with tags. The samples go in without padding, and there is no
// trailer, since no packed block is made.
TExportStep WavToMp3File(const QString& wavFile, const QString& target, const TMp3Tags& tags,
                         const TExportControl& control)
{
    TExportStep step;
    TVXAcm acm;
    if (!LoadPcm(wavFile, acm, &step.error))
        return step;
    QByteArray coded;
    step = EncodeMp3(acm.Data->Data(), acm.Data->Count(), coded, control);
    if (!step.ok || Cancelled(control, step))
        return step;
    step.ok = false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        step.error = QStringLiteral("cannot create the folder of \"%1\"").arg(target);
        return step;
    }
    const QString temp = TemporaryOf(target);
    auto removeTemp = qScopeGuard([&temp] { QFile::remove(temp); });
    // Tags are written into the temporary, so the target never appears without them.
    if (!WriteWholeFile(temp, coded, &step.error))
        return step;
    if (!TagMp3(temp, tags, &step.error))
        return step;
    if (!Publish(temp, target, &step.error))
        return step;
    removeTemp.dismiss();
    step.ok = true;
    return step;
}

// Makes an MP3 from the stored frames without decoding, so nothing is lost by coding twice. All
// blocks are collected in memory before the target's folder is touched. notStored, as opposed to
// an error text, means the sound is not stored in a form that can be copied. source.ok is not
// looked at here, so the caller has to check it.
TStoredMp3Result CopyStoredMp3(const TExportSource& source, const QString& target, const TMp3Tags* tags,
                               const TExportControl& control)
{
    TStoredMp3Result result;
    if (!QFileInfo(source.path).isFile()) {
        result.error = QFileInfo::exists(source.path)
            ? OddFileText(source.path)
            : QStringLiteral("the packed sound file \"%1\" does not exist").arg(source.path);
        return result;
    }
    TWavUnPack unpack;
    unpack.smp_CBRec = source.ringRecords > 0 ? 1024 : 1;
    // No WAV name is given, because the blocks are only read here and neither decoded nor written.
    if (!unpack.StartUnpack(source.path, QString(), source.ringRecords, source.position)) {
        result.error = unpack.LastError;
        return result;
    }
    QByteArray frames;
    for (;;) {
        if (Cancelled(control, result))
            return result;
        if (!unpack.ReadNextBlock()) {
            result.error = unpack.LastError;
            return result;
        }
        // The frames are copied byte for byte, so no divisor can be applied to them; any value but
        // 1 ends the copy as notStored. The header is looked at after the block has been read.
        if (unpack.Header.AmpDivisor() != 1) {
            result.notStored = true;
            return result;
        }
        if (!StoredFrames(unpack.PackedData(), unpack.PackedSize(), frames, &result.frames, &result.notStored,
                          &result.error))
            return result;
        ++result.blocks;
        if (control.Progress)
            control.Progress(result.blocks, qMax(unpack.BlockTotal, result.blocks));
        if (unpack.LastBlockRead())
            break;
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        result.error = QStringLiteral("cannot create the folder of \"%1\"").arg(target);
        return result;
    }
    const QString temp = TemporaryOf(target);
    auto removeTemp = qScopeGuard([&temp] { QFile::remove(temp); });
    // The order matters and the first failure stops the chain: write, tag, then rename. Null tags
    // skip the tagging, and the file then holds frames alone.
    if (!WriteWholeFile(temp, frames, &result.error) || (tags && !TagMp3(temp, *tags, &result.error))
        || !Publish(temp, target, &result.error))
        return result;
    removeTemp.dismiss();
    result.ok = true;
    return result;
}

// Brings an unpacked WAV into the wanted format. For Wav there is nothing to convert: it succeeds
// at once and target is not written.
TExportStep ConvertExport(TExportFormat format, const QString& wavFile, const QString& target, const TMp3Tags& tags,
                          const TExportControl& control)
{
    switch (format) {
    case TExportFormat::Mp3Wav: return WavToMp3Wav(wavFile, target, control);
    case TExportFormat::Mp3: return WavToMp3File(wavFile, target, tags, control);
    case TExportFormat::Wav: break;
    }
    TExportStep step;
    step.ok = true;
    return step;
}
