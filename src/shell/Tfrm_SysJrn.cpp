#include "shell/Tfrm_SysJrn.h"

#include "platform/files/SafeFile.h"
#include "kernel/Journal.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace {
constexpr qint64 MaxShownBytes = qint64(64) * 1024 * 1024; // a day's journal is far smaller; a huge file is cut
}

Tfrm_SysJrn::Tfrm_SysJrn(QObject* parent)
    : QObject(parent)
{
    setObjectName(QStringLiteral("frm_SysJrn"));
}

QString Tfrm_SysJrn::OpenToday()
{
    WriteLine(Translate ? Translate(QStringLiteral("View system journal")) : QStringLiteral("View system journal"));
    return Show(QFileInfo(DayJournalFileName(QDate::currentDate())).fileName());
}

QString Tfrm_SysJrn::Show(const QString& name)
{
    ShownName = QFileInfo(name.trimmed()).fileName();
    if (ShownName.isEmpty())
        return QString();
    return ReadJournalText(JournalFolder() + ShownName);
}

QString Tfrm_SysJrn::Caption() const
{
    const QString suffix = QStringLiteral(" - ")
        + (Translate ? Translate(QStringLiteral("System journal")) : QStringLiteral("System journal"));
    return QStringLiteral("Sorvane-VX") + suffix;
}

QString Tfrm_SysJrn::PrintTitle() const
{
    return Caption() + QStringLiteral(" : ") + ShownName;
}

QString Tfrm_SysJrn::ReadJournalText(const QString& fileName)
{
    QFile f; // only a regular file, opened without blocking: a FIFO named like a day's journal would hang the window
    if (!OpenRegularQFile(f, fileName, O_RDONLY))
        return QString();
    QString text = QString::fromUtf8(f.read(MaxShownBytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
