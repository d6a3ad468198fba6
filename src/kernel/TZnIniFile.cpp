/*
 * Gives typed access to one ini file through a program-wide cache of parsed documents under a
 * single lock. A read goes through readLocked, where load parses the file again only when its
 * stamp has changed. A write goes through modify and modifyLocked, which change a copy, write the
 * whole file and only then renew the cache. Between BeginBatch and CommitBatch, reads and writes
 * work on the batch's own document, and the file is written at most once, at the commit. Problems
 * met under the lock are parked per thread and reported after its release.
 */
#include "kernel/TZnIniFile.h"

#include "kernel/IniDocument.h"
#include "kernel/OleDate.h"
#include "platform/files/SafeFile.h"
#include "kernel/TCStr.h"
#include "kernel/ErrorNotifier.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The text of a file while a batch writes it.
struct TZnIniFile::Batch {
    IniDocument doc;
    bool usable = true; // false: the file could not be read, so it is never overwritten
    QString problem; // why it could not be read
    bool changed = false;
};

namespace {

// A larger file is not a configuration file: it reads as empty and is never rewritten.
constexpr qint64 kMaxIniBytes = qint64(64) * 1024 * 1024;
constexpr int kMaxCachedFiles = 48;

struct CachedFile {
    // The file's stamp when doc was read or written; load parses again once the file's present
    // stamp differs.
    TFileStamp stamp;
    IniDocument doc;
    bool usable = true; // false: unreadable, too large or no regular file, so never overwritten
    QString problem; // why it is not usable
    quint64 lastUse = 0;
};

// A problem found while the lock was held, reported once it is released: a report may show a box whose event
// loop reads configuration files again.
thread_local QString pendingProblem;
thread_local bool pendingIsWrite = false; // the problem is a failed write, not a read

// The same problem is reported at most once a minute: a file that cannot be written (a full disk) is tried
// again on every change, many times a second on a busy recorder.
constexpr qint64 kRepeatReportMs = 60000;

bool reportedRecently(const QString& key)
{
    static QMutex mutex;
    static QHash<QString, qint64> last;
    static QElapsedTimer clock;
    QMutexLocker lock(&mutex);
    if (!clock.isValid())
        clock.start();
    const qint64 now = clock.elapsed();
    const auto it = last.constFind(key);
    // The stored time is not renewed here, so a problem that keeps coming back is shown again
    // after 60 seconds instead of being silenced for as long as it lasts.
    if (it != last.constEnd() && now - it.value() < kRepeatReportMs)
        return true;
    if (last.size() > 256)
        last.clear();
    last.insert(key, now);
    return false;
}

void reportPendingProblem()
{
    if (pendingProblem.isEmpty())
        return;
    // The text is taken out and the pending state cleared before ShowError, because its event loop
    // may read ini files and come back into this function.
    const QString text = std::move(pendingProblem);
    const QString step = pendingIsWrite ? QStringLiteral("WriteIniFile") : QStringLiteral("ReadIniFile");
    pendingProblem.clear();
    pendingIsWrite = false;
    if (!reportedRecently(step + text))
        ShowError(step, text);
}

QMutex& iniLock()
{
    static QMutex m;
    return m;
}

QHash<QString, CachedFile>& cache()
{
    static QHash<QString, CachedFile> c;
    return c;
}

quint64 useCounter = 0;

void trimCache()
{
    auto& c = cache();
    while (c.size() > kMaxCachedFiles) {
        auto oldest = c.begin();
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it->lastUse < oldest->lastUse)
                oldest = it;
        c.erase(oldest);
    }
}

// Reads and parses a file that exists: only a regular file of at most kMaxIniBytes, opened without blocking.
void readDocument(const QString& name, const TFileStamp& st, CachedFile& f)
{
    // Stays false on both early returns below and is set again only after the parse, so a file
    // that could not be read is not taken for an empty one.
    f.usable = false;
    if (st.size > kMaxIniBytes) {
        f.problem = QStringLiteral("'%1' is too large for a configuration file (%2 bytes)").arg(name).arg(st.size);
        return;
    }
    QByteArray bytes;
    if (!ReadRegularFile(name, &bytes, &f.problem, kMaxIniBytes))
        return;
    f.doc = IniDocument::Parse(bytes);
    f.usable = true;
}

