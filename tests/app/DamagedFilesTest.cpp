// Every kind of file the recorder keeps, damaged in every way, under a running recorder: it starts, packs the
// record an earlier run left listed (unless that record's own list or buffer is the damaged file), ends in
// order on SIGTERM, and loses nothing it had stored in the other files. Each start and each stop has 20 s: a
// recorder that blocks on a FIFO or reads a counter as a loop bound fails here instead of hanging the run.
//
// One home is made by a real run (two channels, calls played as fast as the card can, packed, one archived);
// then channel 2 is given a listed record by hand. Each case copies that home, damages one file, and runs the
// recorder in it without sound cards. The cases run several at once; SORVA_DAMAGED_CASE=TEXT runs only those
// whose name ("record map a folder") contains TEXT, and keeps their homes when they fail.

#include "RecorderProcessFixture.h"
#include "capture/RecordedList.h"
#include "db/TableFormat.h"
#include "support/TestSound.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int WatchdogMs = 20000;
constexpr int CasesAtOnce = 6;
constexpr qint64 BufferRing = 9601024; // the channel buffer of 4 sections of 5 minutes, 8-bit at 8 kHz

enum class TDamage { Truncated, Garbage, Empty, Folder, Fifo, Symlink, MaxCounters };

const char* NameOf(TDamage d)
{
    switch (d) {
    case TDamage::Truncated: return "truncated";
    case TDamage::Garbage: return "garbage";
    case TDamage::Empty: return "empty";
    case TDamage::Folder: return "a folder";
    case TDamage::Fifo: return "a FIFO";
    case TDamage::Symlink: return "a link to /dev/zero";
    case TDamage::MaxCounters: return "counters at their maximum";
    }
    return "";
}

// What a kind of file is and what its loss may take with it.
struct TKind {
    const char* name;
    QString path; // in the home
    bool holdsRows; // the day table's rows may be those of its safety copy
    bool holdsListed; // the listed record of channel 2 may be dropped (with a journal line)
    bool holdsArchive; // the archive's rows may go
    bool holdsRing1; // channel 1's sound may go
};

QByteArray ReadAll(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    if (!QDir().mkpath(to))
        return false;
    while (it.hasNext()) {
        const QString src = it.next();
        const QString dst = to + src.mid(from.size());
        if (it.fileInfo().isDir() ? !QDir().mkpath(dst) : !QFile::copy(src, dst))
            return false;
    }
    return true;
}

// The text form of a file of counters at their maximum, or binary values set to theirs.
QByteArray AtMaximum(const QString& kindName, const QByteArray& bytes)
{
    const QByteArray maxU32 = "4294967295", maxI64 = "9223372036854775807";
    if (kindName == QLatin1String("list"))
        return "[General]\nRecorded=" + maxU32 + "\nPacked=0\nRingSize=" + maxI64 + "\n[Record1]\nPos=" + maxI64
            + "\nSize=" + maxI64 + "\nStartTime=01.01.2030 00:00:00\nLenTime=23:59:59\n";
    if (kindName == QLatin1String("pack state"))
        return "[packPos]\nChnl1=" + maxI64 + "\nChnl2=" + maxI64 + "\n[lastPack]\nChnl1=01.01.2030 00:00:00\n";
    if (kindName == QLatin1String("configuration"))
        return bytes
            + "\n[<Sorvane>\\Cfg]\nnChnl=2147483647\n[Cfg.smpCBRecs]\n1=2147483647\n2=2147483647\n"
              "[Cfg.recMinLen]\n1=2147483647\n[Cfg.Pack]\nCyc_T=2147483647\n";
    if (kindName == QLatin1String("call index") && bytes.size() >= 100) {
        QByteArray b = bytes; // the page count in the database header
        b.replace(28, 4, QByteArray(4, '\xff'));
        return b;
    }
    if ((kindName == QLatin1String("day table") || kindName == QLatin1String("archive table"))
        && bytes.size() >= int(TableFormat::kHeaderSize)) {
        // Record counts at the maximum under a checksum that holds: only the file's size can tell.
        TTableHeader h = TableFormat::DecodeHeader(reinterpret_cast<const uint8_t*>(bytes.constData()));
        h.RecordCount = h.CountCopy = 0xffffffffu;
        uint32_t sum = 0;
        const QByteArray area = bytes.mid(TableFormat::kHeaderSize, int(h.DataOffset) - int(TableFormat::kHeaderSize));
        if (TableFormat::Checksum(h, area, sum))
            h.Checksum = sum;
        QByteArray b = bytes;
        TableFormat::EncodeHeader(h, reinterpret_cast<uint8_t*>(b.data()));
        return b;
    }
    return QByteArray(bytes.size(), '\xff'); // every length and count of the file at its maximum
}

