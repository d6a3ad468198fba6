/*
 * Turns section [Web] into a TWebSettings and judges the result. Loading reports no failure: an
 * unusable address or number leaves the default in place, and a malformed metrics digest is
 * cleared and explained in problem. Whether the combination of address, TLS and AllowRemote is
 * acceptable is a separate question, which ListenRefusal answers from the loaded settings.
 */
#include "web/WebSettings.h"

#include "config/ReaderSettings.h"
#include "kernel/TZnIniFile.h"
#include "maint/MaintSettings.h"
#include "platform/AppPaths.h"

#include <QHostAddress>

namespace {
const QString kSection = QStringLiteral("Web");

// An empty path stays empty so that the caller can still see it as unset; adding the slash would
// turn it into the root folder.
QString folder(QString path)
{
    if (!path.isEmpty() && !path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path;
}
} // namespace

QString DefaultWebConfigFile()
{
    return AppPaths::AppHome() + QStringLiteral("Sorva_VX.CFQ");
}

TWebSettings LoadWebSettings(const QString& configFile)
{
    LoadReaderSettings(configFile);
    TWebSettings s;
    const TZnIniFile ini(configFile);
    QString host;
    quint16 port = 0;
    if (ParseListenAddress(ini.ReadString(kSection, QStringLiteral("Listen"), QString()), &host, &port)) {
        s.host = host;
        s.port = port;
    }
    // Only the exact value 1 switches this on; 2 counts as off.
    s.allowRemote = ini.ReadInteger(kSection, QStringLiteral("AllowRemote"), 0) == 1;
    s.tlsCert = ini.ReadString(kSection, QStringLiteral("TlsCert"), QString());
    s.tlsKey = ini.ReadString(kSection, QStringLiteral("TlsKey"), QString());
    s.dataDir = folder(ini.ReadString(kSection, QStringLiteral("DataDir"), QString()));
    if (s.dataDir.isEmpty())
        s.dataDir = AppPaths::AppHome() + QStringLiteral("web/");
    s.shareDir = AppPaths::ShareDir() + QStringLiteral("web/");
    TBackupSettings backup;
    backup.Load(ini);
    TArchiveSettings archive;
    archive.Load(ini);
    s.backupDir = backup.BkUpDir;
    s.archiveDir = archive.ArcDir;
    // A value out of range is replaced by the default, not moved to the nearest limit:
    // MaxConnections=3 gives 200, not 4.
    auto ranged = [&](const char* key, int def, int lo, int hi) {
        const int v = ini.ReadInteger(kSection, QLatin1String(key), def);
        return v >= lo && v <= hi ? v : def;
    };
    s.sessionMinutes = ranged("SessionMinutes", s.sessionMinutes, 1, 7 * 24 * 60);
    s.maxConnections = ranged("MaxConnections", s.maxConnections, 4, 10000);
    s.connectionTimeout = ranged("ConnectionTimeout", s.connectionTimeout, 1, 3600);
    s.maxBodyBytes = ranged("MaxBodyBytes", int(s.maxBodyBytes), 1024, 1 << 20);
    s.threads = ranged("Threads", s.threads, 1, 64);
    const QByteArray digest = ini.ReadString(kSection, QLatin1String(kMetricsTokenKey), QString()).trimmed().toLatin1();
    s.metricsTokenHash = IsTokenDigest(digest) ? digest : QByteArray();
    if (!digest.isEmpty() && s.metricsTokenHash.isEmpty())
        s.problem = QStringLiteral("[Web] %1 is no BLAKE2b-256 digest of 64 hex digits: /metrics is served to "
                                   "signed-in administrators only (sorvactl web metrics-token makes a token)")
                        .arg(QLatin1String(kMetricsTokenKey));
    return s;
}

bool IsTokenDigest(const QByteArray& text)
{
    if (text.size() != 64)
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool ParseListenAddress(const QString& text, QString* host, quint16* port)
{
    QString h;
    QString p;
    if (text.startsWith(QLatin1Char('['))) {
        // For "[::1]:8480" close is 4, so the host is the 3 characters from index 1 and the port
        // starts at index 6.
        const qsizetype close = text.indexOf(QStringLiteral("]:"));
        if (close < 0)
            return false;
        h = text.mid(1, close - 1);
        p = text.mid(close + 2);
    } else {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        // Rejects a missing colon (-1) and an empty host (0). A second colon means IPv6 without
        // brackets, where "::1:8480" could be read as an address alone.
        if (colon <= 0 || text.left(colon).contains(QLatin1Char(':')))
            return false;
        h = text.left(colon);
        p = text.mid(colon + 1);
    }
    bool ok = false;
    const uint n = p.toUInt(&ok);
    // Port 0 passes, which leaves the choice of port to the system.
    if (!ok || n > 65535 || p.isEmpty() || h.isEmpty())
        return false;
    // QHostAddress parses numeric addresses and resolves no names, so "localhost" is the one name
    // accepted. The outputs are written only after this last check.
    if (h != QLatin1String("localhost") && QHostAddress(h).isNull())
        return false;
    *host = h;
    *port = quint16(n);
    return true;
}

bool IsLoopbackHost(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

QString ListenRefusal(const TWebSettings& s)
{
    // True when exactly one of the two is set. It comes first because half a pair makes Tls()
    // false: a loopback host would then pass the next check unnoticed, and another host would get
    // a message about its address instead.
    if (s.tlsCert.isEmpty() != s.tlsKey.isEmpty())
        return QStringLiteral("TlsCert and TlsKey are set together or not at all");
    if (!s.Tls() && !s.allowRemote && !IsLoopbackHost(s.host))
        return QStringLiteral("%1 is no loopback address: without TLS (TlsCert, TlsKey) the service listens on "
                              "loopback only unless [Web] AllowRemote=1")
            .arg(s.host);
    return {};
}
