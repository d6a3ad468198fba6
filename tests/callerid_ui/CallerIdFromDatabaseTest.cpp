// "&CallerID" of the database window over calls packed into their channels' rings: the marked rows' numbers
// come from the caller-ID server into "TelNo"; a call without signalling keeps its number; "Cancel" in the
// lookup's message window ends the lookup after the record it came in; without the server, the "not installed"
// message. The window's row actions wait while the lookup runs.

#include "ExportTestSupport.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvNuv.h"
#include "app/ui/DatabaseActions.h"
#include "browser/ui/TLookupWindow.h"
#include "db/TPVXGridModel.h"
#include "signal/CallerIdSignal.h"
#include "support/DBusSession.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace {

using CallerIdSignal::Format;
using CallerIdSignal::Fsk;

QByteArray EightBit(std::vector<int16_t> samples)
{
    CallerIdSignal::AppendSpeech(samples, 3);
    QByteArray bytes(qsizetype(samples.size()), '\0');
    for (size_t i = 0; i < samples.size(); ++i)
        bytes[qsizetype(i)] = char(uchar(std::clamp((samples[i] + 128) / 256 + 128, 0, 255)));
    return bytes;
}

// The message box of that text among the shown windows, or nullptr.
QMessageBox* ShownBox(const QString& text)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text() == text)
            return box;
    return nullptr;
}

class CallerIdFromDatabase : public ExportTest {
protected:
    const QDate day{2026, 12, 14};
    DBusSession bus;
    std::unique_ptr<Tfrm_SvDbGr> database;
    Tfrm_SvNuv nuv;

    // Four calls: a Bell 202 message, dialled digits, speech only (its row has "777"), a V.23 message (its row
    // has "555"); the database window shows the day with every row marked, the lookup connected.
    void SetUpCalls(bool registerServer)
    {
        ASSERT_TRUE(bus.Started()) << bus.Error().toStdString();
        if (registerServer) {
            ASSERT_EQ(bus.Run(QStringLiteral(SORVA_BIN_DIR "/nuv_o"), {QStringLiteral("/REGSERVER")}), 0);
        }
        ASSERT_TRUE(QDir().mkpath(Cfg.Tmp_Dir));
        const qint64 bell = PackCall(1,
                                     EightBit(CallerIdSignal::FskMessage(
                                         Fsk::Bell202, Format::Mdmf, {QStringLiteral("4957771234"), {}, {}}, -6, -50)),
                                     0, 0);
        const qint64 dtmf = PackCall(2, EightBit(CallerIdSignal::Dtmf(QStringLiteral("89031234567"), -6, -50)), 0, 0);
        const qint64 none = PackCall(3, EightBit({}), 0, 0);
        const qint64 v23 = PackCall(
            4,
            EightBit(CallerIdSignal::FskMessage(
                Fsk::V23, Format::Sdmf, {QStringLiteral("3432123456"), QStringLiteral("12140900"), {}}, -6, -50)),
            0, 0);
        ASSERT_GT(bell, 0);
        ASSERT_GT(dtmf, 0);
        ASSERT_GT(none, 0);
        ASSERT_GT(v23, 0);
        MakeTable(
            {{.channel = 1, .start = QDateTime(day, QTime(9, 0, 0)), .lenPos = bell},
             {.channel = 2, .start = QDateTime(day, QTime(9, 1, 0)), .lenPos = dtmf},
             {.channel = 3, .start = QDateTime(day, QTime(9, 2, 0)), .lenPos = none, .telNo = QStringLiteral("777")},
             {.channel = 4, .start = QDateTime(day, QTime(9, 3, 0)), .lenPos = v23, .telNo = QStringLiteral("555")}});

        database = std::make_unique<Tfrm_SvDbGr>();
        database->CheckDrive = [](const QString&, bool, QString*) { return true; };
        database->Grid.SetTable(&database->tbl_Gr);
        ASSERT_TRUE(database->OpenDayView(day));
        ConnectCallerIdToDatabase(
            *database, nuv, nullptr, [](int) { return qint64(-1); }, [] { return QString(); });
        database->Grid.SelectAll();
        ASSERT_EQ(database->Grid.MarkCount(), 4);
    }

