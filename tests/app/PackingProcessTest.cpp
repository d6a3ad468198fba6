// The recorder as a process, packing: a recording listed before SIGTERM is in the table afterwards; after SIGKILL
// (and a day table whose header was then damaged) a new start opens the table, every row unpacks, nothing is
// listed twice, and recording and packing go on.

#include "RecorderProcessFixture.h"
#include "capture/RecordedList.h"
#include "support/TestSound.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

constexpr qint64 LongWaitMs = 240000; // a run on a loaded machine packs far sooner

class PackingProcess : public TRecorderProcessTest {
protected:
    // A configuration of two channels on card slot 0, which plays the file (fast or in real time).
    void Configure(const QString& sound, bool realTime, int modeLeft, int modeRight, const QByteArray& extra = {})
    {
        QFile f(home_ + QStringLiteral("Sorva_VX.CFQ"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[<Sorvane>\\Cfg]\nnChnl=2\nDBCopy1_On=1\nDBCopy1_T=1\n"
                "[Cfg.recMinLen]\n1=1\n2=1\n[Cfg.smpCBRecs]\n1=10240\n2=10240\n"
                "[Cfg.Pack_Meth]\n1=1\n2=1\n"
                "[Cfg.VX.RecState]\n1="
                + QByteArray::number(modeLeft) + "\n2=" + QByteArray::number(modeRight)
                + "\n"
                  "[Cfg.VX]\nDevFile0="
                + QFile::encodeName(sound) + "\nDevFileSpeed0=" + (realTime ? "1" : "0")
                + "\nDevFileLoop0=" + (realTime ? "1" : "0") + "\n" + extra);
    }

    void Start()
    {
        QByteArray out;
        ASSERT_TRUE(StartRecorder(&out)) << out.constData();
    }

    bool ListsDrained() { return TRecorderProcessTest::ListsDrained(2); }

    QString Table() const
    {
        return home_ + QStringLiteral("db/") + QDate::currentDate().toString(QStringLiteral("MM.dd.yy"))
            + QStringLiteral(".cds");
    }

    QJsonArray Rows()
    {
        QByteArray out;
        if (Tool_({QStringLiteral("db"), QStringLiteral("list"), Table(), QStringLiteral("--format"),
                   QStringLiteral("json")},
                  &out)
            != 0)
            return {};
        return QJsonDocument::fromJson(out).array();
    }

    // Every row unpacks from its channel's ring.
    void ExpectRowsUnpack(const QJsonArray& rows)
    {
        for (const QJsonValue& v : rows) {
            const QJsonObject r = v.toObject();
            const int ch = r.value(QStringLiteral("Chanel")).toInt();
            const QString ring = home_ + QStringLiteral("buf/%1.pkc").arg(ch, 2, 10, QLatin1Char('0'));
            const qint64 pos = qint64(r.value(QStringLiteral("StartPos")).toDouble()) * 1024;
            QByteArray out;
            EXPECT_EQ(Tool_({QStringLiteral("unpack"), ring, tmp_.path() + QStringLiteral("/row.wav"),
                             QStringLiteral("--pos"), QString::number(pos), QStringLiteral("--ring-records"),
                             QStringLiteral("10240")},
                            &out),
                      0)
                << "row " << r.value(QStringLiteral("RecNo")).toInt() << " of channel " << ch;
        }
    }
};

TEST_F(PackingProcess, ARecordingListedBeforeSigtermIsInTheTable)
{
    // Channel 1 in manual mode records the whole run as one recording; it is listed when SIGTERM stops it.
    const QString sound = home_ + QStringLiteral("tone.wav");
    ASSERT_TRUE(WriteTestSound(sound, {{2, 0.5, 0}}));
    Configure(sound, true, 2, 0);
    Start();
    // The stop comes once the channel has recorded for 3 s: the journal's "VAS.Start" line names the second the
    // channels started in (the manual channel records from then on), however slowly the recorder got there.
    QDateTime started;
    QElapsedTimer waited;
    waited.start();
    while (!started.isValid() && waited.elapsed() < LongWaitMs) {
        for (const QByteArray& raw : Journal().split('\r')) {
            const QString line = QString::fromLatin1(raw.trimmed());
            if (line.endsWith(QLatin1String(" : VAS.Start")))
                started = QLocale::c().toDateTime(line.section(QLatin1String(" : "), 0, 0),
                                                  QStringLiteral("d MMM yyyy hh:mm:ss"));
        }
        QThread::msleep(20);
    }
    ASSERT_TRUE(started.isValid()) << Journal().constData();
    while (QDateTime::currentDateTime() < started.addSecs(4) && waited.elapsed() < LongWaitMs)
        QThread::msleep(20);
    ASSERT_EQ(Stop(SIGTERM), 0);
    const QJsonArray rows = Rows();
    ASSERT_EQ(rows.size(), 1) << Journal().constData();
    EXPECT_EQ(rows[0].toObject().value(QStringLiteral("Chanel")).toInt(), 1);
    EXPECT_GE(rows[0].toObject().value(QStringLiteral("LenTime")).toDouble() * 86400.0, 2.0);
    ExpectRowsUnpack(rows);
    const QByteArray journal = Journal();
    EXPECT_LT(journal.indexOf("VAS.Stop"), journal.indexOf("Pack.Stop"));
    EXPECT_LT(journal.indexOf("Pack.Stop"), journal.indexOf("Exit"));
    EXPECT_FALSE(QFile::exists(home_ + QStringLiteral("buf/VAS01.PAR"))) << "the lists are reset once packed";
}

TEST_F(PackingProcess, AfterSigkillTheNextStartRecoversAndGoesOn)
{
    // Many short calls on both inputs, played as fast as possible: the kill falls while records are listed
    // and packed.
    std::vector<SoundPiece> calls;
    for (int i = 0; i < 60; ++i)
        calls.push_back({6, i % 2 ? 0.0 : 0.5, i % 2 ? 0.5 : 0.0}), calls.push_back({3, 0, 0});
    const QString sound = home_ + QStringLiteral("calls.wav");
    ASSERT_TRUE(WriteTestSound(sound, calls));
    Configure(sound, false, 1, 1);
    Start();
    // The kill comes once the card has played the whole file (every call is listed) and a few rows are packed.
    // On a loaded machine the card can be slower than the packer: a kill before the file's end would cut calls
    // that were never recorded, which no start can bring back.
    QElapsedTimer played;
    played.start();
    while ((!Journal().contains("end of file") || Rows().size() < 3) && played.elapsed() < LongWaitMs)
        QThread::msleep(20);
    ASSERT_EQ(Stop(SIGKILL), -SIGKILL);
    // An append the kill cut between its blank record and the contents shows as an empty row (channel 0, no
    // sound) until the next start removes it; every other row unpacks.
    QJsonArray before;
    for (const QJsonValue& v : Rows())
        if (v.toObject().value(QStringLiteral("Chanel")).toInt() != 0)
            before.append(v);
    ExpectRowsUnpack(before);

    // The header of the day table is damaged on top of it: the next start restores it from its safety copy.
    {
        QFile f(Table());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(16, '\xff'));
    }
    // The second run plays calls of another length: its own rows can never take the (channel, start, length)
    // of a row of the first run, whatever the wall clock did between the starts (a fast card's start times
    // repeat every 18 s of its sound), so a key seen twice below is a recording listed twice.
    std::vector<SoundPiece> laterCalls;
    for (int i = 0; i < 60; ++i)
        laterCalls.push_back({4, i % 2 ? 0.0 : 0.5, i % 2 ? 0.5 : 0.0}), laterCalls.push_back({5, 0, 0});
    const QString laterSound = home_ + QStringLiteral("later-calls.wav");
    ASSERT_TRUE(WriteTestSound(laterSound, laterCalls));
    const qsizetype ends = Journal().count("end of file");
    Configure(laterSound, false, 1, 1);
    Start();
    // The stop comes once everything played is packed: the file has ended, the pack lists of both channels are
    // drained and the table has stopped growing. The bound only keeps a hung recorder from blocking the run.
    QElapsedTimer waited;
    waited.start();
    while (Journal().count("end of file") == ends && waited.elapsed() < LongWaitMs)
        QThread::msleep(50);
    qsizetype lastRows = -1;
    for (;;) {
        const qsizetype rows = Rows().size();
        if ((rows == lastRows && ListsDrained()) || waited.elapsed() >= LongWaitMs)
            break;
        lastRows = rows;
        QThread::msleep(1000);
    }
    ASSERT_EQ(Stop(SIGTERM), 0);
    EXPECT_EQ(Tool_({QStringLiteral("db"), QStringLiteral("check"), Table()}), 0);
    EXPECT_TRUE(Journal().contains("Recover the copy-1 DB")) << Journal().constData();
    const QJsonArray after = Rows();
    // 60 calls in each run. Lost at most: the row posted after the last safety copy (the damaged header took
    // it) and the recording the kill cut while it was being listed. Listed recordings the first run had not
    // packed were packed by the second start.
    EXPECT_GE(after.size(), 120 - 2) << Journal().replace('\r', '\n').constData();
    EXPECT_LE(after.size(), 120);
    for (const QJsonValue& v : after)
        EXPECT_NE(v.toObject().value(QStringLiteral("Chanel")).toInt(), 0) << "empty rows are gone";
    ExpectRowsUnpack(after);
    // No recording is listed twice: every (channel, start, length) is there once.
    QSet<QString> seen;
    for (const QJsonValue& v : after) {
        const QJsonObject r = v.toObject();
        const QString key = QString::number(r.value(QStringLiteral("Chanel")).toInt()) + QLatin1Char('@')
            + QString::number(r.value(QStringLiteral("StartTime")).toDouble(), 'f', 6) + QLatin1Char('+')
            + QString::number(r.value(QStringLiteral("LenTime")).toDouble() * 86400.0, 'f', 1);
        EXPECT_FALSE(seen.contains(key)) << key.toStdString();
        seen.insert(key);
    }
}

} // namespace