// The current document of a file; the lock is held by the caller.
CachedFile& load(const QString& name)
{
    // The returned reference points into the hash: it must be used under the same lock and not
    // after another insertion or removal.
    const TFileStamp st = FileStampOf(name);
    auto& c = cache();
    auto it = c.find(name);
    if (it == c.end() || !(it->stamp == st)) {
        CachedFile f;
        f.stamp = st;
        // A file that does not exist skips the read and keeps usable at true with an empty
        // document, so the first write can create it.
        if (st.exists)
            readDocument(name, st, f);
        // Reached only when the file is read anew, so a cached unusable entry does not raise its
        // problem again on each access.
        if (!f.problem.isEmpty()) {
            pendingProblem = f.problem;
            pendingIsWrite = false;
        }
        it = c.emplace(name, std::move(f));
        trimCache();
        it = c.find(name);
    }
    it->lastUse = ++useCounter;
    return *it;
}

template <typename T>
T readLocked(const QString& name, const TZnIniFile::Batch* batch, const std::function<T(const IniDocument&)>& f)
{
    // The batch's document belongs to the batch and not to the cache, so it is read without the
    // lock.
    if (batch)
        return f(batch->doc);
    T result;
    {
        QMutexLocker lock(&iniLock());
        result = f(load(name).doc);
    }
    reportPendingProblem();
    return result;
}

// Applies a change and writes the file atomically. Nothing is written when the change reports no effect or the
// file could not be read. No fsync: configuration and list files are rewritten per key, many times a second on
// a busy recorder.
bool modifyLocked(const QString& name, TReplaceFile::LinkRule rule, const std::function<bool(IniDocument&)>& change)
{
    CachedFile& cf = load(name);
    if (!cf.usable)
        return false;
    // The change works on a copy, so the cached document still matches the file when nothing is
    // written.
    IniDocument doc = cf.doc;
    if (!change(doc))
        return true;
    QString error;
    if (!TReplaceFile::WriteWhole(name, doc.Serialize(), rule, &error)) {
        // Forgetting the entry makes the next access read what is really on disk. It also ends the
        // life of cf, which must not be used after this.
        cache().remove(name);
        pendingProblem = error;
        pendingIsWrite = true;
        return false;
    }
    cf.doc = std::move(doc);
    // With the new stamp, load recognises this write as its own and does not parse the file again.
    cf.stamp = FileStampOf(name);
    return true;
}

bool modifyFile(const QString& name, TReplaceFile::LinkRule rule, const std::function<bool(IniDocument&)>& change)
{
    bool ok = false;
    {
        QMutexLocker lock(&iniLock());
        ok = modifyLocked(name, rule, change);
    }
    reportPendingProblem();
    return ok;
}

// Takes an optional sign, then decimal digits or hexadecimal ones after '$' or "0x": "-$1F" gives
// -31 and "0x10" gives 16. On failure out is left untouched.
bool parseInteger(QString text, qint64* out)
{
    text = text.trimmed();
    bool neg = false;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QLatin1Char('+'))) {
        neg = text.startsWith(QLatin1Char('-'));
        text.remove(0, 1);
    }
    bool ok = false;
    qint64 v = 0;
    if (text.startsWith(QLatin1Char('$')))
        v = text.mid(1).toLongLong(&ok, 16);
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = text.mid(2).toLongLong(&ok, 16);
    else
        v = text.toLongLong(&ok, 10);
    if (!ok)
        return false;
    *out = neg ? -v : v;
    return true;
}

} // namespace

TZnIniFile::TZnIniFile(const QString& fileName, Kind kind)
    : fileName_(fileName)
    , kind_(kind)
{
}

QString TZnIniFile::Problem() const
{
    QMutexLocker lock(&iniLock());
    QString problem = load(fileName_).problem;
    pendingProblem.clear(); // the caller asked: it reports what it needs
    return problem;
}

bool TZnIniFile::modify(const std::function<bool(IniDocument&)>& change)
{
    // With an open batch the change reaches only the batch's document, so true says nothing yet
    // about the file; CommitBatch tells whether it was written. A change without effect also
    // counts as success.
    if (batch_) {
        if (!batch_->usable)
            return false;
        if (change(batch_->doc))
            batch_->changed = true;
        return true;
    }
    return modifyFile(
        fileName_,
        kind_ == Kind::Generated ? TReplaceFile::LinkRule::ReplaceLink : TReplaceFile::LinkRule::UpdateTarget, change);
}

QString TZnIniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const QString v =
        readLocked<QString>(fileName_, batch_.get(), [&](const IniDocument& d) { return d.Value(section, key); });
    // A null text means the key is missing; a key with an empty value returns that empty text and
    // not the default.
    return v.isNull() ? defaultValue : v;
}