bool Damage(const TKind& kind, TDamage d, const QString& file)
{
    const QByteArray bytes = ReadAll(file);
    const QByteArray path = QFile::encodeName(file);
    switch (d) {
    case TDamage::Truncated: return WriteAll(file, bytes.left(bytes.size() / 2 + 7));
    case TDamage::Garbage: {
        QByteArray g(std::max<qsizetype>(bytes.size(), 4096), '\0');
        quint32 x = 2463534242u;
        for (char& c : g)
            x ^= x << 13, x ^= x >> 17, x ^= x << 5, c = char(x);
        return WriteAll(file, g);
    }
    case TDamage::Empty: return WriteAll(file, {});
    case TDamage::Folder: return QFile::remove(file) && QDir().mkdir(file);
    case TDamage::Fifo: return QFile::remove(file) && ::mkfifo(path.constData(), 0600) == 0;
    case TDamage::Symlink: return QFile::remove(file) && ::symlink("/dev/zero", path.constData()) == 0;
    case TDamage::MaxCounters: return WriteAll(file, AtMaximum(QLatin1String(kind.name), bytes));
    }
    return false;
}

// One case: its home, its recorder and what it found.
struct TCase {
    const TKind* kind = nullptr;
    TDamage damage = TDamage::Truncated;
    QString root; // ends with '/'
    QString home;
    QProcessEnvironment env;
    std::unique_ptr<QProcess> recorder;
    QByteArray out;
    QString failure; // empty: passed
    std::string Name() const { return std::string(kind->name) + " " + NameOf(damage); }
};

class DamagedFiles : public TRecorderProcessTest {
protected:
    QString Today() const { return QDate::currentDate().toString(QStringLiteral("MM.dd.yy")); }

    // Runs a tool in a case's home with the watchdog; -1 when it did not end.
    static int ToolIn(const TCase& c, const QStringList& args, QByteArray* out = nullptr)
    {
        QProcess t;
        t.setProcessEnvironment(c.env);
        t.start(Tool, args);
        if (!t.waitForFinished(WatchdogMs)) {
            t.kill();
            t.waitForFinished();
            return -1;
        }
        if (out)
            *out = t.readAllStandardOutput();
        return t.exitStatus() == QProcess::NormalExit ? t.exitCode() : -1;
    }

    // (channel, start, length) of every row of a table, -1 in the first entry when it could not be listed.
    static QStringList RowNames(const TCase& c, const QString& table)
    {
        QByteArray out;
        if (ToolIn(c,
                   {QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--format"),
                    QStringLiteral("json")},
                   &out)
            != 0)
            return {QStringLiteral("-1")};
        QStringList names;
        for (const QJsonValue& v : QJsonDocument::fromJson(out).array()) {
            const QJsonObject r = v.toObject();
            if (r.value(QStringLiteral("Chanel")).toInt() == 0)
                continue; // the blank row of an append that a safety copy caught halfway
            names << QStringLiteral("%1@%2/%3")
                         .arg(r.value(QStringLiteral("Chanel")).toInt())
                         .arg(r.value(QStringLiteral("StartTime")).toDouble(), 0, 'f', 6)
                         .arg(r.value(QStringLiteral("LenTime")).toDouble(), 0, 'f', 6);
        }
        return names;
    }

