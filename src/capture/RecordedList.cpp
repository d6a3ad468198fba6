#include "capture/RecordedList.h"

#include "kernel/FdIo.h"
#include "kernel/IniDocument.h"
#include "platform/ErrnoText.h"
#include "platform/files/SafeFile.h"

#include <QLocale>
#include <QTime>

#include <algorithm>
#include <cctype>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString General = QStringLiteral("General");

QString RecordSection(quint32 k)
{
    return QStringLiteral("Record%1").arg(k);
}

// The locale's long time format without a time zone.
QString LongTimeFormat()
{
    // A plain time has no zone to print or parse, so "HH:mm:ss t" becomes "HH:mm:ss"; the trim
    // removes the blank left behind.
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// The locale's short date format with a four-digit year.
QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // "M/d/yy" becomes "M/d/yyyy". Without the test, a format that already has four letters would
    // end up with eight.
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

// Layout of the [General] section as written here: the digits of both counters sit at fixed offsets.
constexpr int CounterWidth = 10;
// The offsets add up from the literal text in HeaderBytes: 10 + 9 = 19 for the first digits, 19 +
// 10 + 8 = 37 for the second, and 37 + 10 + 1 = 48 with the line feed. A change to that text must
// change these constants too.
constexpr qint64 RecordedDigitsAt = 19; // after "[General]\nRecorded="
constexpr qint64 PackedDigitsAt = 37; // after "\nPacked="
constexpr int HeaderFixedBytes = 48; // up to the line feed after the "Packed" digits
constexpr int HeaderMaxBytes = 96; // and the "RingSize" line

QByteArray CounterDigits(quint32 value)
{
    // Ten digits hold the largest 32-bit value, 4294967295, so a counter never outgrows its place;
    // 7 is written as 0000000007.
    return QByteArray::number(value).rightJustified(CounterWidth, '0');
}

bool HasFixedHeader(const QByteArray& head)
{
    // The pattern comes from the writer's own function, so the check follows the text that is
    // really written.
    static const QByteArray pattern = RecordedList::HeaderBytes(0, 0, 0).left(HeaderFixedBytes);
    if (head.size() < HeaderFixedBytes)
        return false;
    for (int i = 0; i < HeaderFixedBytes; ++i) {
        const bool digit = (i >= RecordedDigitsAt && i < RecordedDigitsAt + CounterWidth)
            || (i >= PackedDigitsAt && i < PackedDigitsAt + CounterWidth);
        // Counter positions accept any digit, all others must match byte for byte. The cast is
        // needed because isdigit is undefined for negative char values.
        if (digit ? !std::isdigit(static_cast<unsigned char>(head[i])) : head[i] != pattern[i])
            return false;
    }
    return true;
}

// No buffer position, record size or ring size in a list can be larger (a channel writes 16 kB a second: this is
// some 500 years of sound); a larger number in a list is damage, and two of them still add up without overflow.
constexpr qint64 MaxListedBytes = qint64(1) << 48;

// A counter of [General]; false when it is missing or is no count (a negative or too large number, text).
bool ReadCount(const IniDocument& doc, const QString& key, quint32& count)
{
    bool ok = false;
    const qint64 value = doc.Value(General, key).trimmed().toLongLong(&ok, 10);
    count = !ok || value < 0 || value > 0xFFFFFFFFLL ? 0 : quint32(value);
    return ok && value >= 0 && value <= 0xFFFFFFFFLL;
}

// k of a section named "Record<k>", 0 for any other name.
quint32 RecordNumberOf(const QString& section)
{
    if (!section.startsWith(QLatin1String("Record"), Qt::CaseInsensitive))
        return 0;
    bool ok = false;
    const qint64 k = QStringView(section).mid(6).toLongLong(&ok, 10);
    return ok && k > 0 && k <= 0xFFFFFFFFLL && section.mid(6) == QString::number(k) ? quint32(k) : 0;
}

bool EntryOf(const IniDocument& doc, quint32 k, TRecordEntry& entry)
{
    const QString section = RecordSection(k);
    if (!doc.HasSection(section))
        return false;
    const auto number = [&](const char* key) {
        bool ok = false;
        const qint64 v = doc.Value(section, QLatin1String(key)).trimmed().toLongLong(&ok, 10);
        return ok ? v : 0;
    };
    entry.pos = number("Pos");
    entry.size = number("Size");
    entry.startTime = RecordedList::ParseStartTime(doc.Value(section, QStringLiteral("StartTime")));
    // A missing or unreadable duration parses as -1 and is stored as 0.
    entry.lenSeconds = std::max<qint64>(0, RecordedList::ParseLenTime(doc.Value(section, QStringLiteral("LenTime"))));
    return true;
}

// The whole file, read without blocking and only from a regular file (at most 64 MiB).
bool ReadWholeFile(const QString& name, QByteArray& bytes, QString* error)
{
    const int fd = OpenRegularFile(name, O_RDONLY, error);
    if (fd < 0)
        return false;
    struct stat st {};
    // The limit is tested before the buffer is sized, so a huge file costs no memory. A file of
    // exactly 67108864 bytes still passes.
    const bool sized = ::fstat(fd, &st) == 0 && st.st_size <= (qint64(64) << 20);
    bytes.resize(sized ? qsizetype(st.st_size) : 0);
    const bool ok = sized && ReadAllAt(fd, bytes.data(), size_t(bytes.size()), 0);
    ::close(fd);
    if (!ok && error)
        *error = QStringLiteral("cannot read \"%1\"").arg(name);
    return ok;
}

} // namespace

