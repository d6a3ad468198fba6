// Searches over a small index: every query field alone and together, the order, the pages and the total, and
// a table of hostile texts that must be searched as text.

#include "SearchFixture.h"

#include "search/CallIndexSync.h"

#include <functional>
#include <limits>

namespace {

// Two days in a row, so that one range can run over midnight from the last call of the first to
// the first call of the second.
const QDate kDay1(2026, 1, 5);
const QDate kDay2(2026, 1, 6);

// Every test here gets its own index of six calls in two day tables. The tests tell the calls
// apart by table and record number, so adding, removing or moving a row in SetUp changes the
// expected lists below.
class CallQueryTest : public SearchTest {
protected:
    TCallStore store;

    void SetUp() override
    {
        // The folders must exist before any table is written, and dayTable() reads the database
        // path that this call sets.
        SearchTest::SetUp();
        // A row's place in the list, counted from 0, is its record number. The lengths 30, 700, 5
        // and 60 seconds lie on and around the bounds asked for below, and record 2 has neither
        // comment nor number, for the "lacks" cases.
        write(dayTable(kDay1),
              {Call(1, kDay1, 8, 0, 30, QStringLiteral("check the needle valve"), QStringLiteral("+7495123")),
               Call(2, kDay1, 9, 0, 700, QStringLiteral("Valve replaced"), QStringLiteral("8800")),
               Call(3, kDay1, 10, 0, 5),
               Call(1, kDay1, 23, 59, 60, QStringLiteral("Авария на НАСОСЕ"), QStringLiteral("+7495999"))});
        // The first call comes two minutes after the last one of the day before. The second has a
        // number but no comment, so the two "lacks" cases give different lists.
        write(dayTable(kDay2),
              {Call(2, kDay2, 0, 1, 120, QStringLiteral("needle check"), QStringLiteral("8800")),
               Call(1, kDay2, 12, 0, 900, QString(), QStringLiteral("+7495123"))});
        // The tables are already on disk here, so this one sync brings all six calls into the
        // index.
        store.Open(folders.IndexPath());
        SyncCallIndex(store, folders);
    }
    // Runs one query built from scratch, so no field carries over from an earlier case. The total
    // goes out through the pointer when one is given. The state is checked with EXPECT because
    // ASSERT works only in functions that return void.
    QStringList find(const std::function<void(TCallQuery&)>& set, qint64* total = nullptr)
    {
        TCallQuery q;
        set(q);
        const TCallResult r = store.Query(q);
        EXPECT_EQ(r.state, TCallResult::State::Ready);
        if (total)
            *total = r.total;
        return Names(r);
    }
};

// The six calls as Names() spells them: M for the main database, the table's base name, then the
// record number. The a names are the first day, the b names the second.
const QString a0 = QStringLiteral("M 01.05.26#0"), a1 = QStringLiteral("M 01.05.26#1"),
              a2 = QStringLiteral("M 01.05.26#2"), a3 = QStringLiteral("M 01.05.26#3"),
              b0 = QStringLiteral("M 01.06.26#0"), b1 = QStringLiteral("M 01.06.26#1");

TEST_F(CallQueryTest, EveryFieldFindsItsCallsInTimeOrder)
{
    using Q = TCallQuery;
    // The expected lists are compared in order, so each case checks the sorting as well as the
    // choice of rows.
    const struct {
        const char* name;
        std::function<void(Q&)> set;
        QStringList expected;
    } cases[] = {
        {"everything", [](Q&) {}, {a0, a1, a2, a3, b0, b1}},
        {"newest first", [](Q& q) { q.descending = true; }, {b1, b0, a3, a2, a1, a0}},
        {"one day",
         [](Q& q) {
             // The range takes its start and leaves out its end, so midnight of the next day
             // closes a whole day without touching that day's calls.
             q.from = OleDateAt(kDay2, 0, 0);
             q.to = OleDateAt(kDay2.addDays(1), 0, 0);
         },
         {b0, b1}},
        {"across midnight",
         [](Q& q) {
             // Only the calls at 23:59 and 00:01 fall between 23:00 and 01:00, and they come from
             // two different tables.
             q.from = OleDateAt(kDay1, 23, 0);
             q.to = OleDateAt(kDay2, 1, 0);
         },
         {a3, b0}},
        {"the end is not included",
         [](Q& q) {
             // The call at exactly 9:00 is in and the one at exactly 10:00 is out.
             q.from = OleDateAt(kDay1, 9, 0);
             q.to = OleDateAt(kDay1, 10, 0);
         },
         {a1}},
        {"an empty range",
         [](Q& q) {
             // A start later than the end is no error: find() still expects the state Ready, with
             // no rows and a total of 0.
             q.from = OleDateAt(kDay2, 0, 0);
             q.to = OleDateAt(kDay1, 0, 0);
         },
         {}},
        {"one channel", [](Q& q) { q.channels = {1}; }, {a0, a3, b1}},
        {"two channels",
         [](Q& q) {
             q.channels = {2, 3};
         },
         {a1, a2, b0}},
        {"at least ten minutes", [](Q& q) { q.minLenSeconds = 600; }, {a1, b1}},
        {"at most half a minute", [](Q& q) { q.maxLenSeconds = 30; }, {a0, a2}},
        {"length between",
         [](Q& q) {
             // Both bounds are included, unlike the end of a time range: 60 (a3), 120 (b0) and 700
             // (a1) match, while 5, 30 and 900 do not.
             q.minLenSeconds = 60;
             q.maxLenSeconds = 700;
         },
         {a1, a3, b0}},
        {"number exactly", [](Q& q) { q.telNo = QStringLiteral("8800"); }, {a1, b0}},
        {"number prefix",
         [](Q& q) {
             // Matches +7495123 on both days and +7495999. The next case asks for the same text
             // without the flag and must find nothing.
             q.telNo = QStringLiteral("+7495");
             q.telNoPrefix = true;
         },
         {a0, a3, b1}},
        {"a prefix is no exact number", [](Q& q) { q.telNo = QStringLiteral("+7495"); }, {}},
        {"all the words, any order", [](Q& q) { q.text = QStringLiteral("needle check"); }, {a0, b0}},
        {"words without regard to case", [](Q& q) { q.text = QStringLiteral("VALVE"); }, {a0, a1}},
        {"a word is a whole word", [](Q& q) { q.text = QStringLiteral("val"); }, {}},
        {"word prefixes",
         [](Q& q) {
             // The same text as in the case before, which finds nothing as a whole word; as a
             // prefix it reaches "valve" and "Valve".
             q.text = QStringLiteral("val");
             q.textMode = Q::TextMode::Prefix;
         },
         {a0, a1}},
        {"a phrase",
         [](Q& q) {
             // The words must stand side by side in this order. The call b0 has "needle" too, but
             // "check" follows it.
             q.text = QStringLiteral("needle valve");
             q.textMode = Q::TextMode::Phrase;
         },
         {a0}},
        {"a phrase keeps its order",
         [](Q& q) {
             q.text = QStringLiteral("valve needle");
             q.textMode = Q::TextMode::Phrase;
         },
         {}},
        {"Cyrillic without regard to case", [](Q& q) { q.text = QStringLiteral("насосе АВАРИЯ"); }, {a3}},
        {"Cyrillic prefix",
         [](Q& q) {
             // The prefix is in small letters and the comment has "НАСОСЕ", so prefix search must
             // fold Cyrillic case as well.
             q.text = QStringLiteral("нас");
             q.textMode = Q::TextMode::Prefix;
         },
         {a3}},
        {"has a comment", [](Q& q) { q.comment = Q::Presence::Has; }, {a0, a1, a3, b0}},
        {"lacks a comment", [](Q& q) { q.comment = Q::Presence::Lacks; }, {a2, b1}},
        {"has a number", [](Q& q) { q.number = Q::Presence::Has; }, {a0, a1, a3, b0, b1}},
        {"lacks a number", [](Q& q) { q.number = Q::Presence::Lacks; }, {a2}},
        {"a blank text asks nothing", [](Q& q) { q.text = QStringLiteral("   "); }, {a0, a1, a2, a3, b0, b1}},
        {"together",
         [](Q& q) {
             // The fields narrow each other: channel 2 leaves a1 and b0, the word "check" drops
             // a1, and the number prefix and the start date both still allow b0. With no end
             // given, the range stays open.
             q.channels = {2};
             q.text = QStringLiteral("check");
             q.telNo = QStringLiteral("88");
             q.telNoPrefix = true;
             q.from = OleDateAt(kDay2, 0, 0);
         },
         {b0}},
    };
    for (const auto& c : cases) {
        // Starts at a number that no case expects, so it can't pass for a real count.
        qint64 total = -2;
        EXPECT_EQ(find(c.set, &total), c.expected) << c.name;
        // No case sets a limit, so the page holds every match and the total must equal its length.
        EXPECT_EQ(total, c.expected.size()) << c.name;
    }
}

TEST_F(CallQueryTest, PagesComeWithTheTotalOfEveryMatch)
{
    qint64 total = 0;
    EXPECT_EQ(find(
                  [](TCallQuery& q) {
                      // Of a0, a1, a2, a3, b0, b1 the offset skips a0 and the limit takes the next
                      // two.
                      q.limit = 2;
                      q.offset = 1;
                  },
                  &total),
              (QStringList{a1, a2}));
    // The total counts the matches before limit and offset cut the page out of them.
    EXPECT_EQ(total, 6);
    EXPECT_EQ(find(
                  [](TCallQuery& q) {
                      // The offset counts in the order asked for: newest first, it skips b1, b0,
                      // a3 and a2, which leaves a1 and a0.
                      q.limit = 2;
                      q.offset = 4;
                      q.descending = true;
                  },
                  &total),
              (QStringList{a1, a0}));
    EXPECT_EQ(find(
                  [](TCallQuery& q) {
                      // An offset equal to the number of matches gives an empty page, but the
                      // total is still reported.
                      q.limit = 10;
                      q.offset = 6;
                  },
                  &total),
              QStringList{});
    EXPECT_EQ(total, 6);
    // A limit of 0 means no rows, not "no limit"; this asks for the count alone.
    EXPECT_EQ(find([](TCallQuery& q) { q.limit = 0; }, &total), QStringList{});
    EXPECT_EQ(total, 6);
}

// A number prefix takes one of two ways to its page: the index of the numbers for a prefix of few rows, the
// key order for one of many, and the index after all when the key order reads too long (the prefix's rows lie
// far off). Every way, and the key order while a build has dropped the index, gives the same rows.
TEST_F(CallQueryTest, ANumberPrefixFindsTheSameRowsWhicheverWayItTakes)
{
    // 400 calls on a third day, the first and the last 12 from another exchange: after the first, the rest of
    // them lie at the end of the key order.
    const QDate day(2026, 1, 7);
    std::vector<TRow> rows;
    // Call i starts i minutes after 8:00 and lasts 30 + i seconds, so record number, time and
    // length all rise together. Records 0 and 388 to 399 get +7999 (13 calls), records 1 to 387
    // get +7812 (387 calls).
    for (int i = 0; i < 400; ++i)
        rows.push_back(Call(1 + i % 4, day, 8 + i / 60, i % 60, 30 + i, QString(),
                            QLatin1String(i >= 388 || i == 0 ? "+7999" : "+7812") + QString::number(1000 + i)));
    write(dayTable(day), rows);
    // A second sync on the same open store adds the new day to the six calls of SetUp, whose
    // numbers match neither prefix.
    SyncCallIndex(store, folders);
    const auto names = [](std::initializer_list<int> recNos) {
        QStringList out;
        for (int i : recNos)
            out << QStringLiteral("M 01.07.26#%1").arg(i);
        return out;
    };
    using Q = TCallQuery;
    const struct {
        const char* name;
        std::function<void(Q&)> set;
        QStringList expected;
        qint64 total;
    } cases[] = {
        {"far off", [](Q& q) { q.telNo = QStringLiteral("+7999"); },
         names({0, 388, 389, 390, 391, 392, 393, 394, 395, 396, 397, 398, 399}), 13},
        {"far off, newest first, a later page",
         [](Q& q) {
             // Newest first the matches begin 399, 398; the offset skips those two and the page
             // runs from 397 to 393.
             q.telNo = QStringLiteral("+7999");
             q.descending = true;
             q.limit = 5;
             q.offset = 2;
         },
         names({397, 396, 395, 394, 393}), 13},
        {"far off, one channel",
         [](Q& q) {
             // Channel 1 holds the records divisible by 4, which leaves 0, 388, 392 and 396 of the
             // 13.
             q.telNo = QStringLiteral("+7999");
             q.channels = {1};
         },
         names({0, 388, 392, 396}), 4},
        {"far off, long calls",
         [](Q& q) {
             q.telNo = QStringLiteral("+7999");
             // Record 395 lasts exactly 425 seconds, and the bound includes it.
             q.minLenSeconds = 30 + 395;
         },
         names({395, 396, 397, 398, 399}), 5},
        {"near",
         [](Q& q) {
             q.telNo = QStringLiteral("+7812");
             q.limit = 3;
         },
         names({1, 2, 3}), 387},
        {"near, newest first",
         [](Q& q) {
             // The twelve newest calls have the other prefix, so the page can only begin at record
             // 387.
             q.telNo = QStringLiteral("+7812");
             q.limit = 3;
             q.descending = true;
         },
         names({387, 386, 385}), 387},
        {"near, from ten o'clock",
         [day](Q& q) {
             // Ten o'clock is 120 minutes after 8:00, so record 120 is the first inside. Records
             // 120 to 387 match, 268 in all, though the page shows two.
             q.telNo = QStringLiteral("+7812");
             q.from = OleDateAt(day, 10, 0);
             q.limit = 2;
         },
         names({120, 121}), 388 - 120},
    };
    // Each way forces a plan through the two bounds. A probe of one row makes even the 13 calls of
    // +7999 count as many, which leads to the key order; the work bound then either lets it read
    // to the end or makes it give up at once for the index.
    const struct {
        const char* name;
        qint64 probeRows;
        int keyOrderWork;
        bool dropIndex;
    } ways[] = {
        {"the index of the numbers", CallQueryText::kNumberProbeRows, TCallStore::kKeyOrderWork, false},
        {"the key order", 1, std::numeric_limits<int>::max(), false},
        {"the key order, then the index", 1, 1, false},
        {"the key order without the index", CallQueryText::kNumberProbeRows, TCallStore::kKeyOrderWork, true},
    };
    for (const auto& way : ways) {
        store.SetNumberPlanBounds(way.probeRows, way.keyOrderWork);
        // The way that drops the index must stay last in the list, because the index is resumed
        // only after the loop.
        if (way.dropIndex)
            store.SuspendNumberIndex();
        for (const auto& c : cases) {
            qint64 total = -2;
            EXPECT_EQ(find(
                          [&](Q& q) {
                              // Set here for all cases, so each of them names only the prefix
                              // itself.
                              q.telNoPrefix = true;
                              c.set(q);
                          },
                          &total),
                      c.expected)
                << way.name << ": " << c.name;
            EXPECT_EQ(total, c.total) << way.name << ": " << c.name;
        }
    }
    store.ResumeNumberIndex();
}

TEST_F(CallQueryTest, HitsCarryTheirRowAndTable)
{
    TCallQuery q;
    // Only the last row of the first day has this number, so the exact search gives a single hit.
    q.telNo = QStringLiteral("+7495999");
    const TCallResult r = store.Query(q);
    // ASSERT, because the next line reads the first hit and must not run on an empty list.
    ASSERT_EQ(r.hits.size(), 1u);
    const TCallHit& h = r.hits[0];
    EXPECT_EQ(h.table.path, dayTable(kDay1));
    EXPECT_EQ(h.table.kind, TCallSourceKind::Main);
    EXPECT_EQ(h.row.recNo, 3u);
    EXPECT_EQ(h.row.channel, 1);
    EXPECT_EQ(h.row.lenSeconds, 60);
    // The comment comes back with its own capitals, although searches ignore case.
    EXPECT_EQ(h.row.comment, QStringLiteral("Авария на НАСОСЕ"));
    // Times are in days, so the tolerance is half a second.
    EXPECT_NEAR(h.row.startTime, OleDateAt(kDay1, 23, 59), 0.5 / 86400);
}

// Words with quotes, operators of the word index, brackets and other letters are text: each finds the
// comments that hold it, and none changes what the search does.
TEST_F(SearchTest, HostileTextsAreSearchedAsText)
{
    const QDate day(2026, 2, 1);
    // A comment's place in this list is its record number, which the expected lists below refer
    // to; new comments belong at the end.
    const QStringList comments = {
        QStringLiteral("say \"hello\" now"),
        QStringLiteral("cost 5*3"),
        QStringLiteral("NEAR the pump"),
        QStringLiteral("OR gate"),
        QStringLiteral("-minus sign"),
        QStringLiteral("(bracketed) text"),
        QStringLiteral("it's O'Brien"),
        QStringLiteral("ключ \"Ёлка\""),
        QStringLiteral("x'); DROP TABLE calls; --"),
    };
    std::vector<TRow> rows;
    // One minute apart, so the hits in time order are also in order of record number.
    for (int i = 0; i < comments.size(); ++i)
        rows.push_back(Call(1, day, 8, i, 10, comments[i]));
    write(dayTable(day), rows);
    TCallStore store;
    store.Open(folders.IndexPath());
    SyncCallIndex(store, folders);

    using M = TCallQuery::TextMode;
    // Marks next to words need not be in the comment: "^pump" finds "NEAR the pump" and "{gate}"
    // finds "OR gate". A text of marks alone is looked up as it stands: "-" finds records 4 and 8,
    // while three quotes in a row find nothing. Operators count as plain words, so "gate OR pump"
    // needs all three in one comment and finds none.
    const struct {
        const char* text;
        M mode;
        QList<int> expected; // record numbers
    } cases[] = {
        {"\"hello\"", M::AllWords, {0}},
        {"\"", M::AllWords, {0, 7}},
        {"\"\"\"", M::AllWords, {}},
        {"hello\" OR \"pump", M::AllWords, {}},
        {"*", M::AllWords, {1}},
        {"5*3", M::AllWords, {1}},
        {"cos*", M::AllWords, {}},
        {"NEAR", M::AllWords, {2}},
        {"NEAR(the pump)", M::AllWords, {2}},
        {"NEAR(gate pump)", M::AllWords, {}},
        {"OR", M::AllWords, {3}},
        {"gate OR pump", M::AllWords, {}},
        {"OR gate", M::Phrase, {3}},
        {"gate OR", M::Phrase, {}},
        {"-minus", M::AllWords, {4}},
        {"-", M::AllWords, {4, 8}},
        {"NOT sign", M::AllWords, {}},
        {"(bracketed)", M::Prefix, {5}},
        {")", M::AllWords, {5, 8}},
        {"O'Brien", M::AllWords, {6}},
        {"'", M::AllWords, {6, 8}},
        {"ЁЛКА", M::AllWords, {7}},
        {"comment:pump", M::AllWords, {}},
        {"^pump", M::AllWords, {2}},
        {"{gate}", M::AllWords, {3}},
        {"x'); DROP TABLE calls; --", M::Phrase, {8}},
        {"DROP TABLE calls; --", M::AllWords, {8}},
        {"'; DELETE FROM calls; --", M::AllWords, {}},
    };
    for (const auto& c : cases) {
        TCallQuery q;
        q.text = QString::fromUtf8(c.text);
        q.textMode = c.mode;
        const TCallResult r = store.Query(q);
        QList<int> found;
        for (const TCallHit& h : r.hits)
            found << int(h.row.recNo);
        EXPECT_EQ(found, c.expected) << c.text;
        EXPECT_EQ(r.total, c.expected.size()) << c.text;
    }
    // The searches with DROP and DELETE in them must have left every row in place.
    EXPECT_EQ(store.CallCount(), comments.size());
    // The problem text is compared as a std::string so that a failure prints it readably.
    EXPECT_EQ(store.IntegrityProblem().toStdString(), "");
}

} // namespace