    void TearDown() override
    {
        if (database)
            database->Grid.SetTable(nullptr);
        database.reset();
        ExportTest::TearDown();
    }

    // Starts "&CallerID" and waits for the lookup's end (the marks cleared to the current row, the window's
    // actions back). The bound only keeps a broken lookup from hanging the test.
    void RunLookup()
    {
        ASSERT_TRUE(database->StartCallerId());
        EXPECT_TRUE(database->Jobs.Busy()) << "the row actions wait from the click on";
        EXPECT_EQ(database->Unavailable(TDbGrAction::CallerId), TDbJobState::BusyText());
        EXPECT_FALSE(database->StartCallerId()) << "a second lookup of the same rows";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !database->Jobs.Busy(); }, 120000));
        EXPECT_FALSE(nuv.Running());
        EXPECT_EQ(database->Grid.MarkCount(), 1);
        EXPECT_TRUE(database->Unavailable(TDbGrAction::CallerId).isEmpty());
    }

    std::vector<std::string> TelNos()
    {
        TPVXDataSource ds;
        ds.SetDatabaseName(RunFolders()->dbDir);
        ds.SetTableName(QStringLiteral("12.14.26.cds"));
        ds.SetReadOnly(true);
        ds.Open();
        std::vector<std::string> numbers;
        DataLock lock(ds.Mutex());
        for (uint32_t recNo = 0; recNo < ds.RecordCount(); ++recNo) {
            ds.LoadRecord(recNo);
            numbers.push_back(ds.StoredFields().FieldByName(QStringLiteral("TelNo"))->DisplayText().toStdString());
        }
        return numbers;
    }
};

TEST_F(CallerIdFromDatabase, MarkedRowsGetTheNumbersTheServerFinds)
{
    SetUpCalls(true);
    RunLookup();
    EXPECT_EQ(TelNos(), (std::vector<std::string>{"4957771234", "89031234567", "777", "3432123456"}));
    EXPECT_FALSE(QFile::exists(Tfrm_SvNuv::ScratchFile()));
}

TEST_F(CallerIdFromDatabase, CancelEndsTheLookupAfterTheRecordItCameIn)
{
    SetUpCalls(true);
    // "Cancel" is pressed in the lookup's message window as soon as the second record is the current one.
    const int secondRow = database->Grid.RowOfRecNo(1);
    bool secondStarted = false, pressed = false;
    QObject::connect(&database->Grid, &TPVXGridModel::CurrentRowChanged, [&](int row, bool) {
        if (nuv.Running() && row == secondRow)
            secondStarted = true;
    });
    QTimer presser;
    QObject::connect(&presser, &QTimer::timeout, [&] {
        if (!secondStarted || pressed)
            return;
        if (QMessageBox* box = ShownBox(Tfrm_SvNuv::WaitText())) {
            box->button(QMessageBox::Cancel)->click();
            pressed = true;
        }
    });
    presser.start(0);
    RunLookup();
    EXPECT_TRUE(pressed);
    const std::vector<std::string> numbers = TelNos();
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(numbers[0], "4957771234");
    // The second record ends its turn (its number is written when the server had found it before Stop); the
    // records after it are not looked at.
    EXPECT_TRUE(numbers[1] == "89031234567" || numbers[1].empty()) << numbers[1];
    EXPECT_EQ(numbers[2], "777");
    EXPECT_EQ(numbers[3], "555");
    EXPECT_EQ(ShownBox(Tfrm_SvNuv::WaitText()), nullptr);
}

TEST_F(CallerIdFromDatabase, WithoutTheServerTheNotInstalledMessageComes)
{
    SetUpCalls(false);
    QString shown;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QMessageBox* box = ShownBox(Tfrm_SvNuv::NotInstalledText())) {
            shown = box->text();
            box->accept();
        }
    });
    closer.start(0);
    RunLookup();
    EXPECT_EQ(shown, Tfrm_SvNuv::NotInstalledText());
    EXPECT_EQ(TelNos(), (std::vector<std::string>{"", "", "777", "555"}));
    EXPECT_FALSE(QFile::exists(Tfrm_SvNuv::ScratchFile()));
}

} // namespace
