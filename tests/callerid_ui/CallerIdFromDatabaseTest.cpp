// "&CallerID" of the database window over calls packed into their channels' rings: the marked rows' numbers
// come from the caller-ID server into "TelNo"; a call without signalling keeps its number.

#include "ExportTestSupport.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvNuv.h"
#include "browser/ui/CallerIdFromDatabase.h"
#include "db/TPVXGridModel.h"
#include "signal/CallerIdSignal.h"
#include "support/DBusSession.h"

#include <QTest>

namespace {

QByteArray EightBit(std::vector<int16_t> samples)
{
    CallerIdSignal::AppendSpeech(samples, 3);
    QByteArray bytes(qsizetype(samples.size()), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        bytes[qsizetype(i)] = char(uchar(std::clamp((samples[i] + 128) / 256 + 128, 0, 255)));
    return bytes;
}

class CallerIdFromDatabase : public ExportTest {};

TEST_F(CallerIdFromDatabase, MarkedRowsGetTheNumbersTheServerFinds)
{
    DBusSession bus;
    ASSERT_TRUE(bus.Started()) << bus.Error().toStdString();
    ASSERT_EQ(bus.Run(QStringLiteral(SORVA_BIN_DIR "/nuv_o"), {QStringLiteral("/REGSERVER")}), 0);
    ASSERT_TRUE(QDir().mkpath(Cfg.Tmp_Dir));

    using CallerIdSignal::Format;
    using CallerIdSignal::Fsk;
    const qint64 fsk = PackCall(1, EightBit(CallerIdSignal::FskMessage(Fsk::Bell202, Format::Mdmf,
                                                                      {QStringLiteral("4957771234"), {}, {}}, -6, -50)), 0, 0);
    const qint64 dtmf = PackCall(2, EightBit(CallerIdSignal::Dtmf(QStringLiteral("89031234567"), -6, -50)), 0, 0);
    const qint64 none = PackCall(3, EightBit({}), 0, 0);
    ASSERT_GT(fsk, 0);
    ASSERT_GT(dtmf, 0);
    ASSERT_GT(none, 0);
    const QDate day(2026, 12, 14);
    MakeTable({{.channel = 1, .start = QDateTime(day, QTime(9, 0, 0)), .lenPos = fsk},
               {.channel = 2, .start = QDateTime(day, QTime(9, 1, 0)), .lenPos = dtmf},
               {.channel = 3, .start = QDateTime(day, QTime(9, 2, 0)), .lenPos = none, .telNo = QStringLiteral("777")}});

    Tfrm_SvDbGr database;
    database.CheckDrive = [](const QString&, bool) { return true; };
    database.Grid.SetTable(&database.tbl_Gr);
    ASSERT_TRUE(database.OpenDayView(day));
    Tfrm_SvNuv nuv;
    ConnectCallerIdToDatabase(database, nuv, nullptr, [](int) { return qint64(-1); }, [] { return QString(); });
    database.Grid.SelectAll();
    ASSERT_EQ(database.Grid.MarkCount(), 3);
    ASSERT_TRUE(database.StartCallerId());
    // The lookup starts from the window's timer and ends by clearing the marks to the current row. The bound only
    // keeps a broken lookup from hanging the test.
    ASSERT_TRUE(QTest::qWaitFor([&] { return database.Grid.MarkCount() == 1 && !nuv.Running(); }, 120000));

    TPVXDataSource ds;
    ds.SetDatabaseName(Cfg.DB_Dir);
    ds.SetTableName(QStringLiteral("12.14.26.cds"));
    ds.SetReadOnly(true);
    ds.Open();
    const char* expected[] = {"4957771234", "89031234567", "777"};
    for (uint32_t recNo = 0; recNo < 3; ++recNo) {
        SCOPED_TRACE(recNo);
        DataLock lock(ds.Mutex());
        ds.LoadRecord(recNo);
        EXPECT_EQ(ds.StoredFields().FieldByName(QStringLiteral("TelNo"))->DisplayText().toStdString(), expected[recNo]);
    }
    EXPECT_FALSE(QFile::exists(Tfrm_SvNuv::ScratchFile()));
}

} // namespace
