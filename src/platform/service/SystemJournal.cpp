#include "platform/service/SystemJournal.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <syslog.h>

#define SD_JOURNAL_SUPPRESS_LOCATION // the location of this file would tell an administrator nothing
#include <systemd/sd-journal.h>

#include <mutex>

namespace {

QByteArray Identifier()
{
    // The executable's own name, as the lines it prints on stdout carry it.
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', -1).toUtf8();
}

// Lines about something that went wrong (the recorder goes on): words of the English texts and of their Russian
// translations.
const char* const kTroubleWords[] = {
    "error",     "cannot", "can't",     "failed",     "impossible",   "insufficient", "damaged",    "not started",
    "not ready", "ошибк",  "невозможн", "не удалось", "недостаточно", "поврежд",      "не запущен",
};

} // namespace

namespace SystemJournal {

bool StreamIsOurs(const QByteArray& journalStream)
{
    // $JOURNAL_STREAM is inherited by every child, so a shell started from a service has it too: only a match
    // with our own stderr or stdout says that our output really goes to the journal.
    const int colon = journalStream.indexOf(':');
    if (colon <= 0)
        return false;
    bool okDev = false;
    bool okIno = false;
    const qulonglong dev = journalStream.left(colon).toULongLong(&okDev);
    const qulonglong ino = journalStream.mid(colon + 1).toULongLong(&okIno);
    if (!okDev || !okIno)
        return false;
    for (int fd : {2, 1}) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && qulonglong(st.st_dev) == dev && qulonglong(st.st_ino) == ino)
            return true;
    }
    return false;
}

bool Active()
{
    static std::once_flag once;
    static bool active = false;
    std::call_once(once, [] { active = StreamIsOurs(qgetenv("JOURNAL_STREAM")); });
    return active;
}

TEntry Classify(const QString& message)
{
    TEntry entry;
    const QString lower = message.toLower();
    for (const char* word : kTroubleWords)
        if (lower.contains(QString::fromUtf8(word))) {
            entry.priority = LOG_WARNING;
            break;
        }
    // "Channel-3", "channel 3", "Ch=03", "Канал-3": the first channel the line names.
    static const QRegularExpression channel(QStringLiteral("(?:\\bchannel|\\bch|\\bканал[а-я]*)[ =\\-]*(\\d{1,2})\\b"),
                                            QRegularExpression::CaseInsensitiveOption
                                                | QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch m = channel.match(message);
    if (m.hasMatch()) {
        const int ch = m.captured(1).toInt();
        if (ch >= 1 && ch <= 16)
            entry.channel = ch;
    }
    return entry;
}

void Send(const QString& message)
{
    if (!Active())
        return;
    QString text = message;
    for (QChar& c : text)
        if (c == u'\r' || c == u'\n')
            c = u' ';
    const TEntry entry = Classify(text);
    const QByteArray utf8 = text.toUtf8();
    static const QByteArray identifier = Identifier();
    if (entry.channel > 0)
        ::sd_journal_send("MESSAGE=%s", utf8.constData(), "PRIORITY=%d", entry.priority, "SYSLOG_IDENTIFIER=%s",
                          identifier.constData(), "SORVA_CHANNEL=%d", entry.channel, nullptr);
    else
        ::sd_journal_send("MESSAGE=%s", utf8.constData(), "PRIORITY=%d", entry.priority, "SYSLOG_IDENTIFIER=%s",
                          identifier.constData(), nullptr);
}

} // namespace SystemJournal