bool TZnIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return modify([&](IniDocument& d) {
        // The old value is compared with the cleaned and trimmed form of the new one, so setting a
        // key to what it already holds costs no file write.
        const QString clean = IniDocument::CleanValue(value);
        const QString old = d.Value(section, key);
        if (!old.isNull() && old == clean.trimmed() && d.HasSection(section))
            return false; // unchanged: no rewrite
        d.SetValue(section, key, value);
        return true;
    });
}

bool TZnIniFile::WriteStrings(const QString& section, const KeyValues& values)
{
    return WriteSections({{section, values}});
}

bool TZnIniFile::WriteSections(const QList<QPair<QString, KeyValues>>& sections)
{
    // All sections go through one modify call and so cost one file write at most. A section
    // without pairs is skipped and not created.
    return modify([&](IniDocument& d) {
        bool changed = false;
        for (const auto& [section, values] : sections) {
            if (values.isEmpty())
                continue;
            changed = changed || !d.HasSection(section);
            for (const auto& kv : values) {
                const QString old = d.Value(section, kv.first);
                if (old.isNull() || old != IniDocument::CleanValue(kv.second).trimmed()) {
                    d.SetValue(section, kv.first, kv.second);
                    changed = true;
                }
            }
        }
        return changed;
    });
}

qint64 TZnIniFile::ReadInt64(const QString& section, const QString& key, qint64 defaultValue) const
{
    qint64 v = 0;
    // A missing key yields an empty text, which does not parse and so gives the default.
    return parseInteger(ReadString(section, key, QString()), &v) ? v : defaultValue;
}

bool TZnIniFile::WriteInt64(const QString& section, const QString& key, qint64 value)
{
    return WriteString(section, key, QString::number(value));
}

int TZnIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    qint64 v = 0;
    // 3000000000 is a valid number but beyond int, so it gives the default instead of a truncated
    // value.
    if (!parseInteger(ReadString(section, key, QString()), &v) || v < INT32_MIN || v > INT32_MAX)
        return defaultValue;
    return int(v);
}

bool TZnIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    return WriteString(section, key, QString::number(value));
}

bool TZnIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) const
{
    // Any number in int range other than 0 is true; a word such as "true" does not parse and gives
    // the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool TZnIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TZnIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) const
{
    // The NAN and INF texts that FloatText writes are not finite numbers, so they read back as the
    // default.
    return TCStr::TextToFloat(ReadString(section, key, QString()), defaultValue);
}

bool TZnIniFile::WriteFloat(const QString& section, const QString& key, double value)
{
    return WriteString(section, key, FloatText(value));
}

double TZnIniFile::ReadDateTime(const QString& section, const QString& key, double defaultValue) const
{
    double v = 0;
    return ParseDateTime(ReadString(section, key, QString()), &v) ? v : defaultValue;
}

bool TZnIniFile::WriteDateTime(const QString& section, const QString& key, double value)
{
    // A value without a valid date is written as an empty text, which ParseDateTime rejects, so
    // ReadDateTime then returns its default.
    return WriteString(section, key, DateTimeText(value));
}

QStringList TZnIniFile::ReadSection(const QString& section) const
{
    return readLocked<QStringList>(fileName_, batch_.get(), [&](const IniDocument& d) { return d.Keys(section); });
}

QStringList TZnIniFile::ReadSections() const
{
    return readLocked<QStringList>(fileName_, batch_.get(), [&](const IniDocument& d) { return d.SectionNames(); });
}

qsizetype TZnIniFile::SectionCount() const
{
    return readLocked<qsizetype>(fileName_, batch_.get(), [](const IniDocument& d) { return d.SectionCount(); });
}

QStringList TZnIniFile::ReadSectionsStartingWith(const QString& prefix) const
{
    return readLocked<QStringList>(fileName_, batch_.get(),
                                   [&](const IniDocument& d) { return d.SectionNamesStartingWith(prefix); });
}

QStringList TZnIniFile::ReadSectionValues(const QString& section) const
{
    return readLocked<QStringList>(fileName_, batch_.get(),
                                   [&](const IniDocument& d) { return d.KeyValueLines(section); });
}

bool TZnIniFile::SectionExists(const QString& section) const
{
    return readLocked<bool>(fileName_, batch_.get(), [&](const IniDocument& d) { return d.HasSection(section); });
}

bool TZnIniFile::ValueExists(const QString& section, const QString& key) const
{
    return readLocked<bool>(fileName_, batch_.get(),
                            [&](const IniDocument& d) { return !d.Value(section, key).isNull(); });
}

bool TZnIniFile::EraseSection(const QString& section)
{
    return modify([&](IniDocument& d) { return d.RemoveSection(section); });
}

bool TZnIniFile::DeleteKey(const QString& section, const QString& key)
{
    return modify([&](IniDocument& d) { return d.RemoveKey(section, key); });
}

QString TZnIniFile::FloatText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    char buf[64];
    // The sign is left out here and put in front below, as '-' or a space, so that both signs give
    // texts of the same length: 1234.5 becomes " 1.23450000000000E+0003".
    std::snprintf(buf, sizeof buf, "%.14E", std::fabs(value));
    // buf is "d.ddddddddddddddE+xx": widen the exponent to four digits.
    QString text = QString::fromLatin1(buf);
    const int e = text.indexOf(QLatin1Char('E'));
    const QString mantissa = text.left(e);
    const QChar expSign = text.at(e + 1);
    const int exponent = text.mid(e + 2).toInt();
    return QStringLiteral("%1%2E%3%4")
        .arg(value < 0 ? QLatin1Char('-') : QLatin1Char(' '))
        .arg(mantissa)
        .arg(expSign)
        .arg(exponent, 4, 10, QLatin1Char('0'));
}

