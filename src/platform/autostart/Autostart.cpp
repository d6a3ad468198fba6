#include "platform/autostart/Autostart.h"

#include "platform/AppPaths.h"
#include "platform/Product.h"
#include "platform/files/SafeFile.h"

#include <QDir>
#include <QFile>

namespace {

// Exec values: the path in double quotes, with '"', '`', '$' and '\' escaped by a backslash; then every
// backslash doubled once more for the string-value level of the format. A '%' becomes "%%".
QString quoteExec(const QString& path)
{
    QString q;
    for (const QChar ch : path) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\'))
            q += QLatin1Char('\\');
        if (ch == QLatin1Char('%'))
            q += QLatin1Char('%');
        q += ch;
    }
    q = QLatin1Char('"') + q + QLatin1Char('"');
    q.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return q;
}

// A value must not carry a line break.
QString oneLine(QString s)
{
    s.replace(QLatin1Char('\n'), QLatin1Char(' '));
    s.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

} // namespace

namespace Autostart {

QString EntryFile()
{
    return AppPaths::ConfigHome() + QStringLiteral("autostart/") + ProductName() + QStringLiteral(".desktop");
}

QString EntryText(const QString& executable)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Sorvane-VX\n"
                          "Comment=Multi-channel voice logger\n")
        + QStringLiteral("Exec=") + oneLine(quoteExec(executable)) + QLatin1Char('\n')
        + QStringLiteral("Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n");
}

bool AutorunOn(const QString& executable)
{
    const QString file = EntryFile();
    QDir().mkpath(AppPaths::ConfigHome() + QStringLiteral("autostart"));
    // Generated whole: a link at its place is replaced, never written through.
    return TReplaceFile::WriteWhole(file, EntryText(executable).toUtf8());
}

bool AutorunOff()
{
    const QString file = EntryFile();
    if (!QFile::exists(file))
        return true;
    return QFile::remove(file);
}

} // namespace Autostart
