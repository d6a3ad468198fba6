#include "capture/RecordedList.h"

#include "shell/kernel/TZnIniFile.h"

#include <QLocale>
#include <QTime>

#include <algorithm>

namespace {

const QString General = QStringLiteral("General");

QString RecordSection(quint32 k)
{
    return QStringLiteral("Record%1").arg(k);
}

// The locale's long time format without a time zone.
QString LongTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

// The locale's short date format with a four-digit year.
QString ShortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

quint32 ReadCount(const TZnIniFile& ini, const QString& key)
{
    const qint64 value = ini.ReadInt64(General, key, 0);
    return value < 0 || value > 0xFFFFFFFFLL ? 0 : quint32(value);
}

} // namespace

namespace RecordedList {

QString StartTimeText(const QDateTime& when)
{
    const QLocale locale;
    return locale.toString(when.date(), ShortDateFormat()) + QLatin1Char(' ') +
           locale.toString(when.time(), LongTimeFormat());
}

QDateTime ParseStartTime(const QString& text)
{
    const QDateTime value = QLocale().toDateTime(text.trimmed(), ShortDateFormat() + QLatin1Char(' ') + LongTimeFormat());
    return value.isValid() ? value : QDateTime();
}

QString LenTimeText(qint64 seconds)
{
    const qint64 s = std::max<qint64>(0, seconds) % 86400;
    return QLocale().toString(QTime(0, 0).addSecs(int(s)), LongTimeFormat());
}

qint64 ParseLenTime(const QString& text)
{
    const QTime t = QLocale().toTime(text.trimmed(), LongTimeFormat());
    return t.isValid() ? t.msecsSinceStartOfDay() / 1000 : -1;
}

bool WriteRecord(const QString& listFile, quint32 n, const TRecordEntry& entry)
{
    TZnIniFile ini(listFile, TZnIniFile::Kind::Generated);
    // One rewrite of the list holds the section and the counter that publishes it, the section first: a
    // reader sees both or neither, never "Recorded" = n without a complete "Record" + n.
    return ini.WriteSections({
        {RecordSection(n), {
            {QStringLiteral("Pos"), QString::number(entry.pos)},
            {QStringLiteral("Size"), QString::number(entry.size)},
            {QStringLiteral("StartTime"), StartTimeText(entry.startTime)},
            {QStringLiteral("LenTime"), LenTimeText(entry.lenSeconds)},
        }},
        {General, {{QStringLiteral("Recorded"), QString::number(n)}}},
    });
}

quint32 RecordedCount(const QString& listFile)
{
    return ReadCount(TZnIniFile(listFile), QStringLiteral("Recorded"));
}

quint32 PackedCount(const QString& listFile)
{
    return ReadCount(TZnIniFile(listFile), QStringLiteral("Packed"));
}

bool ReadRecord(const QString& listFile, quint32 k, TRecordEntry& entry)
{
    const TZnIniFile ini(listFile);
    const QString section = RecordSection(k);
    if (!ini.SectionExists(section))
        return false;
    entry.pos = ini.ReadInt64(section, QStringLiteral("Pos"), 0);
    entry.size = ini.ReadInt64(section, QStringLiteral("Size"), 0);
    entry.startTime = ParseStartTime(ini.ReadString(section, QStringLiteral("StartTime"), QString()));
    entry.lenSeconds = std::max<qint64>(0, ParseLenTime(ini.ReadString(section, QStringLiteral("LenTime"), QString())));
    return true;
}

bool TakeRecord(const QString& listFile, TRecordEntry& entry, quint32* index)
{
    TZnIniFile ini(listFile, TZnIniFile::Kind::Generated);
    const quint32 packed = ReadCount(ini, QStringLiteral("Packed"));
    const quint32 recorded = ReadCount(ini, QStringLiteral("Recorded"));
    if (recorded <= packed)
        return false;
    const quint32 k = packed + 1;
    entry = TRecordEntry{};
    ReadRecord(listFile, k, entry);
    ini.WriteString(General, QStringLiteral("Packed"), QString::number(k));
    ini.EraseSection(RecordSection(k));
    if (index)
        *index = k;
    return true;
}

} // namespace RecordedList
