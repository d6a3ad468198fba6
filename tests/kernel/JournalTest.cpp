#include "kernel/Journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

class JournalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        folder_ = tmp_.path() + QStringLiteral("/data/SJ/"); // parents missing on purpose
        SetJournalFolder(folder_);
        now_ = QDateTime(QDate(2003, 12, 30), QTime(10, 20, 5));
        SetJournalClock([this] { return now_; });
    }
    void TearDown() override
    {
        SetJournalClock({});
        SetJournalFolder(QString());
    }

    QByteArray ReadDay(const QDate& date) const
    {
        QFile f(DayJournalFileName(date));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir tmp_;
    QString folder_;
    QDateTime now_;
};

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    return !decoder.hasError() && text.toUtf8() == bytes;
}

TEST_F(JournalTest, FirstLineCreatesFolderAndDayFileAndLinesAppendWithCarriageReturn)
{
    EXPECT_EQ(JournalFolder(), folder_);
    EXPECT_FALSE(QFileInfo::exists(folder_));
    WriteLine(QStringLiteral("VAS.Start"));
    WriteLine(QStringLiteral("VAS.Stop"));

    const QString stamp = JournalDateTimeText(now_);
    const QByteArray expected =
        (stamp + QStringLiteral(" : VAS.Start\r") + stamp + QStringLiteral(" : VAS.Stop\r")).toUtf8();
    EXPECT_EQ(ReadDay(now_.date()), expected);
    EXPECT_FALSE(ReadDay(now_.date()).contains('\n'));
    EXPECT_TRUE(DayJournalFileName(now_.date()).endsWith(QStringLiteral(".jrn")));
}

TEST_F(JournalTest, NextDayStartsANewFile)
{
    WriteLine(QStringLiteral("before midnight"));
    const QDate first = now_.date();
    now_ = QDateTime(first.addDays(1), QTime(0, 0, 1));
    WriteLine(QStringLiteral("after midnight"));

    ASSERT_NE(DayJournalFileName(first), DayJournalFileName(now_.date()));
    EXPECT_TRUE(ReadDay(first).contains("before midnight"));
    EXPECT_FALSE(ReadDay(first).contains("after midnight"));
    EXPECT_TRUE(ReadDay(now_.date()).contains("after midnight"));
}

TEST_F(JournalTest, DateTimeTextLeavesOutTheTimeAtMidnightOnlyAndCarriesNoTimeZone)
{
    const QDateTime midnight(QDate(2003, 12, 30), QTime(0, 0));
    const QString dateOnly = QLocale::system().toString(midnight.date(), QLocale::ShortFormat);
    EXPECT_EQ(JournalDateTimeText(midnight), dateOnly);

    const QString withTime = JournalDateTimeText(QDateTime(QDate(2003, 12, 30), QTime(0, 0, 1)));
    EXPECT_TRUE(withTime.startsWith(dateOnly + QLatin1Char(' '))) << withTime.toStdString();
    EXPECT_TRUE(withTime.contains(QStringLiteral(":00:01"))) << withTime.toStdString();
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    if (!zone.isEmpty()) {
        EXPECT_FALSE(withTime.contains(zone)) << withTime.toStdString();
    }
}

