/*
 * Turns one request into one answer. Paths outside /api/ lead to a fixed set of pages and need no
 * session; the sign-in creates one; the other API paths need a session and, unless the method is
 * GET or HEAD, a matching CSRF token before they are routed. The account is looked up again for
 * each such request, so a changed role or channel list counts from the next request on. Signing in
 * or out, playing, downloading and editing a comment write their audit entry first and are refused
 * when that fails. Sound is answered as a cached file with offset and length, not as bytes in the
 * body.
 */
#include "web/WebApi.h"

#include "kernel/CallLength.h"

#include "kernel/Channels.h"
#include "kernel/OleDate.h"
#include "platform/files/SafeFile.h"
#include "web/WebRequestParts.h"
#include "web/WebSearch.h"
#include "web/WebTexts.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>

#include <sndfile.h>

#include <cmath>

namespace {

const QByteArray kCsrfHeader = "x-csrf-token";

// Gives audit entries their name for a call, such as "03.09.24/17". Play, download and comment
// entries share it, so one string finds what was done with a call.
QString callName(const QString& dayName, qint64 recNo)
{
    return QStringLiteral("%1/%2").arg(dayName).arg(recNo);
}

// The value of one cookie from a Cookie header.
QByteArray cookieValue(const QByteArray& header, const QByteArray& name)
{
    // Browsers send "a=1; b=2", so parts after the first begin with a space that has to go.
    // Comparing with the '=' included keeps a cookie "ab" from answering for "a". The first match
    // wins, and an absent cookie gives an empty value.
    for (QByteArray part : header.split(';')) {
        part = part.trimmed();
        if (part.startsWith(name + '='))
            return part.mid(name.size() + 1);
    }
    return {};
}

// HttpOnly hides the id from page scripts, which is why the CSRF token travels in the JSON answers
// instead. A maxAge of 0 makes the browser delete the cookie; path and name must then be the same
// as when it was set, so sign-in and sign-out both build it here.
QByteArray sessionCookie(const QByteArray& value, int maxAge, bool tls)
{
    QByteArray c = QByteArray(TWebApi::kCookieName) + '=' + value
        + "; Path=/; HttpOnly; SameSite=Strict; Max-Age=" + QByteArray::number(maxAge);
    // Browsers do not accept a Secure cookie over plain HTTP from an ordinary host, so the
    // attribute is added only for TLS requests.
    if (tls)
        c += "; Secure";
    return c;
}

// "hh:mm" into seconds of the day; -1 when it is not that.
int parseClock(const QString& text)
{
    const QStringList p = text.split(QLatin1Char(':'));
    if (p.size() != 2 || p[0].size() != 2 || p[1].size() != 2)
        return -1;
    bool okH = false, okM = false;
    const int h = p[0].toInt(&okH), m = p[1].toInt(&okM);
    // "24:00" is accepted as the end of the day and gives 86400, while "24:01" is refused.
    if (!okH || !okM || h < 0 || h > 24 || m < 0 || m > 59 || (h == 24 && m != 0))
        return -1;
    // "09:30" gives 9 * 3600 + 30 * 60 = 34200. "9:30" has already failed the two-digit test.
    return h * 3600 + m * 60;
}

// Day lists, single calls, edited comments and search hits all use this one form, so a field added
// here appears in all of them. The start carries no time zone, and c.length is a fraction of a day
// that becomes seconds here.
QJsonObject callJson(const QString& dayName, const TWebCall& c)
{
    return QJsonObject{
        {QStringLiteral("day"), dayName},
        {QStringLiteral("recno"), c.recNo},
        {QStringLiteral("channel"), c.row.channel},
        {QStringLiteral("start"), FromOleDate(c.row.startTime).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))},
        {QStringLiteral("length"), double(CallSeconds(c.length))},
        {QStringLiteral("telno"), c.row.telNo},
        {QStringLiteral("comment"), c.row.comment}};
}

// Expects a status other than Ok. The two 404 answers use fixed texts, the others pass on the
// message of the failed call. Busy is a 503 because the same request may succeed later. The switch
// has no default, so a compiler can point out a status added without an answer.
TWebResponse statusError(TCallStatus s, const QString& error)
{
    switch (s) {
    case TCallStatus::NoTable:
        return ErrorResponse(404, QStringLiteral("no-day"), QStringLiteral("there is no table of that day"));
    case TCallStatus::NoRecord:
        return ErrorResponse(404, QStringLiteral("no-call"), QStringLiteral("there is no such call"));
    case TCallStatus::Damaged: return ErrorResponse(500, QStringLiteral("damaged"), error);
    case TCallStatus::Busy: return ErrorResponse(503, QStringLiteral("busy"), error);
    case TCallStatus::BadValue: return ErrorResponse(400, QStringLiteral("bad-value"), error);
    case TCallStatus::WriteFailed: return ErrorResponse(507, QStringLiteral("write-failed"), error);
    case TCallStatus::Ok: break;
    }
    return ErrorResponse(500, QStringLiteral("internal"), error);
}

