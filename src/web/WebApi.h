#pragma once
// What the web service answers, without the network: one request in, one response out. The HTTP server
// (TWebServer) only carries requests here and responses back, so every rule below is tested without a socket.
//
// The rules:
//   - Nothing under /api/ but POST /api/login is answered without a signed-in session: 401 and no call data,
//     whatever the path (an unknown path included). /metrics answers a signed-in administrator, or a request
//     with the scrape token when the configuration names one; nobody else.
//   - Every change (POST, PUT, DELETE) but the sign-in carries the session's CSRF token in X-CSRF-Token: 403
//     without it. The sign-in itself takes only a JSON body, which no foreign page can send without asking.
//   - Path parameters are checked strictly (a day is "mm.dd.yy", a record number digits): 404 otherwise.
//   - A listener limited to channels gets 403 for a call of another channel and never sees one in a list.
//   - Every sign-in, failed sign-in, sign-out, play, download and comment change is written to the audit log
//     first; when the log cannot be written, the action is refused (503).
//
// Routes: POST /api/login, POST /api/logout, GET /api/session, GET /api/days, GET /api/days/{day}/calls,
// GET /api/search, GET /api/calls/{day}/{recno}, GET .../audio (ranges), GET .../waveform, GET .../download?format=wav|mp3,
// PUT .../comment, GET /api/audit (administrators), GET /api/live (the channels now); GET /metrics (the
// recorder's health as Prometheus text: administrators, or a scraper with the configured token); the pages: /,
// /index.html, /app.js, /style.css, /texts/{en|ru}.json.
//
// Threads: Handle may be called from several threads at once.

#include "web/WebAccounts.h"
#include "web/WebAudio.h"
#include "web/WebAudit.h"
#include "web/WebRateLimit.h"
#include "web/WebSessions.h"
#include "web/WebSettings.h"

#include <QByteArray>
#include <QHash>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>

struct TWebRequest {
    QByteArray method; // "GET", "POST", ...
    QString path; // decoded, without the query
    QHash<QString, QString> query;
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    QString peer; // the client's address
    bool tls = false;

    QByteArray Header(const char* name) const { return headers.value(QByteArray(name)); }
};

struct TWebResponse {
    int status = 200;
    QByteArray contentType = "application/json";
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A file answer: the bytes [offset, offset + length) of file instead of body.
    QString file;
    qint64 offset = 0, length = 0;

    void AddHeader(const QByteArray& name, const QByteArray& value) { headers.append({name, value}); }
};

class TWebApi {
public:
    struct Options {
        QString dbDir; // the database folder, ending with '/'
        QString backupDir, archiveDir; // the recorder's backup root and archive folder (for the call index)
        QString shareDir; // the pages, ending with '/'
        QString cacheDir; // private cache for unpacked sound, ending with '/'
        int sessionMinutes = 480;
        int loginFailures = 5; // per account and per address, within loginWindow seconds
        int loginWindow = 900;
        TWebSessions::Clock sessionClock = {};
        TWebRateLimit::Clock rateClock = {};
        // What the recorder publishes: its health state (for /metrics) and its channels' live state.
        QString healthStateFile, liveStateFile;
        // /metrics without a session: the BLAKE2b-256 digest (hex) of the scrape token that a request carries as
        // "Authorization: Bearer TOKEN"; empty: only signed-in administrators.
        QByteArray metricsTokenHash;
        std::function<qint64()> wallMs = {}; // the wall clock in ms (unset: the system's)
    };
    TWebApi(const Options& options, TWebAccounts& accounts, TWebAudit& audit, const QString& sessionsFile = {});

    TWebResponse Handle(const TWebRequest& request);

    TWebSessions& Sessions() { return sessions_; }

    static constexpr const char* kCookieName = "sorva_session";

private:
    struct Caller {
        QByteArray sessionId;
        TWebAccount account;
    };
    std::optional<Caller> signedIn(const TWebRequest& r);
    TWebResponse login(const TWebRequest& r);
    TWebResponse logout(const TWebRequest& r, const Caller& c);
    TWebResponse session(const TWebRequest& r, const Caller& c);
    TWebResponse days(const Caller& c);
    TWebResponse calls(const TWebRequest& r, const Caller& c, const QDate& day);
    TWebResponse call(const TWebRequest& r, const Caller& c, const QStringList& parts);
    TWebResponse audio(const TWebRequest& r, const Caller& c, const QString& dayName, const TWebCall& call);
    TWebResponse waveform(const TWebRequest& r, const Caller& c, const QString& dayName, const TWebCall& call);
    TWebResponse download(const TWebRequest& r, const Caller& c, const QString& dayName, const TWebCall& call);
    TWebResponse comment(const TWebRequest& r, const Caller& c, const QDate& day, const TWebCall& call);
    TWebResponse auditPage(const Caller& c);
    TWebResponse search(const TWebRequest& r, const Caller& c);
    TWebResponse page(const TWebRequest& r);
    TWebResponse metrics(const TWebRequest& r);
    TWebResponse live(const Caller& c);
    qint64 nowMs() const;
    bool audited(const TWebRequest& r, const QString& user, const QString& event, const QString& call,
                 const QString& detail, TWebResponse* refusal);

    Options options_;
    TWebAccounts& accounts_;
    TWebAudit& audit_;
    TWebSessions sessions_;
    TWebRateLimit byAccount_;
    TWebRateLimit byAddress_;
    TWebAudioCache cache_;
};

// A JSON answer.
TWebResponse JsonResponse(int status, const QJsonDocument& doc);
// {"error": code, "message": text}.
TWebResponse ErrorResponse(int status, const QString& code, const QString& message);
