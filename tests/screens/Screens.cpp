// Draws the data grid and the find comment dialog into PNG files, in English and in Russian, for people to look at:
//   sorva_gridshots <output folder>
// A day of a few hundred calls is made in a temporary folder; every picture comes from QWidget::grab().

#include "browser/DbGridColumns.h"
#include "browser/Tfrm_SvFndCom.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/ui/TDbGrWindow.h"
#include "browser/ui/TFindCommentWindow.h"
#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "db/ui/TPVXDataGrid.h"
#include "i18n/TDict.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QTimeEdit>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

const char* const kComments[] = {"",
                                 "",
                                 "Callback tomorrow",
                                 "Order 1742 confirmed",
                                 "no answer",
                                 "",
                                 "Сверка счёта",
                                 "complaint: late delivery",
                                 "",
                                 "wrong number",
                                 "Call the manager",
                                 "Доставка на пятницу"};

void fillDay(TPVXTable& t, int calls)
{
    QRandomGenerator rng(7);
    double start = 37987.0 + 7.0 / 24;
    for (int i = 0; i < calls; ++i) {
        start += rng.bounded(1, 200) / 86400.0;
        t.Append();
        t.SetFieldValue(QStringLiteral("Chanel"), int32_t(rng.bounded(1, 9)));
        t.SetFieldValue(QStringLiteral("StartTime"), start);
        t.SetFieldValue(QStringLiteral("LenTime"), rng.bounded(3, 900) / 86400.0);
        if (rng.bounded(3) == 0)
            t.SetFieldValue(QStringLiteral("TelNo"), QString::number(rng.bounded(1000000, 9999999)));
        t.SetFieldValue(QStringLiteral("Comment"),
                        QString::fromUtf8(kComments[rng.bounded(int(std::size(kComments)))]));
        t.Post();
    }
}