// The peaks of a WAV file in `points` buckets, 0..1.
bool wavePeaks(const QString& wav, int points, QJsonArray* out, double* seconds)
{
    // libsndfile wants the format field to be zero when a file is opened for reading, hence the
    // braces.
    SF_INFO info{};
    SNDFILE* sf = sf_open(QFile::encodeName(wav).constData(), SFM_READ, &info);
    if (!sf)
        return false;
    *seconds = info.samplerate > 0 ? double(info.frames) / info.samplerate : 0;
    // Rounding up makes the buckets reach the end of the sound: 1000 frames in 600 points give 2
    // frames each, and the loop stops after 500 peaks, so there may be fewer peaks than points.
    // The minimum of 1 keeps the buffer usable for a sound with no frames. points must be above
    // zero, which waveform's clamp sees to.
    const sf_count_t perPoint = std::max<sf_count_t>(1, (info.frames + points - 1) / points);
    std::vector<short> buf(size_t(perPoint) * size_t(std::max(1, info.channels)));
    for (int i = 0; i < points; ++i) {
        // The count is in frames, one sample per channel each, so the buffer and the inner loop
        // multiply by the channels. The last bucket may be shorter than perPoint, and reading only
        // up to got keeps samples of the bucket before out of it.
        const sf_count_t got = sf_readf_short(sf, buf.data(), perPoint);
        if (got <= 0)
            break;
        int peak = 0;
        // A bucket's peak is the loudest sample of any channel. Widening to int first lets -32768
        // become 32768, which a short cannot hold.
        for (sf_count_t k = 0; k < got * info.channels; ++k)
            peak = std::max(peak, std::abs(int(buf[size_t(k)])));
        // Dividing by 32768 maps the largest value to 1: a peak of 16384 gives 0.5, and 1000 gives
        // 0.0305, rounded to 0.031. Three decimals keep the JSON short.
        out->append(std::round(peak / 32768.0 * 1000.0) / 1000.0);
    }
    sf_close(sf);
    return true;
}

} // namespace

TWebResponse JsonResponse(int status, const QJsonDocument& doc)
{
    TWebResponse r;
    r.status = status;
    r.body = doc.toJson(QJsonDocument::Compact);
    return r;
}

// The code is a fixed word for programs to test, the message a sentence for people. Changing a
// code changes the interface, changing a message does not.
TWebResponse ErrorResponse(int status, const QString& code, const QString& message)
{
    return JsonResponse(
        status, QJsonDocument(QJsonObject{{QStringLiteral("error"), code}, {QStringLiteral("message"), message}}));
}

// accounts is used by reference, so it must outlive this object. An address is allowed four times
// the failures of one account: with loginFailures at 5, a user name is held back after 5 and an
// address after 20.
TWebApi::TWebApi(const Options& options, TWebAccounts& accounts, TWebAudit& audit, const QString& sessionsFile)
    : options_(options)
    , accounts_(accounts)
    , audit_(audit)
    , sessions_(sessionsFile, options.sessionMinutes, options.sessionClock)
    , byAccount_(options.loginFailures, options.loginWindow, options.rateClock)
    , byAddress_(options.loginFailures * 4, options.loginWindow, options.rateClock)
    , cache_(options.cacheDir)
{
    sessions_.Load();
}

// Goes from the cookie to the session and from its user name to the account. Each step may fail,
// and Handle answers nullopt with a 401.
std::optional<TWebApi::Caller> TWebApi::signedIn(const TWebRequest& r)
{
    const QByteArray id = cookieValue(r.Header("cookie"), kCookieName);
    const std::optional<TWebSession> s = sessions_.Find(id);
    if (!s)
        return std::nullopt;
    // A removed account ends its sessions at once.
    const std::optional<TWebAccount> account = accounts_.Find(s->user);
    if (!account) {
        sessions_.RemoveUser(s->user);
        return std::nullopt;
    }
    // The account is a copy, so role and channels stay the same for the whole request even if the
    // users file changes meanwhile.
    return Caller{id, *account};
}