// Lines longer than the cap are cut on a character boundary and still end with their carriage return, so the next
// line starts a line of its own.
TEST_F(JournalTest, LongLinesAreCutToTheCapOnACharacterBoundary)
{
    struct Case {
        const char* what;
        QString message;
    };
    const Case cases[] = {
        {"short ascii", QStringLiteral("Pack.Start")},
        {"300 ascii characters", QString(300, QLatin1Char('x'))},
        {"two-byte characters", QString(200, QChar(0x0416))}, // Cyrillic Zhe
        {"three-byte characters", QString(120, QChar(0x20AC))}, // euro sign
        {"four-byte characters", QString::fromUcs4(std::u32string(80, U'\U0001F3B5').c_str())},
        {"odd offset two-byte", QStringLiteral("a") + QString(200, QChar(0x0416))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray line = JournalLine(now_, c.message);
        const QByteArray full = (JournalDateTimeText(now_) + QStringLiteral(" : ") + c.message).toUtf8() + '\r';
        EXPECT_LE(line.size(), 255);
        EXPECT_TRUE(line.endsWith('\r'));
        EXPECT_EQ(line.count('\r'), 1);
        EXPECT_TRUE(IsValidUtf8(line.chopped(1)));
        if (full.size() <= 255) {
            EXPECT_EQ(line, full);
        } else {
            EXPECT_TRUE(full.startsWith(line.chopped(1)));
            EXPECT_GT(line.size(), 255 - 4); // nothing more than a partial character is dropped
        }
    }

    WriteLine(QString(300, QLatin1Char('x')));
    WriteLine(QStringLiteral("next"));
    const QList<QByteArray> lines = ReadDay(now_.date()).split('\r');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last terminator
    EXPECT_EQ(lines[0].size(), 254);
    EXPECT_TRUE(lines[1].endsWith(" : next"));
}

TEST_F(JournalTest, LineBreaksInsideAMessageDoNotStartFalseLines)
{
    WriteLine(QStringLiteral("Database \r\n12.30.03 ====== Run ======\nwas deleted"));
    const QByteArray day = ReadDay(now_.date());
    EXPECT_EQ(day.count('\r'), 1);
    EXPECT_FALSE(day.contains('\n'));
    EXPECT_TRUE(day.contains("Database   12.30.03"));
}

TEST_F(JournalTest, AFolderThatCannotBeCreatedMakesTheWriteFailSilently)
{
    QFile blocker(tmp_.path() + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SetJournalFolder(blocker.fileName() + QStringLiteral("/SJ"));
    EXPECT_EQ(JournalFolder(), blocker.fileName() + QStringLiteral("/SJ/"));
    WriteLine(QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(DayJournalFileName(now_.date())));
}

TEST_F(JournalTest, DeleteDayJournalMatchesTheDayNameWithoutRegardToCase)
{
    QDir().mkpath(folder_);
    const QDate d30(2003, 12, 30), d31(2003, 12, 31);
    const QString name30 = QFileInfo(DayJournalFileName(d30)).fileName();
    const QString name31 = QFileInfo(DayJournalFileName(d31)).fileName();
    const QString base30 = QFileInfo(name30).completeBaseName();
    const QStringList files = {name30, QFileInfo(name31).completeBaseName() + QStringLiteral(".JRN"),
                               base30 + QStringLiteral(".cds"), base30 + QStringLiteral("0.jrn")};
    for (const QString& name : files) {
        QFile f(folder_ + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    struct Case {
        QDate date;
        bool removed;
        QString gone;
    };
    const Case cases[] = {
        {d30, true, files[0]},
        {d31, true, files[1]},
        {d31, false, QString()}, // already gone
        {QDate(2004, 1, 1), false, QString()},
        {QDate(), false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(DeleteDayJournal(c.date), c.removed);
        if (!c.gone.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(folder_ + c.gone));
        }
    }
    EXPECT_TRUE(QFileInfo::exists(folder_ + files[2]));
    EXPECT_TRUE(QFileInfo::exists(folder_ + files[3]));
}

TEST_F(JournalTest, WritersOnManyThreadsNeverMixTheirLines)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                WriteLine(QStringLiteral("writer %1 line %2 ").arg(t).arg(i) + QString(100, QLatin1Char('a' + t)));
        });
    for (auto& w : writers)
        w.join();

    QList<QByteArray> lines = ReadDay(now_.date()).split('\r');
    ASSERT_TRUE(lines.last().isEmpty());
    lines.removeLast();
    ASSERT_EQ(lines.size(), kThreads * kLines);
    const QByteArray prefix = (JournalDateTimeText(now_) + QStringLiteral(" : writer ")).toUtf8();
    QSet<QByteArray> seen;
    for (const QByteArray& line : lines) {
        ASSERT_TRUE(line.startsWith(prefix)) << line.constData();
        const int t = line.at(prefix.size()) - '0';
        ASSERT_TRUE(line.endsWith(QByteArray(100, char('a' + t)))) << line.constData();
        seen.insert(line);
    }
    EXPECT_EQ(seen.size(), kThreads * kLines);
}

} // namespace