    // The home every case starts from: rows of both channels, their rings and safety copies, the call index, one
    // archived call, and a record of channel 2 listed and not yet packed.
    void MakeTemplate()
    {
        std::vector<SoundPiece> calls;
        for (int i = 0; i < 6; ++i)
            calls.push_back({3, i % 2 ? 0.0 : 0.5, i % 2 ? 0.5 : 0.0}), calls.push_back({3, 0, 0});
        const QString sound = tmp_.path() + QStringLiteral("/calls.wav");
        ASSERT_TRUE(WriteTestSound(sound, calls));
        const QByteArray common = "[<Sorvane>\\Cfg]\nnChnl=2\nDBCopy1_On=1\nDBCopy1_T=1\n"
                                  "[Cfg.recMinLen]\n1=1\n2=1\n[Cfg.smpCBRecs]\n1=2048\n2=2048\n"
                                  "[Cfg.Pack_Meth]\n1=0\n2=0\n[Cfg.VX.RecState]\n1=1\n2=1\n";
        ASSERT_TRUE(WriteAll(home_ + QStringLiteral("Sorva_VX.CFQ"),
                             common + "[Cfg.VX]\nDevFile0=" + QFile::encodeName(sound)
                                 + "\nDevFileSpeed0=0\nDevFileLoop0=0\n"));
        QByteArray said;
        ASSERT_TRUE(StartRecorder(&said)) << said.constData();
        QElapsedTimer waited;
        waited.start();
        while ((!Journal().contains("end of file") || !ListsDrained(2)) && waited.elapsed() < WaitMs)
            QThread::msleep(50);
        ASSERT_EQ(Stop(SIGTERM), 0);
        const QString table = home_ + QStringLiteral("db/") + Today() + QStringLiteral(".cds");
        QByteArray out;
        ASSERT_EQ(Tool_({QStringLiteral("archive"), table, QStringLiteral("1")}, &out), 0) << out.constData();
        // The cases run without sound cards.
        ASSERT_TRUE(WriteAll(home_ + QStringLiteral("Sorva_VX.CFQ"), common + "[Cfg.VX]\nDevFile0=\n"));
        // Channel 2's buffer holds a call listed after the rows: 6 s of tone (longer than the shortest call the
        // default settings give a row).
        QByteArray tone(48000, '\0');
        for (qsizetype i = 0; i < tone.size(); ++i)
            tone[i] = char(128 + (i % 8 < 4 ? 60 : -60));
        ASSERT_TRUE(WriteAll(home_ + QStringLiteral("buf/VAS02.BUF"), tone));
        RecordedList::TListFile list(home_ + QStringLiteral("buf/VAS02.PAR"));
        const TRecordEntry entry{0, tone.size(), QDateTime::currentDateTime().addSecs(-8), 6};
        ASSERT_TRUE(list.Rewrite(1, 0, BufferRing, {RecordedList::TListedRecord{1, entry}}))
            << list.LastError().toStdString();
        for (const char* f : {"SvCalls.idx", "Pack.PAR"})
            ASSERT_TRUE(QFileInfo::exists(home_ + QStringLiteral("db/") + QLatin1String(f))) << f;
        ASSERT_TRUE(QFileInfo::exists(home_ + QStringLiteral("Arc/SvArc.cds")));
    }

    void Begin(TCase& c, int n)
    {
        c.root = tmp_.path() + QStringLiteral("/case%1/").arg(n);
        c.home = c.root + QStringLiteral("home/");
        for (const char* d : {"xdg", "run", "data"})
            QDir().mkpath(c.root + QLatin1String(d));
        if (!CopyTree(home_, c.home)) {
            c.failure = QStringLiteral("the home could not be copied");
            return;
        }
        if (!Damage(*c.kind, c.damage, c.home + c.kind->path)) {
            c.failure = QStringLiteral("the file could not be damaged");
            return;
        }
        c.env = env_;
        c.env.insert(QStringLiteral("SORVA_HOME"), c.home);
        c.env.insert(QStringLiteral("XDG_CONFIG_HOME"), c.root + QStringLiteral("xdg"));
        c.env.insert(QStringLiteral("XDG_RUNTIME_DIR"), c.root + QStringLiteral("run"));
        c.env.insert(QStringLiteral("XDG_DATA_HOME"), c.root + QStringLiteral("data"));
        c.recorder = std::make_unique<QProcess>();
        c.recorder->setProcessEnvironment(c.env);
        c.recorder->start(Recorder, {QStringLiteral("--headless")});
    }