// Writes one audit entry. On false *refusal holds a finished 503, which the caller returns instead
// of acting, so an action is not carried out unrecorded. The user is passed separately because a
// failed sign-in has no Caller.
bool TWebApi::audited(const TWebRequest& r, const QString& user, const QString& event, const QString& call,
                      const QString& detail, TWebResponse* refusal)
{
    QString error;
    if (audit_.Append(TAuditEntry{user, r.peer, event, call, detail}, &error))
        return true;
    *refusal = ErrorResponse(503, QStringLiteral("audit"), QStringLiteral("the audit log cannot be written: ") + error);
    return false;
}

TWebResponse TWebApi::Handle(const TWebRequest& r)
{
    TWebResponse out;
    if (!r.path.startsWith(QLatin1String("/api/")))
        out = page(r);
    else if (r.path == QLatin1String("/api/login")) {
        // The sign-in stands before the session check since there is no session yet; for the same
        // reason it is not asked for a CSRF token.
        out = r.method == "POST" ? login(r) : ErrorResponse(405, QStringLiteral("method"), QStringLiteral("use POST"));
    } else {
        const std::optional<Caller> c = signedIn(r);
        if (!c) {
            out = ErrorResponse(401, QStringLiteral("signed-out"), QStringLiteral("sign in first"));
        } else if (r.method != "GET" && r.method != "HEAD"
                   && !TWebSessions::CsrfMatches(c->sessionId, r.Header(kCsrfHeader.constData()))) {
            // Reached by methods such as POST and PUT. A browser adds the cookie to a request by
            // itself but not this header, so the header shows that the request comes from a page
            // that was given the token.
            out = ErrorResponse(403, QStringLiteral("csrf"), QStringLiteral("the request carries no valid CSRF token"));
        } else {
            // mid(5) drops "/api/": "/api/calls/03.09.24/17/audio" becomes "calls", "03.09.24",
            // "17", "audio".
            const QStringList parts = r.path.mid(5).split(QLatin1Char('/'));
            const bool get = r.method == "GET" || r.method == "HEAD";
            // Path and method are matched together, so a known path with the wrong method ends in
            // the 404 at the bottom.
            if (parts == QStringList{QStringLiteral("logout")} && r.method == "POST")
                out = logout(r, *c);
            else if (parts == QStringList{QStringLiteral("session")} && get)
                out = session(r, *c);
            else if (parts == QStringList{QStringLiteral("days")} && get)
                out = days(*c);
            else if (parts.size() == 3 && parts[0] == QLatin1String("days") && parts[2] == QLatin1String("calls")
                     && get) {
                // The day from the path is parsed into a date before it reaches a handler; text
                // that is no day stops here with a 404.
                const std::optional<QDate> day = ParseDayName(parts[1]);
                out = day ? calls(r, *c, *day)
                          : ErrorResponse(404, QStringLiteral("bad-day"), QStringLiteral("a day is mm.dd.yy"));
            } else if (parts.size() >= 3 && parts.size() <= 4 && parts[0] == QLatin1String("calls"))
                out = call(r, *c, parts);
            else if (parts == QStringList{QStringLiteral("search")} && get)
                out = search(r, *c);
            else if (parts == QStringList{QStringLiteral("audit")} && get)
                out = auditPage(*c);
            else
                out = ErrorResponse(404, QStringLiteral("no-path"), QStringLiteral("no such path"));
        }
    }
    // Answers about calls and sessions are nobody's to keep.
    if (r.path.startsWith(QLatin1String("/api/")))
        out.AddHeader("Cache-Control", "no-store");
    // The headers from here on are added after routing, so errors and refusals carry them as well
    // as good answers.
    out.AddHeader("X-Content-Type-Options", "nosniff");
    out.AddHeader("X-Frame-Options", "DENY");
    out.AddHeader("Referrer-Policy", "no-referrer");
    // default-src 'self' also blocks inline scripts and styles, so page code has to stay in files
    // of its own. Sound may come from blob: addresses and images from data: ones.
    out.AddHeader(
        "Content-Security-Policy",
        "default-src 'self'; media-src 'self' blob:; img-src 'self' data:; frame-ancestors 'none'; form-action 'self'");
    // Browsers ignore this header over plain HTTP. 31536000 seconds are 365 days.
    if (r.tls)
        out.AddHeader("Strict-Transport-Security", "max-age=31536000");
    return out;
}

