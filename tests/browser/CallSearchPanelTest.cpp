// The search panel's core: its pages and total, the typing pause, answers to replaced searches dropped, the
// index that is being rebuilt or missing, and a row opened where it was found.

#include "browser/TCallSearchPanel.h"
#include "i18n/TDict.h"
#include "search/SearchFixture.h"
#include "search/TCallIndexer.h"
#include "support/TestApp.h"

#include <QDeadlineTimer>

namespace {

const QDate kDay(2025, 6, 2);

class CallSearchPanelTest : public SearchTest {
protected:
    std::unique_ptr<TCallIndexer> index;

    void SetUp() override
    {
        SearchTest::SetUp();
        TestApp();
        for (int d = 0; d < 3; ++d) {
            std::vector<TRow> rows;
            for (int i = 0; i < 84; ++i)
                rows.push_back(Call(1 + i % 4, kDay.addDays(d), 8 + i / 12, i % 12 * 5, 30 + i,
                                    i % 7 == 0 ? QStringLiteral("pressure drop %1").arg(d) : QString()));
            write(dayTable(kDay.addDays(d)), rows);
        }
        write(backupTable(kDay.addDays(-10)), {Call(2, kDay.addDays(-10), 9, 0, 30, QStringLiteral("old pressure"))});
        write(archiveTable(), {Call(3, kDay.addDays(-400), 9, 0, 30, QStringLiteral("kept pressure"))});
        index = std::make_unique<TCallIndexer>(folders);
        index->SetJournal(journal());
        index->Start();
        ASSERT_TRUE(index->WaitIdle(30000));
    }
    // Runs the event loop until the panel has its answer.
    static bool settle(TCallSearchPanel& panel)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!panel.Searching() && panel.Total() >= 0)
                return true;
        }
        return false;
    }
    static bool settleStatus(TCallSearchPanel& panel)
    {
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && (panel.Searching() || panel.StatusText().isEmpty()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !panel.Searching();
    }
};

TEST_F(CallSearchPanelTest, ResultsComePageByPageWithTheTotal)
{
    TCallSearchPanel panel([this]() -> ICallIndex* { return index.get(); });
    panel.SearchNow();
    ASSERT_TRUE(settle(panel));
    EXPECT_EQ(panel.Total(), 3 * 84 + 2);
    EXPECT_EQ(panel.rowCount(), TCallSearchPanel::kPageSize);
    EXPECT_EQ(panel.StatusText(), QStringLiteral("100 of 254 calls"));
    // In Russian the noun takes the form of the whole count.
    ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
    Dict().SetLanguage(lnAdditional);
    EXPECT_EQ(panel.StatusText(), QStringLiteral("100 из 254 звонков"));
    Dict().SetLanguage(lnDefault);
    for (int expected : {200, 254}) {
        ASSERT_TRUE(panel.canFetchMore({}));
        panel.fetchMore({});
        EXPECT_FALSE(panel.canFetchMore({})) << "one page at a time";
        ASSERT_TRUE(settle(panel));
        EXPECT_EQ(panel.rowCount(), expected);
    }
    EXPECT_FALSE(panel.canFetchMore({}));
    // In time order, without gaps or repeats: the archive's old call first, then the backup day, then the days.
    for (int r = 1; r < panel.rowCount(); ++r)
        EXPECT_LT(panel.Hit(r - 1)->row.startTime, panel.Hit(r)->row.startTime) << r;
    EXPECT_EQ(panel.Hit(0)->table.kind, TCallSourceKind::Archive);
    EXPECT_EQ(panel.Hit(1)->table.kind, TCallSourceKind::Backup);
    EXPECT_EQ(panel.data(panel.index(1, TCallSearchPanel::ColDay)).toString(),
              kDay.addDays(-10).toString(QStringLiteral("dd.MM.yy")));
    EXPECT_EQ(panel.data(panel.index(1, TCallSearchPanel::ColLength)).toString(), QStringLiteral("00:00:30"));
    EXPECT_EQ(panel.data(panel.index(1, TCallSearchPanel::ColComment)).toString(), QStringLiteral("old pressure"));
}

TEST_F(CallSearchPanelTest, TypingSearchesOnceAfterThePauseAndOnlyTheLastSearchCounts)
{
    TCallSearchPanel panel([this]() -> ICallIndex* { return index.get(); });
    int resets = 0;
    QObject::connect(&panel, &QAbstractItemModel::modelReset, [&] { ++resets; });
    TCallQuery q;
    for (const char* typed : {"p", "pr", "pre", "press", "pressure"}) {
        q.text = QString::fromLatin1(typed);
        panel.SetQuery(q);
    }
    EXPECT_EQ(resets, 0) << "nothing is searched while typing";
    ASSERT_TRUE(settle(panel));
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(panel.Total(), 3 * 12 + 2);

    // A search replaced before its answer came: only the second one's rows stay.
    q.text = QStringLiteral("pressure");
    panel.SetQuery(q);
    panel.SearchNow();
    q.text = QStringLiteral("kept");
    panel.SetQuery(q);
    panel.SearchNow();
    ASSERT_TRUE(settle(panel));
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(panel.rowCount(), 1);
    EXPECT_EQ(panel.Total(), 1);
    EXPECT_EQ(panel.Hit(0)->row.comment, QStringLiteral("kept pressure"));
}

TEST_F(CallSearchPanelTest, ARowOpensWhereItWasFound)
{
    TCallSearchPanel panel([this]() -> ICallIndex* { return index.get(); });
    std::vector<std::tuple<TDbMode, QDate, uint32_t>> opened;
    panel.OpenCall = [&](TDbMode mode, const QDate& day, uint32_t recNo) {
        opened.emplace_back(mode, day, recNo);
        return true;
    };
    TCallQuery q;
    q.text = QStringLiteral("pressure");
    panel.SetQuery(q);
    panel.SearchNow();
    ASSERT_TRUE(settle(panel));
    ASSERT_TRUE(panel.Open(0));
    ASSERT_TRUE(panel.Open(1));
    ASSERT_TRUE(panel.Open(2));
    EXPECT_FALSE(panel.Open(panel.rowCount()));
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], std::make_tuple(TDbMode::Archive, kDay.addDays(-400), 0u));
    EXPECT_EQ(opened[1], std::make_tuple(TDbMode::Backup, kDay.addDays(-10), 0u));
    EXPECT_EQ(opened[2], std::make_tuple(TDbMode::Main, kDay, 0u));
}

TEST_F(CallSearchPanelTest, AnIndexThatIsNotReadyIsToldAndNothingIsShown)
{
    TCallIndexer notStarted(folders);
    TCallSearchPanel rebuilding([&]() -> ICallIndex* { return &notStarted; });
    rebuilding.SearchNow();
    ASSERT_TRUE(settleStatus(rebuilding));
    EXPECT_EQ(rebuilding.StatusText(), QStringLiteral("The index is being rebuilt; search again in a moment"));
    EXPECT_EQ(rebuilding.rowCount(), 0);
    EXPECT_FALSE(rebuilding.canFetchMore({}));

    TCallSearchPanel none([]() -> ICallIndex* { return nullptr; });
    none.SearchNow();
    EXPECT_TRUE(none.StatusText().startsWith(QStringLiteral("There is no call index yet")));
    EXPECT_EQ(none.rowCount(), 0);
}

} // namespace
