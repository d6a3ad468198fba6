#include "kernel/Kernel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QThread>

bool DirectoryExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsRussianLocale()
{
    // The session's message language decides, as the user's default language does elsewhere.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray v = qgetenv(var);
        if (v.isEmpty())
            continue;
        const QLocale l(QString::fromLatin1(v).section(QLatin1Char('.'), 0, 0));
        return l.language() == QLocale::Russian || l.language() == QLocale::Ukrainian
            || l.language() == QLocale::Belarusian;
    }
    const QLocale::Language lang = QLocale::system().language();
    return lang == QLocale::Russian || lang == QLocale::Ukrainian || lang == QLocale::Belarusian;
}

namespace {

int roundedDiv(int num, int den)
{
    return (num + den / 2) / den;
}

int clampPercent(int percent)
{
    return qBound(0, percent, 100);
}

} // namespace

template <typename F> quint32 mapComponents(quint32 rgb, F f)
{
    const int r = int((rgb >> 16) & 0xFF), g = int((rgb >> 8) & 0xFF), b = int(rgb & 0xFF);
    return (quint32(f(r)) << 16) | (quint32(f(g)) << 8) | quint32(f(b));
}

quint32 DarkerColor(quint32 rgb, int percent)
{
    const int p = clampPercent(percent);
    return mapComponents(rgb, [p](int c) { return c - roundedDiv(c * p, 100); });
}

quint32 LighterColor(quint32 rgb, int percent)
{
    const int p = clampPercent(percent);
    return mapComponents(rgb, [p](int c) { return c + roundedDiv((255 - c) * p, 100); });
}

QString DateText(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat).replace(QLatin1Char('/'), QLatin1Char('.'));
}

QString TimeText(const QTime& time)
{
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour(), 2, 10, QLatin1Char('0'))
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

bool DeleteTree(const QString& path, bool, bool)
{
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    if (p.isEmpty() || p == QLatin1String("/"))
        return false; // never the whole file system
    QFileInfo info(p);
    if (!info.exists() && !info.isSymLink())
        return false;
    if (info.isDir() && !info.isSymLink())
        return QDir(p).removeRecursively();
    return QFile::remove(p);
}

void PauseWithMessages(int ms)
{
    QElapsedTimer timer; // monotonic: no wrap of a 32-bit tick counter
    timer.start();
    const bool canDispatch =
        QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (timer.elapsed() < ms) {
        const qint64 left = ms - timer.elapsed();
        if (canDispatch)
            QCoreApplication::processEvents(QEventLoop::AllEvents, int(qMin<qint64>(left, 10)));
        QThread::msleep(quint32(qBound<qint64>(qint64(1), left, qint64(5))));
    }
}

QString DriveRoot(const QString& path)
{
    const QString abs = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(path));
    const int second = abs.indexOf(QLatin1Char('/'), 1);
    if (second < 0)
        return QStringLiteral("/");
    return abs.left(second + 1);
}