TWebResponse TWebApi::login(const TWebRequest& r)
{
    // A plain HTML form cannot send this content type, so a foreign page cannot post a sign-in
    // that way. startsWith lets a trailing "; charset=utf-8" pass.
    if (!r.Header("content-type").startsWith("application/json"))
        return ErrorResponse(415, QStringLiteral("json"), QStringLiteral("the sign-in takes a JSON body"));
    // A body that is not a JSON object gives an empty object, so both strings are empty and the
    // next check answers 400.
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    const QString user = o.value(QStringLiteral("user")).toString();
    const QString password = o.value(QStringLiteral("password")).toString();
    // The name is checked before it becomes a key of the failure counter and part of the audit
    // log, so arbitrary text gets into neither.
    if (user.isEmpty() || password.isEmpty() || !TWebAccounts::NameProblem(user).isEmpty())
        return ErrorResponse(400, QStringLiteral("bad-login"),
                             QStringLiteral("the sign-in needs a user and a password"));
    qint64 wait = 0;
    // Tested before Verify, so a held-back attempt costs no password hash. The second limiter is
    // asked only if the first allows, so wait comes from the one that refused. Such an attempt is
    // logged but not counted as a further failure.
    if (!byAccount_.Allowed(user, &wait) || !byAddress_.Allowed(r.peer, &wait)) {
        TWebResponse refusal;
        if (!audited(r, user, QStringLiteral("login-failed"), {}, QStringLiteral("too many attempts"), &refusal))
            return refusal;
        TWebResponse out = ErrorResponse(429, QStringLiteral("too-many"),
                                         QStringLiteral("too many failed sign-ins; wait and try again"));
        out.AddHeader("Retry-After", QByteArray::number(wait));
        return out;
    }
    const std::optional<TWebAccount> account = accounts_.Verify(user, password);
    TWebResponse refusal;
    if (!account) {
        // Counted before the audit entry is tried, so failures add up even while the log cannot be
        // written.
        byAccount_.Failed(user);
        byAddress_.Failed(r.peer);
        if (!audited(r, user, QStringLiteral("login-failed"), {}, {}, &refusal))
            return refusal;
        // An unknown user and a wrong password get the same answer; Verify does not tell them
        // apart either.
        return ErrorResponse(401, QStringLiteral("wrong-login"), QStringLiteral("wrong user name or password"));
    }
    // Comes before Create: without its entry in the log no session is started.
    if (!audited(r, user, QStringLiteral("login"), {}, {}, &refusal))
        return refusal;
    // Only the account's count is cleared. The failures of the address stay, so one good sign-in
    // does not wipe out attempts on other names from the same place.
    byAccount_.Succeeded(user);
    const QByteArray id = sessions_.Create(user);
    TWebResponse out = JsonResponse(
        200,
        QJsonDocument(QJsonObject{{QStringLiteral("user"), user},
                                  {QStringLiteral("role"), WebRoleName(account->role)},
                                  {QStringLiteral("csrf"), QString::fromLatin1(TWebSessions::CsrfToken(id))}}));
    // The cookie's lifetime is in seconds: a session of 30 minutes gives Max-Age=1800.
    out.AddHeader("Set-Cookie", sessionCookie(id, sessions_.Minutes() * 60, r.tls));
    return out;
}

TWebResponse TWebApi::logout(const TWebRequest& r, const Caller& c)
{
    TWebResponse refusal;
    if (!audited(r, c.account.name, QStringLiteral("logout"), {}, {}, &refusal))
        return refusal;
    // The session ends on the server, so a kept copy of the cookie no longer signs in. The empty
    // cookie below only tidies the browser. If the audit entry fails, the session stays open.
    sessions_.Remove(c.sessionId);
    TWebResponse out = JsonResponse(200, QJsonDocument(QJsonObject{{QStringLiteral("ok"), true}}));
    out.AddHeader("Set-Cookie", sessionCookie("", 0, r.tls));
    return out;
}

// Hands a page that already has its cookie the user, the role and the CSRF token again, without a
// new sign-in. The token is worked out from the session id, as in login.
TWebResponse TWebApi::session(const TWebRequest&, const Caller& c)
{
    QJsonArray channels;
    for (int ch : c.account.channels)
        channels.append(ch);
    return JsonResponse(200,
                        QJsonDocument(QJsonObject{
                            {QStringLiteral("user"), c.account.name},
                            {QStringLiteral("role"), WebRoleName(c.account.role)},
                            {QStringLiteral("channels"), channels},
                            {QStringLiteral("csrf"), QString::fromLatin1(TWebSessions::CsrfToken(c.sessionId))}}));
}

