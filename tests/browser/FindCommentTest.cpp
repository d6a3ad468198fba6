// The find comment: the text kept for the next time, cancel, and the search in the grid's comments.

#include "FindCommentDialogStub.h"
#include "browser/DbGridColumns.h"
#include "browser/Tfrm_SvFndCom.h"
#include "db/GridTestSupport.h"
#include "kernel/CallLength.h"

#include <memory>

class FindCommentTest : public GridTest {
protected:
    TPVXGridModel grid;
    Tfrm_SvFndCom core;
    QStringList shown; // the texts the dialog was shown with
    QString answer; // what the user types
    bool ok = true; // "OK" or "Cancel"
    std::unique_ptr<TFindCommentDialogStub> dialog_;

    void SetUp() override
    {
        GridTest::SetUp();
        Tfrm_SvFndCom::SetSearchText(QString());
        grid.SetColumns(windowColumns());
        grid.SetTable(&list);
        dialog_ = std::make_unique<TFindCommentDialogStub>(core, [this](QString& text) {
            shown << text;
            if (ok)
                text = answer;
            return ok;
        });
    }
    void TearDown() override
    {
        grid.SetTable(nullptr);
        GridTest::TearDown();
    }
};

TEST_F(FindCommentTest, FindsTheNextCommentAndOffersTheTextAgain)
{
    answer = QStringLiteral("Call");
    ASSERT_TRUE(core.FindNext(grid));
    EXPECT_EQ(grid.CurrentRow(), 3);
    ASSERT_TRUE(core.FindNext(grid));
    EXPECT_EQ(grid.CurrentRow(), 5);
    EXPECT_EQ(shown, (QStringList{QString(), QStringLiteral("Call")}));
    EXPECT_EQ(Tfrm_SvFndCom::SearchText(), QStringLiteral("Call"));
}

TEST_F(FindCommentTest, CancelAndEmptyTextLeaveTheGridWhereItWas)
{
    grid.SetCurrentRow(2);
    ok = false;
    answer = QStringLiteral("Call");
    EXPECT_FALSE(core.FindNext(grid));
    EXPECT_EQ(grid.CurrentRow(), 2);
    EXPECT_EQ(Tfrm_SvFndCom::SearchText(), QString()); // a cancelled text is not kept
    ok = true;
    answer = QString();
    EXPECT_FALSE(core.FindNext(grid));
    answer = QStringLiteral("nobody said this");
    EXPECT_FALSE(core.FindNext(grid));
    EXPECT_EQ(grid.CurrentRow(), 2);
    // Without a dialog nothing is asked.
    dialog_.reset();
    EXPECT_FALSE(core.FindNext(grid));
}

// Letter case does not count, in either language, and a text nobody wrote says so.
TEST_F(FindCommentTest, FindsWithoutLetterCaseInBothLanguagesAndSaysWhenNothingHoldsIt)
{
    append({5, 37987.80, "Груз ТРУБЫ на склад"});
    append({6, 37987.90, "Truck at gate ß"});
    grid.SetTable(nullptr);
    grid.SetTable(&list);
    const struct {
        const char* typed;
        int row; // -1: not found
    } cases[] = {
        {"truck", 7},    {"TRUCK AT", 7}, {"груз", 6},      {"трубы", 6},   {"На СКЛАД", 6},
        {"callback", 5}, {"ORDER 17", 1}, {"грузовик", -1}, {"trucks", -1},
    };
    for (const auto& c : cases) {
        grid.SetCurrentRow(2);
        answer = QString::fromUtf8(c.typed);
        EXPECT_EQ(core.FindNext(grid), c.row >= 0) << c.typed;
        EXPECT_EQ(grid.CurrentRow(), c.row >= 0 ? c.row : 2) << c.typed;
        EXPECT_EQ(core.LastOutcome(),
                  c.row >= 0 ? QString() : QStringLiteral("Not found: \"%1\"").arg(QString::fromUtf8(c.typed)))
            << c.typed;
    }
    ok = false;
    EXPECT_FALSE(core.FindNext(grid));
    EXPECT_TRUE(core.LastOutcome().isEmpty()) << "a cancelled search says nothing";
}

TEST_F(FindCommentTest, KeepsAShortTextAndTheCaptionNamesTheProgram)
{
    QString text;
    answer = QString(300, QLatin1Char('a'));
    ASSERT_TRUE(core.AskSearchText(text));
    EXPECT_EQ(text.size(), Tfrm_SvFndCom::kMaxText);
    EXPECT_EQ(core.Caption(), QStringLiteral("Sorvane-VX - Find comment"));
}

TEST(DbGridColumnsTest, SortIndexNamesTheFieldAndMarksTheTitle)
{
    // marked counts titles from 1 while the loop below counts from 0: index 3 expects "^" on
    // titles[2] alone. Indexes 6 and -1 name no field and mark nothing.
    const struct {
        int index;
        const char* field;
        int marked; // title that carries "^", 0 none
    } cases[] = {{0, "", 0}, {1, "StartTime", 1}, {3, "Chanel", 3}, {5, "Comment", 5}, {6, "", 0}, {-1, "", 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(DbGridColumns::SortField(c.index), QString::fromLatin1(c.field)) << c.index;
        const QStringList titles = DbGridColumns::Titles(c.index);
        for (int i = 0; i < titles.size(); ++i)
            EXPECT_EQ(titles[i].startsWith(QLatin1Char('^')), i + 1 == c.marked) << c.index << " " << i;
    }
}

// The grid shows a call's length as the player, the statistics and the index do: 12.75 s is 00:00:13.
TEST_F(FindCommentTest, TheGridRoundsALengthAsEverythingElseDoes)
{
    writer.Append();
    writer.SetFieldValue(QStringLiteral("Chanel"), int32_t(1));
    writer.SetFieldValue(QStringLiteral("StartTime"), 37987.95);
    writer.SetFieldValue(QStringLiteral("LenTime"), 12.75 / 86400);
    writer.Post();
    grid.SetColumns(DbGridColumns::Make(QStringLiteral("dd.mm.yy  hh:mm:ss")));
    grid.SetTable(nullptr);
    grid.SetTable(&list);
    const int last = grid.RowCount() - 1;
    EXPECT_EQ(cell(grid, last, 2), QStringLiteral("00:00:13"));
    EXPECT_EQ(cell(grid, last, 2), CallLengthText(CallSecondsOfMs(12750))) << "the player's length";
    EXPECT_EQ(cell(grid, 0, 2), QStringLiteral("00:01:05"));
}