namespace RecordedList {

bool HasSound(const TRecordEntry& entry)
{
    return entry.pos >= 0 && entry.size > 0 && entry.pos <= MaxListedBytes && entry.size <= MaxListedBytes;
}

QString StartTimeText(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), ShortDateFormat()) + QLatin1Char(' ')
        + locale.toString(when.time(), LongTimeFormat());
}

QDateTime ParseStartTime(const QString& text)
{
    // The text must match the current locale's formats. A list written under another locale can
    // fail here and then gives an invalid date-time.
    const QDateTime value =
        QLocale().toDateTime(text.trimmed(), ShortDateFormat() + QLatin1Char(' ') + LongTimeFormat());
    return value.isValid() ? value : QDateTime();
}

QString LenTimeText(qint64 seconds)
{
    // A time of day ends before 24 hours, so whole days drop out: 90061 seconds give one hour, one
    // minute and one second. Negative lengths become 0.
    const qint64 s = std::max<qint64>(0, seconds) % 86400;
    return QLocale().toString(QTime(0, 0).addSecs(int(s)), LongTimeFormat());
}

qint64 ParseLenTime(const QString& text)
{
    const QTime t = QLocale().toTime(text.trimmed(), LongTimeFormat());
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

QByteArray HeaderBytes(quint32 recorded, quint32 packed, qint64 ringSize)
{
    // RingSize is not padded, which is why it comes last: its varying length moves neither
    // counter.
    return QByteArrayLiteral("[General]\nRecorded=") + CounterDigits(recorded) + QByteArrayLiteral("\nPacked=")
        + CounterDigits(packed) + QByteArrayLiteral("\nRingSize=") + QByteArray::number(std::max<qint64>(0, ringSize))
        + '\n';
}

QByteArray SectionBytes(quint32 k, const TRecordEntry& entry)
{
    return QByteArrayLiteral("\n[") + RecordSection(k).toUtf8() + QByteArrayLiteral("]\nPos=")
        + QByteArray::number(entry.pos) + QByteArrayLiteral("\nSize=") + QByteArray::number(entry.size)
        + QByteArrayLiteral("\nStartTime=") + IniDocument::CleanValue(StartTimeText(entry.startTime)).toUtf8()
        + QByteArrayLiteral("\nLenTime=") + IniDocument::CleanValue(LenTimeText(entry.lenSeconds)).toUtf8() + '\n';
}

bool Read(const QString& listFile, TListContent& content, QString* error)
{
    content = TListContent{};
    QByteArray bytes;
    if (!ReadWholeFile(listFile, bytes, error))
        return false;
    const IniDocument doc = IniDocument::Parse(bytes);
    const bool recordedRead = ReadCount(doc, QStringLiteral("Recorded"), content.recorded);
    const bool packedRead = ReadCount(doc, QStringLiteral("Packed"), content.packed);
    bool ok = false;
    const qint64 ring = doc.Value(General, QStringLiteral("RingSize")).trimmed().toLongLong(&ok);
    content.ringSize = ok && ring > 0 && ring <= MaxListedBytes ? ring : 0;
    if (ok && ring > MaxListedBytes)
        content.problems << QStringLiteral("its RingSize=%1 is no buffer's size").arg(ring);
    // The records are the sections the file holds, never the counters' range: a counter is a number anybody
    // may have written, and the file cannot hold more records than it has sections.
    std::vector<quint32> listed;
    for (const QString& name : doc.SectionNames())
        if (const quint32 k = RecordNumberOf(name))
            listed.push_back(k);
    std::sort(listed.begin(), listed.end());
    listed.erase(std::unique(listed.begin(), listed.end()), listed.end());
    const quint32 highest = listed.empty() ? 0 : listed.back();
    const QString recordedText = doc.Value(General, QStringLiteral("Recorded"));
    if (!recordedRead) {
        content.problems
            << (bytes.trimmed().isEmpty()
                    ? QStringLiteral("it is empty")
                    : QStringLiteral("its counter Recorded=\"%1\" is no count").arg(recordedText.left(40)));
        content.recorded = std::max(highest, content.packed);
    } else if (content.recorded >= content.packed && content.recorded - content.packed > quint32(listed.size())
               && content.recorded > highest) {
        content.problems
            << QStringLiteral("it counts %1 records and holds %2").arg(content.recorded).arg(listed.size());
        content.recorded = std::max(highest, content.packed);
    }
    if (!packedRead && !doc.Value(General, QStringLiteral("Packed")).isNull())
        content.problems << QStringLiteral("its counter Packed=\"%1\" is no count")
                                .arg(doc.Value(General, QStringLiteral("Packed")).left(40));
    quint32 found = 0;
    for (const quint32 k : listed) {
        if (k <= content.packed || k > content.recorded)
            continue;
        TListedRecord r;
        r.index = k;
        EntryOf(doc, k, r.entry);
        ++found;
        // Handed on all the same: the packer drops it, and this line says why.
        if (!RecordedList::HasSound(r.entry))
            content.problems << QStringLiteral("record %1 (Pos=%2, Size=%3) has no sound; it is dropped")
                                    .arg(k)
                                    .arg(doc.Value(RecordSection(k), QStringLiteral("Pos")).left(20))
                                    .arg(doc.Value(RecordSection(k), QStringLiteral("Size")).left(20));
        content.waiting.push_back(r);
    }
    content.missing = content.recorded > content.packed ? content.recorded - content.packed - found : 0;
    return true;
}

quint32 RecordedCount(const QString& listFile)
{
    TListContent c;
    Read(listFile, c);
    return c.recorded;
}

quint32 PackedCount(const QString& listFile)
{
    TListContent c;
    Read(listFile, c);
    return c.packed;
}

bool ReadRecord(const QString& listFile, quint32 k, TRecordEntry& entry)
{
    // The counters are not consulted, so a record already taken is still found while its section
    // remains in the file.
    QByteArray bytes;
    if (!ReadWholeFile(listFile, bytes, nullptr))
        return false;
    return EntryOf(IniDocument::Parse(bytes), k, entry);
}

// ---------------------------------------------------------------------------------------------------------------

bool TListFile::fail(const QString& what)
{
    lastError_ = QStringLiteral("%1 \"%2\": %3").arg(what, fileName_, ErrnoText(errno));
    return false;
}

// Returns a descriptor that the caller must close, or -1 with lastError_ set and nothing left
// open.
int TListFile::openForWrite()
{
    const int fd = OpenRegularFile(fileName_, O_RDWR | O_NOFOLLOW, &lastError_);
    if (fd < 0)
        return -1;
    // Only a file with the layout this class writes is changed in place.
    char head[HeaderFixedBytes];
    if (!ReadAllAt(fd, head, sizeof head, 0) || !HasFixedHeader(QByteArray::fromRawData(head, sizeof head))) {
        ::close(fd);
        lastError_ = QStringLiteral("\"%1\" does not have the layout of a recorded list").arg(fileName_);
        return -1;
    }
    return fd;
}

bool TListFile::writeCounter(int fd, qint64 offset, quint32 value)
{
    const QByteArray digits = CounterDigits(value);
    if (!WriteAllAt(fd, digits.constData(), size_t(digits.size()), offset))
        return fail(QStringLiteral("cannot write"));
    bytesWritten_ += quint64(digits.size());
    return true;
}

bool TListFile::Rewrite(quint32 recorded, quint32 packed, qint64 ringSize, const std::vector<TListedRecord>& waiting)
{
    // Only the waiting records get a section, so this is also how the sections of taken records
    // leave the file.
    QByteArray bytes = HeaderBytes(recorded, packed, ringSize);
    for (const TListedRecord& r : waiting)
        bytes += SectionBytes(r.index, r.entry);
    if (!TReplaceFile::WriteWhole(fileName_, bytes, TReplaceFile::LinkRule::ReplaceLink, &lastError_))
        return false;
    bytesWritten_ += quint64(bytes.size());
    return true;
}

bool TListFile::Append(quint32 k, const TRecordEntry& entry)
{
    const int fd = openForWrite();
    if (fd < 0)
        return false;
    // The file size read next serves twice: as the place to write the section and as the length to
    // return to if that write fails.
    const QByteArray section = SectionBytes(k, entry);
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    // The section first, then the counter that publishes it.
    if (ok && !WriteAllAt(fd, section.constData(), size_t(section.size()), st.st_size)) {
        // The message is built before the truncation, which could overwrite errno.
        ok = fail(QStringLiteral("cannot write"));
        // A section cut short is removed again, so the next one does not continue it.
        (void)!::ftruncate(fd, st.st_size);
    }
    if (ok)
        bytesWritten_ += quint64(section.size());
    // The counter becomes k whatever it was before, so records should be appended in sequence.
    // Appending 8 when the counter is 6 would make Read count 7 as missing. If this write fails,
    // the section stays but Read does not reach it.
    ok = ok && writeCounter(fd, RecordedDigitsAt, k);
    ::close(fd);
    return ok;
}

bool TListFile::SetPacked(quint32 packed)
{
    // Only ten bytes change. The value is not compared with Recorded; Read copes with one that is
    // too large.
    const int fd = openForWrite();
    if (fd < 0)
        return false;
    const bool ok = writeCounter(fd, PackedDigitsAt, packed);
    ::close(fd);
    return ok;
}

bool TListFile::CutToHeader()
{
    const int fd = openForWrite();
    if (fd < 0)
        return false;
    // The longest header is 48 + 9 + 19 digits + 1 = 77 bytes, so its last line feed lies within
    // this buffer.
    char head[HeaderMaxBytes];
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    const qint64 n = ok ? std::min<qint64>(st.st_size, sizeof head) : 0;
    ok = ok && ReadAllAt(fd, head, size_t(n), 0);
    // The header ends with the line of "RingSize", the third line.
    const qint64 end = ok ? QByteArray::fromRawData(head, n).indexOf('\n', HeaderFixedBytes) : -1;
    if (end < 0) {
        ::close(fd);
        lastError_ = QStringLiteral("\"%1\" does not have the layout of a recorded list").arg(fileName_);
        return false;
    }
    // With a ring size of 1048576 the line feed is at 64 and the file is cut to 65 bytes. A file
    // that is already just the header is left alone.
    if (end + 1 < st.st_size && ::ftruncate(fd, end + 1) != 0)
        ok = fail(QStringLiteral("cannot shorten"));
    ::close(fd);
    return ok;
}

} // namespace RecordedList