TWebResponse TWebApi::days(const Caller& c)
{
    QJsonArray list;
    // The same condition under which MayHear can refuse a channel; the two have to change
    // together.
    const bool limited = c.account.role == TWebRole::Listener && !c.account.channels.isEmpty();
    for (const TWebDay& d : WebCalls::ListDays(options_.dbDir)) {
        int count = d.calls;
        // The ready count covers all channels, so for a limited listener the day's calls are
        // listed through the filter and counted. That means listing each non-empty day, which the
        // other accounts are spared.
        if (limited && count > 0) {
            QList<TWebCall> calls;
            QString error;
            WebCalls::ListCalls(
                options_.dbDir, d.day, TDayCallQuery{}, [&](int ch) { return c.account.MayHear(ch); }, &calls, &error);
            count = int(calls.size());
        }
        QJsonObject o{{QStringLiteral("day"), d.name},
                      {QStringLiteral("date"), d.day.toString(Qt::ISODate)},
                      {QStringLiteral("calls"), count}};
        // A day with an error stays in the list and carries the message, so it does not silently
        // disappear.
        if (!d.error.isEmpty())
            o.insert(QStringLiteral("error"), d.error);
        list.append(o);
    }
    return JsonResponse(200, QJsonDocument(list));
}

TWebResponse TWebApi::calls(const TWebRequest& r, const Caller& c, const QDate& day)
{
    TDayCallQuery q;
    if (r.query.contains(QStringLiteral("sort"))) {
        q.sort = r.query.value(QStringLiteral("sort"));
        // Checked against the known fields before it goes into the query; without the parameter
        // the query's own default order applies.
        if (!WebCalls::IsSortField(q.sort))
            return ErrorResponse(400, QStringLiteral("bad-sort"),
                                 QStringLiteral("sort is StartTime, LenTime, Chanel, TelNo or Comment"));
    }
    q.desc = r.query.value(QStringLiteral("desc")) == QLatin1String("1");
    if (r.query.contains(QStringLiteral("channel"))) {
        const std::optional<qint64> ch = ParseRecordNumber(r.query.value(QStringLiteral("channel")));
        // The range is checked on the 64-bit value, before the cast to int could cut a large
        // number down to a valid channel.
        if (!ch || *ch < 1 || *ch > MaxChannels)
            return ErrorResponse(400, QStringLiteral("bad-channel"),
                                 QStringLiteral("channel is 1 to %1").arg(MaxChannels));
        // Asking for a channel that is not granted is refused openly, whereas a list without the
        // parameter just leaves such calls out.
        if (!c.account.MayHear(int(*ch)))
            return ErrorResponse(403, QStringLiteral("channel"), QStringLiteral("that channel is not granted to you"));
        q.channel = int(*ch);
    }
    // Each name is paired with the query field it fills, so both share one check. "from=09:30"
    // sets fromSecond to 34200; a missing parameter leaves its field at the default.
    for (const auto& [key, target] :
         {std::pair{QStringLiteral("from"), &q.fromSecond}, std::pair{QStringLiteral("to"), &q.toSecond}})
        if (r.query.contains(key)) {
            const int s = parseClock(r.query.value(key));
            if (s < 0)
                return ErrorResponse(400, QStringLiteral("bad-time"), QStringLiteral("%1 is hh:mm").arg(key));
            *target = s;
        }
    QList<TWebCall> list;
    QString error;
    const TCallStatus s = WebCalls::ListCalls(
        options_.dbDir, day, q, [&](int ch) { return c.account.MayHear(ch); }, &list, &error);
    if (s != TCallStatus::Ok)
        return statusError(s, error);
    QJsonArray rows;
    // The name is built from the parsed date, not taken from the request, and has the form that
    // the single-call paths expect.
    const QString dayName = day.toString(QStringLiteral("MM.dd.yy"));
    for (const TWebCall& call : list)
        rows.append(callJson(dayName, call));
    return JsonResponse(200, QJsonDocument(rows));
}

// Handle passes three or four parts, so parts[1] and parts[2] exist. Audio, waveform, download and
// comment all come through here and rely on its channel check.
TWebResponse TWebApi::call(const TWebRequest& r, const Caller& c, const QStringList& parts)
{
    const std::optional<QDate> day = ParseDayName(parts[1]);
    const std::optional<qint64> recNo = ParseRecordNumber(parts[2]);
    if (!day || !recNo)
        return ErrorResponse(404, QStringLiteral("bad-call"), QStringLiteral("a call is /api/calls/mm.dd.yy/number"));
    TWebCall found;
    QString error;
    const TCallStatus s = WebCalls::LoadCall(options_.dbDir, *day, *recNo, &found, &error);
    if (s != TCallStatus::Ok)
        return statusError(s, error);
    // The channel is known only from the row, so the call is loaded first. A call that does not
    // exist is therefore a 404, one on a channel not granted a 403.
    if (!c.account.MayHear(found.row.channel))
        return ErrorResponse(403, QStringLiteral("channel"), QStringLiteral("that channel is not granted to you"));
    const bool get = r.method == "GET" || r.method == "HEAD";
    // A path with a trailing slash has an empty fourth part and is treated like the call itself.
    const QString what = parts.size() == 4 ? parts[3] : QString();
    if (what.isEmpty() && get)
        return JsonResponse(200, QJsonDocument(callJson(parts[1], found)));
    if (what == QLatin1String("audio") && get)
        return audio(r, c, parts[1], found);
    if (what == QLatin1String("waveform") && get)
        return waveform(r, c, parts[1], found);
    if (what == QLatin1String("download") && get)
        return download(r, c, parts[1], found);
    if (what == QLatin1String("comment") && r.method == "PUT")
        return comment(r, c, *day, found);
    return ErrorResponse(404, QStringLiteral("no-path"), QStringLiteral("no such path"));
}

