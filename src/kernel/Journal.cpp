#include "kernel/Journal.h"

#include "platform/AppPaths.h"
#include "kernel/Kernel.h"
#include "platform/files/SafeFile.h"
#include "kernel/TCStr.h"
#include "platform/service/SystemJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kMaxLineBytes = 255; // carriage return included
constexpr char kTerminator = '\r';

struct JournalState {
    QMutex lock;
    QString folder; // empty: the default below the application home
    std::function<QDateTime()> clock;
};

JournalState& State()
{
    static JournalState state;
    return state;
}

QDateTime Now()
{
    std::function<QDateTime()> clock;
    {
        QMutexLocker guard(&State().lock);
        clock = State().clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

// The locale's long time format without its time-zone part: a journal line carries the local wall time only.
QString LongTimeFormat(const QLocale& locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString out;
    bool quoted = false;
    for (QChar c : format) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (!quoted && c == QLatin1Char('t'))
            continue;
        out += c;
    }
    return out.simplified();
}

// The longest prefix of the UTF-8 text that fits in `limit` bytes without splitting a character.
QByteArray CutUtf8(const QByteArray& text, int limit)
{
    if (text.size() <= limit)
        return text;
    int end = limit;
    // Step back over continuation bytes (10xxxxxx) to the first byte of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.left(end);
}

bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

QString JournalFolder()
{
    QString folder;
    {
        QMutexLocker guard(&State().lock);
        folder = State().folder;
    }
    return folder.isEmpty() ? AppPaths::AppHome() + QStringLiteral("SJ/") : folder;
}

void SetJournalFolder(const QString& folder)
{
    QMutexLocker guard(&State().lock);
    State().folder = folder.isEmpty() ? QString() : TCStr::IncludeBackslash(folder);
}

QString DayJournalFileName(const QDate& date)
{
    return JournalFolder() + DateText(date) + QStringLiteral(".jrn");
}

QString JournalDateTimeText(const QDateTime& when)
{
    const QLocale locale = QLocale::system();
    QString date = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + locale.toString(when.time(), LongTimeFormat(locale));
}

QByteArray JournalLine(const QDateTime& when, const QString& message)
{
    QString text = JournalDateTimeText(when) + QStringLiteral(" : ") + message;
    // A line break inside the message would start a false line that a reader takes for an event of its own.
    for (QChar& c : text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    QByteArray line = CutUtf8(text.toUtf8(), kMaxLineBytes - 1);
    line.append(kTerminator);
    return line;
}

void WriteLine(const QString& message)
{
    const QDateTime now = Now();
    const QString fileName = DayJournalFileName(now.date());
    const QByteArray line = JournalLine(now, message);
    // Run as a service, the line also goes to the system journal; the day file stays the recorder's own record.
    SystemJournal::Send(message);

    if (!QFile::exists(fileName))
        QDir().mkpath(JournalFolder());
    // O_APPEND moves to the end and writes in one step, so lines of other threads and processes never mix.
    // Only a regular file, opened without blocking and never through a link: a FIFO as today's journal would
    // hold every thread that writes a line.
    const int fd = OpenRegularFile(fileName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW);
    if (fd < 0)
        return; // the journal never stops its caller
    WriteAll(fd, line.constData(), line.size());
    ::close(fd);
}

bool DeleteDayJournal(const QDate& date)
{
    if (!date.isValid())
        return false;
    const QString wanted = QFileInfo(DayJournalFileName(date)).fileName();
    const QDir dir(JournalFolder());
    bool removed = false;
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0 && QFile::remove(dir.filePath(entry)))
            removed = true;
    return removed;
}

void SetJournalClock(std::function<QDateTime()> clock)
{
    QMutexLocker guard(&State().lock);
    State().clock = std::move(clock);
}
