// sorva_searchshots FOLDER [en|ru]: the "Search all days" window over a month of calls on six channels, with
// backup days and archived calls: every call with the word "valve" (search_words-LANG.png) and the calls of one
// number prefix over ten minutes, newest first (search_number-LANG.png), drawn with QWidget::grab().

#include "browser/TCallSearchPanel.h"
#include "browser/ui/TCallSearchWindow.h"
#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "search/TCallIndexer.h"
#include "signal/RecordingTable.h"
#include "support/gui/ShotSession.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTableView>

namespace {

// Runs the event loop until the panel has answered.
void settle(TCallSearchPanel& panel)
{
    // Gives up after 20 seconds and returns all the same, so a search that hangs can't block the
    // program.
    QDeadlineTimer deadline(20000);
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    while (!deadline.hasExpired() && (panel.Searching() || panel.Total() < 0 || panel.StatusText().isEmpty()));
    // A few more rounds let the window handle events that the answer has queued, before it is
    // drawn.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv)
{
    const TShotSession shots(argc, argv, "sorva_searchshots");
    if (!shots.Ok())
        return 2;
    const QString home = shots.Home();
    const TCallFolders folders{home + QStringLiteral("db/"), home + QStringLiteral("BkUp/"),
                               home + QStringLiteral("Arc/")};
    DbHandshake::SetLockFilePath(home + QStringLiteral("handshake.lock"));
    const QDate today = QDate::currentDate();
    // The fixed seed repeats the same choices on every run; only the dates move with today. An
    // added or moved draw changes every call after it.
    QRandomGenerator rng(7);
    const QStringList comments = {
        QStringLiteral("check the needle valve"), QStringLiteral("valve replaced at station 4"),
        QStringLiteral("driver late, route 12"),  QStringLiteral("pressure drop, pump 2"),
        QStringLiteral("Авария на насосной"),     QStringLiteral("заявка на ремонт"),
        QStringLiteral("valve leak reported"),    QString()};
    const QStringList numbers = {QStringLiteral("+74951234567"), QStringLiteral("+74957654321"),
                                 QStringLiteral("88005553535"), QStringLiteral("+78121112233"), QString()};
    for (int back = 30; back >= 0; --back) {
        const QDate day = today.addDays(-back);
        std::vector<TRecordingRow> rows;
        for (int i = 0; i < 40; ++i) {
            TRecordingRow r;
            r.channel = 1 + int(rng.bounded(6));
            // Each call has its own quarter of an hour and starts within its first ten minutes, so
            // the rows are in time order: the last, i = 39, starts between 16:45 and 16:54.
            r.startTime = OleDateAt(day, 7 + i / 4, (i % 4) * 15 + int(rng.bounded(10)), int(rng.bounded(60)));
            // Only every ninth call can pass ten minutes, with up to 1519 seconds; the others end
            // at 419. These few make up the second picture.
            r.lenTime = (20 + rng.bounded(i % 9 == 0 ? 1500 : 400)) / 86400.0;
            r.comment = comments[int(rng.bounded(comments.size()))];
            r.telNo = numbers[int(rng.bounded(numbers.size()))];
            rows.push_back(r);
        }
        const QString table = RecordSchema::DayTableName(day);
        // The twenty newest days go to the main database, the eleven older ones to backup folders.
        WriteRecordingTable(back < 20 ? folders.database : RecordSchema::BackupDayFolder(folders.backup, day), table,
                            rows);
        // True for 22, 13 and 4 days back.
        if (back % 9 == 4)
            WriteRecordingTable(folders.archive, RecordSchema::ArchiveTableName(), {rows[3], rows[17]});
    }
    TCallIndexer index(folders);
    index.SetJournal({});
    index.Start();
    // The searches below need the finished index, or the pictures would show only some of the
    // calls.
    index.WaitIdle(60000);

    // The panel asks for the index through a reference to the local variable, so the index is
    // declared before the window and outlives it.
    TCallSearchWindow window(*new TCallSearchPanel([&]() -> ICallIndex* { return &index; }), nullptr);
    window.resize(1180, 560);
    window.ShowPanel();
    window.TextBox()->setText(QStringLiteral("valve"));
    window.Panel().SearchNow();
    settle(window.Panel());
    // Selecting a row makes sense only once settle() has let the results arrive.
    window.Results()->selectRow(2);
    if (!shots.Save(window, QStringLiteral("search_words")))
        return 1;

    // The fields of a search narrow each other, so the word must go before the number is searched
    // alone.
    window.TextBox()->clear();
    window.NumberBox()->setText(QStringLiteral("+7495"));
    // The shortest length itself is not set here; the window's own value applies.
    for (QCheckBox* box : {window.NumberPrefix(), window.AtLeast(), window.NewestFirst()})
        box->setChecked(true);
    window.Panel().SearchNow();
    settle(window.Panel());
    if (!shots.Save(window, QStringLiteral("search_number")))
        return 1;
    index.Stop();
    return 0;
}