TWebResponse TWebApi::audio(const TWebRequest& r, const Caller& c, const QString& dayName, const TWebCall& call)
{
    QString path, error;
    // The sound has to be prepared before the range is read, since ranges are resolved against the
    // finished file's size.
    if (!cache_.Prepare(options_.dbDir, dayName, call, TExportFormat::Wav, &path, &error))
        return ErrorResponse(500, QStringLiteral("no-sound"), error);
    const qint64 size = QFileInfo(path).size();
    const THttpRange range = ParseRange(QString::fromLatin1(r.Header("range")), size);
    // One playback asks for many ranges: its first request (from the start) is the one logged.
    if (range.kind == THttpRange::Whole || (range.kind == THttpRange::Part && range.first == 0)) {
        TWebResponse refusal;
        if (!audited(r, c.account.name, QStringLiteral("play"), callName(dayName, call.recNo), {}, &refusal))
            return refusal;
    }
    TWebResponse out;
    out.contentType = "audio/wav";
    out.AddHeader("Accept-Ranges", "bytes");
    out.file = path;
    if (range.kind == THttpRange::Unsatisfiable) {
        out = ErrorResponse(416, QStringLiteral("range"), QStringLiteral("the range lies outside the sound"));
        out.AddHeader("Content-Range", "bytes */" + QByteArray::number(size));
        return out;
    }
    // Both ends of a range count: bytes 0 to 499 of 8000 give offset 0, length 500 and "bytes
    // 0-499/8000".
    if (range.kind == THttpRange::Part) {
        out.status = 206;
        out.offset = range.first;
        out.length = range.Length();
        out.AddHeader("Content-Range",
                      QStringLiteral("bytes %1-%2/%3").arg(range.first).arg(range.last).arg(size).toLatin1());
    } else {
        out.length = size;
    }
    return out;
}

// Needs no audit entry of its own and so leaves the caller unnamed; call() has already checked the
// channel.
TWebResponse TWebApi::waveform(const TWebRequest& r, const Caller&, const QString& dayName, const TWebCall& call)
{
    QString path, error;
    if (!cache_.Prepare(options_.dbDir, dayName, call, TExportFormat::Wav, &path, &error))
        return ErrorResponse(500, QStringLiteral("no-sound"), error);
    bool ok = false;
    // 10 becomes 16 and 9999 becomes 4000, which bounds the work and keeps the divisor in
    // wavePeaks above zero. Text that is no number would clamp to 16, but ok is then false and 600
    // is used below.
    const int points = std::clamp(r.query.value(QStringLiteral("points"), QStringLiteral("600")).toInt(&ok), 16, 4000);
    QJsonArray peaks;
    double seconds = 0;
    if (!wavePeaks(path, ok ? points : 600, &peaks, &seconds))
        return ErrorResponse(500, QStringLiteral("no-sound"), QStringLiteral("the sound cannot be read"));
    return JsonResponse(
        200, QJsonDocument(QJsonObject{{QStringLiteral("seconds"), seconds}, {QStringLiteral("peaks"), peaks}}));
}

