#pragma once
// The web service's settings: section [Web] of the configuration file (Sorva_VX.CFQ), with the recorder's own
// database folder and rings read as any reader of its files reads them.
//
//   [Web]
//   Listen=127.0.0.1:8480      address and port; without TLS only a loopback address unless AllowRemote=1
//   AllowRemote=0              1: allow a non-loopback address without TLS (the administrator's decision)
//   TlsCert=, TlsKey=          PEM certificate and key paths; both set: HTTPS
//   DataDir=                   users, sessions and audit log (default: <application home>/web/)
//   SessionMinutes=480         a session's life after sign-in
//   MaxConnections=200, ConnectionTimeout=15 (s), MaxBodyBytes=16384, Threads=16 (the threads mostly wait for
//                              the disk: the audit log is flushed before a playback starts)
//   MetricsTokenHash=          BLAKE2b-256 (64 hex digits) of the token a scraper of /metrics sends as
//                              "Authorization: Bearer TOKEN" (`sorvactl web metrics-token` makes one); empty:
//                              /metrics only for signed-in administrators

#include <QString>

struct TWebSettings {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8480;
    bool allowRemote = false;
    QString tlsCert, tlsKey;
    QString dataDir; // ends with '/'
    QString shareDir; // the pages: <share>/web/, ends with '/'
    QString backupDir, archiveDir; // the recorder's backup root and archive folder (the call index reads them too)
    int sessionMinutes = 480;
    int maxConnections = 200;
    int connectionTimeout = 15;
    qint64 maxBodyBytes = 16384;
    int threads = 16;
    QByteArray metricsTokenHash; // empty, or 64 lower-case hex digits
    QString problem; // a setting that was not taken, and why (said at the start)

    bool Tls() const { return !tlsCert.isEmpty() && !tlsKey.isEmpty(); }
    QString UsersFile() const { return dataDir + QStringLiteral("users.json"); }
    QString SessionsFile() const { return dataDir + QStringLiteral("sessions.json"); }
    QString AuditFile() const { return dataDir + QStringLiteral("audit.log"); }
};

// The default configuration file: <application home>/Sorva_VX.CFQ.
QString DefaultWebConfigFile();

// Reads [Web] of configFile (and the reader settings into Cfg). Values out of range fall back to the default.
TWebSettings LoadWebSettings(const QString& configFile);

// The key of the scrape token's digest in [Web], and whether a value is such a digest.
inline constexpr const char* kMetricsTokenKey = "MetricsTokenHash";
bool IsTokenDigest(const QByteArray& text);

// "HOST:PORT" ("[::1]:8480" for IPv6) into host and port; false when it is not that.
bool ParseListenAddress(const QString& text, QString* host, quint16* port);

// Whether host names the loopback interface (127.0.0.0/8, ::1, "localhost").
bool IsLoopbackHost(const QString& host);

// Why the service may not start with these settings (a non-loopback address without TLS and without
// AllowRemote; half a TLS pair); empty when it may.
QString ListenRefusal(const TWebSettings& s);
