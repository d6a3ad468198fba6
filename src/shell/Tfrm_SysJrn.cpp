#include "shell/Tfrm_SysJrn.h"

#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "platform/Product.h"
#include "platform/files/SafeFile.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>

namespace {
constexpr qint64 MaxShownBytes = qint64(64) * 1024 * 1024; // a day's journal is far smaller; a huge file is cut
}

Tfrm_SysJrn::Tfrm_SysJrn(QObject* parent)
    // Closed until asked for: a journal window that opened by itself at every start would also journal its
    // opening every time.
    : TWindowCore(QStringLiteral("frm_SysJrn"),
                  {.SaveSize = true, .SavePos = true, .SaveVisible = true, .Visible = false},
                  {.Dflt = true, .Load = true, .Save = true}, parent)
{
}

QString Tfrm_SysJrn::OpenToday()
{
    ChooseToday();
    return ReadJournalText(ShownPath());
}

void Tfrm_SysJrn::ChooseToday()
{
    WriteLine(Dict().Translate(QStringLiteral("View system journal")));
    Choose(TodayName());
}

QString Tfrm_SysJrn::Show(const QString& name)
{
    if (!Choose(name))
        return QString();
    return ReadJournalText(ShownPath());
}

bool Tfrm_SysJrn::Choose(const QString& name)
{
    ShownName = QFileInfo(name.trimmed()).fileName();
    return !ShownName.isEmpty();
}

QString Tfrm_SysJrn::ShownPath() const
{
    return JournalFolder() + ShownName;
}

QString Tfrm_SysJrn::TodayName()
{
    return QFileInfo(DayJournalFileName(QDate::currentDate())).fileName();
}

QString Tfrm_SysJrn::Caption() const
{
    const QString suffix = QStringLiteral(" - ") + Dict().Translate(QStringLiteral("System journal"));
    return ProductName() + suffix;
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