TWebResponse TWebApi::download(const TWebRequest& r, const Caller& c, const QString& dayName, const TWebCall& call)
{
    // MayEditComments stands here for "supervisor or higher". It is tested first, so a listener's
    // request does not cause a file to be made.
    if (!c.account.MayEditComments())
        return ErrorResponse(403, QStringLiteral("role"), QStringLiteral("downloads are for supervisors"));
    const QString format = r.query.value(QStringLiteral("format"), QStringLiteral("wav"));
    if (format != QLatin1String("wav") && format != QLatin1String("mp3"))
        return ErrorResponse(400, QStringLiteral("bad-format"), QStringLiteral("format is wav or mp3"));
    const TExportFormat f = format == QLatin1String("mp3") ? TExportFormat::Mp3 : TExportFormat::Wav;
    QString path, error;
    // Prepared before the entry is written, so a sound that cannot be made is not logged as a
    // download.
    if (!cache_.Prepare(options_.dbDir, dayName, call, f, &path, &error))
        return ErrorResponse(500, QStringLiteral("no-sound"), error);
    TWebResponse refusal;
    if (!audited(r, c.account.name, QStringLiteral("download"), callName(dayName, call.recNo), format, &refusal))
        return refusal;
    TWebResponse out;
    out.contentType = f == TExportFormat::Mp3 ? "audio/mpeg" : "audio/wav";
    out.file = path;
    out.length = QFileInfo(path).size();
    // The name is made from the row's own values (time, channel): nothing from the request reaches it.
    const QString name = ExportNames::DefaultName(FromOleDate(call.row.startTime), call.row.channel, f);
    // A quotation mark would end the quoted file name early, so it becomes an underscore.
    out.AddHeader("Content-Disposition", "attachment; filename=\"" + name.toLatin1().replace('"', '_') + "\"");
    return out;
}