void save(QWidget& w, const QString& path)
{
    QTest::qWait(50);
    if (!w.grab().save(path))
        qWarning("cannot write %s", qPrintable(path));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    QTemporaryDir tmp;
    DbHandshake::SetLockFilePath(tmp.filePath(QStringLiteral("handshake.lock")));
    TPVXDataSource ds;
    ds.SetDatabaseName(tmp.path() + QLatin1Char('/'));
    ds.SetTableName(RecordSchema::DayTableName(QDate(2004, 1, 1)));
    RecordSchema::Define(ds.DefFields());
    ds.Open();
    TPVXTable writer, list;
    writer.SetDataSource(&ds);
    writer.SetActive(true);
    fillDay(writer, 300);
    list.SetDataSource(&ds);
    list.SetActive(true);
    Dict().UseDictionary(QStringLiteral("SvVX.lng"));

    for (int lang : {0, 1}) {
        Dict().SetLanguage(lang);
        const QString suffix = lang ? QStringLiteral("_ru") : QStringLiteral("_en");
        list.SetFiltered(false);
        list.SetIndexName(QString());
        TPVXDataGrid grid;
        grid.SetColumns(DbGridColumns::Make(QStringLiteral("dd.mm.yy  hh:mm:ss")));
        grid.SetTable(&list);
        grid.resize(560, 360);
        grid.show();
        grid.setFocus();
        if (!QTest::qWaitForWindowExposed(&grid))
            qWarning("the window was not shown");
        // A marked range, and the current row inside it.
        grid.Model()->ClickRow(3, Qt::NoModifier);
        grid.Model()->ClickRow(6, Qt::ShiftModifier);
        grid.Model()->ClickRow(9, Qt::ControlModifier);
        save(grid, out + QStringLiteral("/grid") + suffix + QStringLiteral(".png"));
        // Channel 3 only, sorted by comment.
        list.SetFilterText(QStringLiteral("Chanel=3;"));
        list.SetFiltered(true);
        list.SetIndexName(QStringLiteral("Comment"));
        grid.Model()->SetColumnTitle(5, QStringLiteral("^") + DbGridColumns::Titles()[4]);
        grid.First();
        save(grid, out + QStringLiteral("/grid_filtered") + suffix + QStringLiteral(".png"));
        // The editor open on a comment, with the 12-hour clock.
        grid.SetColumns(DbGridColumns::Make(QStringLiteral("m/d/yy h:nn:ss am/pm")));
        grid.FindValue(TVariant("Call"), QStringLiteral("Comment"), QString());
        grid.setCurrentIndex(grid.Model()->index(grid.Model()->CurrentRow(), 5));
        QTest::keyClick(&grid, Qt::Key_F2);
        save(grid, out + QStringLiteral("/grid_editing") + suffix + QStringLiteral(".png"));
        grid.SetTable(nullptr);
        // The find comment's dialog with the text entered last.
        Tfrm_SvFndCom findCore;
        TFindCommentWindow find(findCore);
        find.Retranslate();
        find.TextBox()->setText(QStringLiteral("Callback"));
        find.show();
        if (!QTest::qWaitForWindowExposed(&find))
            qWarning("the dialog was not shown");
        save(find, out + QStringLiteral("/find_comment") + suffix + QStringLiteral(".png"));
        find.hide();
        // The database window over the whole day, sorted by start time (its own list on the day).
        list.SetFiltered(false);
        Tfrm_SvDbGr dbCore;
        dbCore.SortIndex = 1;
        EditRunFolders([&](TRunFolders& f) { f.channels = 8; });
        dbCore.tbl_Gr.SetDataSource(&ds);
        dbCore.tbl_Gr.SetActive(true);
        TDbGrWindow window(&dbCore, findCore);
        window.SetTable(&dbCore.tbl_Gr);
        dbCore.RefreshView(false);
        dbCore.ShowStatus(Dict().Translate(QStringLiteral("Packing is stoped")));
        window.resize(720, 460);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("the window was not shown");
        window.Grid()->setFocus();
        save(window, out + QStringLiteral("/db_window") + suffix + QStringLiteral(".png"));
        // Channel 3 between 09:00 and 11:30, the time filter switched on from its menu entry.
        window.ChannelBox()->setCurrentIndex(3);
        Q_EMIT window.ChannelBox()->activated(3);
        window.TimeStart()->setTime(QTime(9, 0));
        window.TimeStop()->setTime(QTime(11, 30));
        window.Action(QStringLiteral("Act_DB_FiltTime"))->setChecked(true);
        window.Grid()->First();
        save(window, out + QStringLiteral("/db_window_filtered") + suffix + QStringLiteral(".png"));
        // Every channel again, longest calls first (a second click on "Length" turns the order round), and a
        // comment being typed with what is left of its bytes; then a find that found nothing.
        window.Action(QStringLiteral("Act_DB_FiltTime"))->setChecked(false);
        window.ChannelBox()->setCurrentIndex(0);
        Q_EMIT window.ChannelBox()->activated(0);
        Q_EMIT window.Grid()->horizontalHeader()->sectionClicked(2);
        Q_EMIT window.Grid()->horizontalHeader()->sectionClicked(2);
        window.Grid()->First();
        window.Grid()->setCurrentIndex(window.Grid()->Model()->index(0, 5));
        QTest::keyClick(window.Grid(), Qt::Key_F2);
        if (auto* editor = window.Grid()->findChild<QLineEdit*>()) {
            editor->selectAll();
            editor->insert(lang ? QStringLiteral("Перезвонить утром") : QStringLiteral("Call back in the morning"));
        }
        save(window, out + QStringLiteral("/db_window_sorted_editing") + suffix + QStringLiteral(".png"));
        window.Grid()->CommitEditor();
        dbCore.ShowStatus(Dict()
                              .Translate(QStringLiteral("Not found: \"%1\""))
                              .arg(lang ? QStringLiteral("грузовик") : QStringLiteral("truck")));
        save(window, out + QStringLiteral("/db_window_not_found") + suffix + QStringLiteral(".png"));
        Q_EMIT window.Grid()->horizontalHeader()->sectionClicked(1);
        // While an export or a caller-ID lookup runs, the row actions are greyed out (their work provided, as in the
        // program).
        const TDbGrWorkFn play(dbCore, TDbGrWork::Play, [](const TDbGrRequest&) {});
        const TDbGrWorkFn exporter(dbCore, TDbGrWork::Export, [](const TDbGrRequest&) {});
        const TDbGrWorkFn callerId(dbCore, TDbGrWork::CallerId, [](const TDbGrRequest&) {});
        {
            const TDbJob job(dbCore.Jobs);
            // The "Records" menu: what waits for the job, greyed out.
            QMenu* records = window.menuBar()->actions().value(0) ? window.menuBar()->actions()[0]->menu() : nullptr;
            if (records) {
                records->popup(window.mapToGlobal(QPoint(0, window.menuBar()->height())));
                if (!QTest::qWaitForWindowExposed(records))
                    qWarning("the Records menu was not shown");
                save(*records, out + QStringLiteral("/db_window_busy_menu") + suffix + QStringLiteral(".png"));
                records->hide();
            }
        }
        window.SetTable(nullptr);
        dbCore.tbl_Gr.SetDataSource(nullptr);
    }
    list.SetDataSource(nullptr);
    writer.SetDataSource(nullptr);
    return 0;
}