    // Waits for "running" and for the listed record to be packed, stops the recorder and checks what is stored.
    void Finish(TCase& c, const QStringList& rows, const QStringList& safeRows, const QStringList& archived)
    {
        if (!c.failure.isEmpty())
            return;
        QElapsedTimer watchdog;
        watchdog.start();
        while (!c.out.contains("running") && watchdog.elapsed() < WatchdogMs
               && c.recorder->state() != QProcess::NotRunning) {
            c.recorder->waitForReadyRead(100);
            c.out += c.recorder->readAllStandardOutput();
        }
        if (!c.out.contains("running")) {
            c.failure = c.recorder->state() == QProcess::NotRunning
                ? QStringLiteral("the start ended: ") + QString::fromUtf8(c.recorder->readAllStandardError())
                : QStringLiteral("no start within 20 s");
            c.recorder->kill();
            c.recorder->waitForFinished();
            return;
        }
        const QString list = c.home + QStringLiteral("buf/VAS02.PAR");
        const auto drained = [&] {
            RecordedList::TListContent content;
            return !QFileInfo(list).isFile() || (RecordedList::Read(list, content) && content.waiting.empty());
        };
        watchdog.restart();
        while (!c.kind->holdsListed && !drained() && watchdog.elapsed() < WatchdogMs)
            QThread::msleep(50);
        ::kill(pid_t(c.recorder->processId()), SIGTERM);
        if (!c.recorder->waitForFinished(WatchdogMs)) {
            c.failure = QStringLiteral("no end within 20 s of SIGTERM");
            c.recorder->kill();
            c.recorder->waitForFinished();
            return;
        }
        if (c.recorder->exitStatus() != QProcess::NormalExit || c.recorder->exitCode() != 0) {
            c.failure = QStringLiteral("the end was not in order (exit %1): %2")
                            .arg(c.recorder->exitStatus() == QProcess::NormalExit ? c.recorder->exitCode() : -1)
                            .arg(QString::fromUtf8(c.recorder->readAllStandardError()).right(400));
            return;
        }
        QStringList problems;
        const QString table = c.home + QStringLiteral("db/") + Today() + QStringLiteral(".cds");
        const QStringList now = RowNames(c, table);
        const QSet<QString> present(now.cbegin(), now.cend());
        for (const QString& r : c.kind->holdsRows ? safeRows : rows)
            if (!present.contains(r))
                problems << QStringLiteral("row %1 lost").arg(r);
        // The listed record is a row now, or still listed (a configuration read as defaults may leave its
        // channel out): never gone without a row.
        RecordedList::TListContent left;
        const bool kept = RecordedList::Read(list, left) && !left.waiting.empty();
        if (!c.kind->holdsListed && !c.kind->holdsRows && now.size() != rows.size() + (kept ? 0 : 1))
            problems
                << QStringLiteral("%1 rows, not the %2 stored and the listed one").arg(now.size()).arg(rows.size());
        if (!c.kind->holdsArchive && RowNames(c, c.home + QStringLiteral("Arc/SvArc.cds")) != archived)
            problems << QStringLiteral("the archive changed");
        // The first row of channel 2 still has its sound.
        QByteArray out;
        if (ToolIn(c,
                   {QStringLiteral("db"), QStringLiteral("list"), table, QStringLiteral("--filter"),
                    QStringLiteral("Chanel=2"), QStringLiteral("--format"), QStringLiteral("json")},
                   &out)
                == 0
            && !QJsonDocument::fromJson(out).array().isEmpty()) {
            const int recNo =
                QJsonDocument::fromJson(out).array().at(0).toObject().value(QStringLiteral("RecNo")).toInt();
            if (ToolIn(c, {QStringLiteral("export"), table, QString::number(recNo), c.root + QStringLiteral("x.wav")})
                != 0)
                problems << QStringLiteral("a row of channel 2 lost its sound");
        } else if (!c.kind->holdsRows) {
            problems << QStringLiteral("no row of channel 2");
        }
        c.failure = problems.join(QStringLiteral("; "));
    }
};