QString TZnIniFile::DateTimeText(double oleDate)
{
    const QDateTime dt = FromOleDate(oleDate);
    if (!dt.isValid())
        return {};
    return dt.toString(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
}

bool TZnIniFile::ParseDateTime(const QString& text, double* oleDate)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*(?:(\d{1,4})/(\d{1,2})/(\d{1,2}))?\s*(?:(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?\s*$)"));
    const QRegularExpressionMatch m = re.match(text);
    // Date and time are both optional in the pattern, so a blank text matches it and has to be
    // refused separately.
    if (!m.hasMatch() || text.trimmed().isEmpty())
        return false;
    // Day zero of OLE dates: a time without a date becomes a plain fraction of a day, so "12:00"
    // gives 0.5.
    QDate date(1899, 12, 30);
    if (!m.captured(1).isEmpty()) {
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!date.isValid())
            return false;
    }
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        // When the seconds are left out, captured(6) is empty and toInt turns it into 0. Ranges
        // are left to isValid, which refuses "12:60".
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!time.isValid())
            return false;
    }
    *oleDate = ToOleDate(date, time);
    return true;
}

void TZnIniFile::DropCache()
{
    QMutexLocker lock(&iniLock());
    cache().clear();
}

void TZnIniFile::BeginBatch(BatchUse use)
{
    auto batch = std::make_shared<Batch>();
    {
        QMutexLocker lock(&iniLock());
        // A batch for writing takes the cached text over rather than copying it: a large file is held once.
        CachedFile& cf = load(fileName_);
        batch->usable = cf.usable;
        batch->problem = cf.problem;
        if (use == BatchUse::ForReading) {
            batch->doc = cf.doc;
        } else {
            batch->doc = std::move(cf.doc);
            // The entry must go with its text: its stamp would still match the file, and other
            // readers would be given the emptied document. They now load the file again and see
            // its old content until the commit.
            cache().remove(fileName_);
        }
    }
    reportPendingProblem();
    batch_ = std::move(batch);
}

bool TZnIniFile::CommitBatch(QString* why)
{
    // The batch leaves the object before anything can fail, so after any outcome reads and writes
    // go directly to the file again.
    const std::shared_ptr<Batch> batch = std::move(batch_);
    batch_.reset();
    if (!batch)
        return true;
    if (!batch->usable) {
        if (why)
            *why = batch->problem + QStringLiteral(" (left as it is)");
        return false;
    }
    if (!batch->changed)
        return true;
    // The lock covers both the write and the cache update, so no reader meets the new file with
    // the old entry. A failure is handed back through why and is not reported here.
    QMutexLocker lock(&iniLock());
    QString error;
    const TReplaceFile::LinkRule rule =
        kind_ == Kind::Generated ? TReplaceFile::LinkRule::ReplaceLink : TReplaceFile::LinkRule::UpdateTarget;
    if (!TReplaceFile::WriteWhole(fileName_, batch->doc.Serialize(), rule, &error)) {
        cache().remove(fileName_);
        if (why)
            *why = error;
        return false;
    }
    CachedFile f;
    // The stamp is taken after the write so that it describes the new file; the entry then
    // replaces one that another reader may have loaded during the batch.
    f.stamp = FileStampOf(fileName_);
    f.doc = std::move(batch->doc);
    f.lastUse = ++useCounter;
    cache().emplace(fileName_, std::move(f));
    trimCache();
    return true;
}