TWebResponse TWebApi::comment(const TWebRequest& r, const Caller& c, const QDate& day, const TWebCall& call)
{
    if (!c.account.MayEditComments())
        return ErrorResponse(403, QStringLiteral("role"), QStringLiteral("comments are changed by supervisors"));
    const QJsonObject o = QJsonDocument::fromJson(r.body).object();
    // Tells a missing comment from an empty one: {"comment": ""} is a string and clears the text,
    // while a number or a broken body is refused.
    if (!o.value(QStringLiteral("comment")).isString())
        return ErrorResponse(400, QStringLiteral("bad-value"), QStringLiteral("the body is {\"comment\": text}"));
    QString text = o.value(QStringLiteral("comment")).toString();
    // Control characters become spaces one for one, so a line break and a tab give two spaces.
    // This comes before the audit entry, so the log shows the text as it will be stored.
    for (QChar& ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
            ch = QLatin1Char(' ');
    const QString dayName = day.toString(QStringLiteral("MM.dd.yy"));
    TWebResponse refusal;
    // Old and new text are logged before the change, so a comment is not replaced without a record
    // of what it was. If the entry fails, the row stays untouched.
    if (!audited(r, c.account.name, QStringLiteral("comment"), callName(dayName, call.recNo),
                 QStringLiteral("\"%1\" -> \"%2\"").arg(call.row.comment, text), &refusal))
        return refusal;
    QString error;
    const TCallStatus s = WebCalls::SetComment(options_.dbDir, day, call.recNo, text, &error);
    if (s != TCallStatus::Ok) {
        // The entry above announced the change; this one says it did not happen.
        audited(r, c.account.name, QStringLiteral("comment-failed"), callName(dayName, call.recNo), error, &refusal);
        // The client learns why the change failed even if the second entry could not be written;
        // that result is left unused.
        return statusError(s, error);
    }
    // The answer is the row loaded earlier with the new text, without reading the table again.
    TWebCall changed = call;
    changed.row.comment = text;
    return JsonResponse(200, QJsonDocument(callJson(dayName, changed)));
}

TWebResponse TWebApi::search(const TWebRequest& r, const Caller& c)
{
    TCallQuery q;
    QString error;
    if (!WebSearch::ParseQuery(r.query, &q, &error))
        return ErrorResponse(400, QStringLiteral("bad-search"), error);
    const bool limited = c.account.role == TWebRole::Listener && !c.account.channels.isEmpty();
    if (!q.channels.isEmpty() && !c.account.MayHear(q.channels.first()))
        return ErrorResponse(403, QStringLiteral("channel"), QStringLiteral("that channel is not granted to you"));
    // Narrowing the query itself, not only the hits, makes the search look for granted channels
    // from the start.
    if (q.channels.isEmpty() && limited)
        q.channels = c.account.channels;
    const TCallResult found =
        WebSearch::Search(TCallFolders{options_.dbDir, options_.backupDir, options_.archiveDir}, q);
    // Both cases are a 503, but "rebuilding" has a code of its own so that a client can tell
    // waiting from an index that failed.
    if (found.state != TCallResult::State::Ready)
        return ErrorResponse(
            503, found.state == TCallResult::State::Rebuilding ? QStringLiteral("rebuilding") : QStringLiteral("index"),
            found.error);
    // Indexed by the table's kind, so the order must follow the values of TCallSourceKind.
    static const char* const kinds[] = {"main", "backup", "archive"};
    QJsonArray hits;
    for (const TCallHit& h : found.hits) {
        // Checked for each hit as well, whatever channels the query named.
        if (!c.account.MayHear(h.row.channel))
            continue;
        TWebCall call;
        call.recNo = h.row.recNo;
        call.row.channel = h.row.channel;
        call.row.startTime = h.row.startTime;
        call.row.telNo = h.row.telNo;
        call.row.comment = h.row.comment;
        // callJson expects a fraction of a day: 90 seconds become 90 / 86400, about 0.00104.
        call.length = h.row.lenSeconds / 86400.0;
        const QString name = QFileInfo(h.table.path).fileName();
        // A day table's file name is 12 characters long, 8 for the day and 4 for the dot and
        // extension, so left(8) is the day.
        QJsonObject o = callJson(name.left(8), call);
        o.insert(QStringLiteral("source"), QLatin1String(kinds[int(h.table.kind)]));
        // Only a day of the main database can be opened here.
        if (h.table.kind != TCallSourceKind::Main || !ParseDayName(name.left(8)) || name.size() != 12)
            o.remove(QStringLiteral("day"));
        hits.append(o);
    }
    return JsonResponse(
        200, QJsonDocument(QJsonObject{{QStringLiteral("total"), found.total}, {QStringLiteral("hits"), hits}}));
}

TWebResponse TWebApi::auditPage(const Caller& c)
{
    if (!c.account.IsAdministrator())
        return ErrorResponse(403, QStringLiteral("role"), QStringLiteral("the audit log is for administrators"));
    QJsonArray list;
    QString error;
    const QList<TAuditRecord> records = audit_.Read(&error);
    // Sends at most the newest 500, oldest first: of 1200 records it starts at index 700. With 20
    // the difference is -480, which max turns into 0; the signed type is needed for that.
    for (qsizetype i = std::max<qsizetype>(0, records.size() - 500); i < records.size(); ++i) {
        const TAuditRecord& e = records[i];
        list.append(QJsonObject{{QStringLiteral("seq"), e.seq},
                                {QStringLiteral("time"), e.time},
                                {QStringLiteral("user"), e.user},
                                {QStringLiteral("from"), e.from},
                                {QStringLiteral("event"), e.event},
                                {QStringLiteral("call"), e.call},
                                {QStringLiteral("detail"), e.detail}});
    }
    // The result of the check goes out beside the entries with status 200, so a log with a problem
    // can still be read and the problem seen.
    const TAuditCheck check = audit_.Verify();
    return JsonResponse(200,
                        QJsonDocument(QJsonObject{{QStringLiteral("entries"), list},
                                                  {QStringLiteral("intact"), check.ok},
                                                  {QStringLiteral("problem"), check.problem}}));
}

TWebResponse TWebApi::page(const TWebRequest& r)
{
    if (r.method != "GET" && r.method != "HEAD")
        return ErrorResponse(405, QStringLiteral("method"), QStringLiteral("use GET"));
    // Only these two exact paths pass, so mid(7, 2) is "en" or "ru" and no other text of the
    // request reaches the folder name. shareDir must end in a slash, here and for the pages below.
    if (r.path == QLatin1String("/texts/en.json") || r.path == QLatin1String("/texts/ru.json"))
        return JsonResponse(
            200, QJsonDocument(WebTexts::Table(r.path.mid(7, 2), options_.shareDir + QStringLiteral("../lng/"))));
    // The pages are a fixed set: a name not in it is never looked up on disk.
    static const QHash<QString, QPair<QString, QByteArray>> files = {
        {QStringLiteral("/"), {QStringLiteral("index.html"), "text/html; charset=utf-8"}},
        {QStringLiteral("/index.html"), {QStringLiteral("index.html"), "text/html; charset=utf-8"}},
        {QStringLiteral("/app.js"), {QStringLiteral("app.js"), "text/javascript; charset=utf-8"}},
        {QStringLiteral("/style.css"), {QStringLiteral("style.css"), "text/css; charset=utf-8"}},
        {QStringLiteral("/icon.svg"), {QStringLiteral("icon.svg"), "image/svg+xml"}},
    };
    const auto it = files.constFind(r.path);
    if (it == files.cend())
        return ErrorResponse(404, QStringLiteral("no-path"), QStringLiteral("no such page"));
    TWebResponse out;
    QString error;
    // Read from disk at each request, so a replaced page is served without a restart.
    if (!ReadRegularFile(options_.shareDir + it->first, &out.body, &error, 4 << 20))
        return ErrorResponse(500, QStringLiteral("no-page"), error);
    out.contentType = it->second;
    // no-cache lets the browser keep a copy but makes it ask before using it, unlike the no-store
    // of the API answers.
    out.AddHeader("Cache-Control", "no-cache");
    return out;
}