TEST_F(DamagedFiles, EveryKindDamagedEveryWayLosesNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(MakeTemplate());
    const QString day = QStringLiteral("db/") + Today();
    // name, path, rows, listed, archive, ring of channel 1
    const TKind kinds[] = {
        {"day table", day + QStringLiteral(".cds"), true, false, false, false},
        {"record map", day + QStringLiteral(".dnx"), false, false, false, false},
        {"packed ring", QStringLiteral("buf/01.pkc"), false, false, false, true},
        {"list", QStringLiteral("buf/VAS02.PAR"), false, true, false, false},
        {"buffer", QStringLiteral("buf/VAS02.BUF"), false, true, false, false},
        {"pack state", QStringLiteral("db/Pack.PAR"), false, false, false, false},
        {"configuration", QStringLiteral("Sorva_VX.CFQ"), false, false, false, false},
        {"call index", QStringLiteral("db/SvCalls.idx"), false, false, false, false},
        {"archive table", QStringLiteral("Arc/SvArc.cds"), false, false, true, false},
    };
    const TDamage damages[] = {TDamage::Truncated, TDamage::Garbage, TDamage::Empty,      TDamage::Folder,
                               TDamage::Fifo,      TDamage::Symlink, TDamage::MaxCounters};
    const std::string only = qEnvironmentVariable("SORVA_DAMAGED_CASE").toStdString();
    std::vector<TCase> cases;
    for (const TKind& k : kinds)
        for (TDamage d : damages)
            if (d != TDamage::MaxCounters || QLatin1String(k.name) != QLatin1String("buffer")) {
                TCase c;
                c.kind = &k;
                c.damage = d;
                if (c.Name().find(only) != std::string::npos)
                    cases.push_back(std::move(c));
            }

    TCase probe;
    probe.env = env_;
    const QStringList rows = RowNames(probe, home_ + day + QStringLiteral(".cds"));
    const QStringList archived = RowNames(probe, home_ + QStringLiteral("Arc/SvArc.cds"));
    // What a damaged day table may fall back to: its safety copy.
    const QStringList safeRows = RowNames(probe, home_ + QStringLiteral("db/Safe/") + Today() + QStringLiteral(".cds"));
    ASSERT_FALSE(safeRows.value(0) == QLatin1String("-1")) << "no safety copy";
    ASSERT_GE(rows.size(), 4);
    ASSERT_EQ(archived.size(), 1);

    for (size_t first = 0; first < cases.size(); first += CasesAtOnce) {
        const size_t end = std::min(cases.size(), first + CasesAtOnce);
        for (size_t i = first; i < end; ++i)
            Begin(cases[i], int(i));
        for (size_t i = first; i < end; ++i) {
            Finish(cases[i], rows, safeRows, archived);
            if (only.empty() || cases[i].failure.isEmpty())
                QDir(cases[i].root).removeRecursively();
            else
                tmp_.setAutoRemove(false), std::printf("kept: %s\n", qPrintable(cases[i].root));
        }
    }
    int failed = 0;
    for (const TCase& c : cases)
        if (!c.failure.isEmpty()) {
            ++failed;
            ADD_FAILURE() << c.Name() << ": " << c.failure.toStdString();
        }
    std::printf("damaged files: %zu cases, %d failed\n", cases.size(), failed);
}

} // namespace
