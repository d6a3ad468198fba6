#include "browser/ui/TDbGrWindow.h"

#include "controls/ui/WindowGeometry.h"

#include "browser/DbGridColumns.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "controls/ui/Icons.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TTermMsg.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "db/ui/TPVXDataGrid.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"
#include "shell/ui/TShortcutWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QStyle>
#include <QTimeEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {
QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

// Gives the number kept in Act::coreAction, where -1 is reserved for actions the core does not
// decide on.
int act(TDbGrAction a)
{
    return int(a);
}

// Grid colour of each database mode: grey for the main database, silver for a backup, white for the archive.
const QColor kModeColours[] = {QColor(0xe4, 0xe4, 0xe4), QColor(0xc0, 0xc0, 0xc0), QColor(Qt::white)};
} // namespace

class TDbGrWindow::TDialogs final : public IDbGrDialogs {
public:
    explicit TDialogs(TDbGrWindow& window)
        : w_(window)
    {
    }
    void Ask(const QString& label, TPasswordTries& tries) override
    {
        w_.password_->Ask(Tfrm_SvMain::AppTitle(), label, tries);
    }
    bool Confirm(const QString& question, const QString& detail) override
    {
        QMessageBox box(QMessageBox::Question, w_.windowTitle(), question, QMessageBox::Yes | QMessageBox::No, &w_);
        box.setObjectName(QStringLiteral("msg_DbConfirm"));
        box.setDefaultButton(QMessageBox::No);
        box.setInformativeText(detail);
        return box.exec() == QMessageBox::Yes;
    }
    bool AskDate(QDate& date) override
    {
        TDateDlg dialog(&w_, false);
        return dialog.Execute(Tfrm_SvMain::AppTitle(), date);
    }
    bool AskTime(QTime& time) override
    {
        TTimeDlg dialog(&w_, false);
        return dialog.Execute(Tfrm_SvMain::AppTitle(), time);
    }
    void Inform(const QString& title, const QString& text, int delayMs) override
    {
        w_.termMsg_->Delay = delayMs;
        w_.termMsg_->Show(title, text, QString());
    }
    void Alert(const QString& text) override { QMessageBox::critical(&w_, Tfrm_SvMain::AppTitle(), text); }

private:
    TDbGrWindow& w_;
};

TDbGrWindow::TDbGrWindow(Tfrm_SvDbGr* core, Tfrm_SvFndCom& find, QWidget* parent)
    : QMainWindow(parent)
    , core_(core)
    , find_(find)
    , grid_(new TPVXDataGrid(this, core ? &core->Grid : nullptr))
    , all_(new QLabel(this))
    , shown_(new QLabel(this))
    , status_(new QLabel(this))
    , channels_(new QComboBox(this))
    , timeStart_(new QTimeEdit(this))
    , timeStop_(new QTimeEdit(this))
    , password_(new TPassWrd(this))
    , termMsg_(new TTermMsg(this))
{
    setObjectName(QStringLiteral("frm_SvDbGr"));
    setCentralWidget(grid_);
    grid_->SetColumns(DbGridColumns::Make());

    QMenu* records = menuBar()->addMenu(QString());
    records->setObjectName(QStringLiteral("mi_Records"));
    QAction* play =
        addAction(records, "Act_RecPlay", "&Play", QKeySequence(Qt::CTRL | Qt::Key_P), act(TDbGrAction::Play), true);
    QAction* exportWav = addAction(records, "Act_RecExport", "&Export as WAV", QKeySequence(Qt::CTRL | Qt::Key_E),
                                   act(TDbGrAction::ExportWav), true);
    QAction* exportMp3 = addAction(records, "Act_RecExportMP3", "&Export as MP3",
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), act(TDbGrAction::ExportMp3), true);
    QAction* toArchive = addAction(records, "Act_RecToArc", "Se&nd to archive", QKeySequence(Qt::CTRL | Qt::Key_R),
                                   act(TDbGrAction::ToArchive), true);
    QAction* del = addAction(records, "Act_RecDel", "&Delete record(s)", QKeySequence(Qt::CTRL | Qt::Key_Delete),
                             act(TDbGrAction::Delete), true);
    QAction* callerId = addAction(records, "Act_RecNUV", "&CallerID", QKeySequence(Qt::CTRL | Qt::Key_I),
                                  act(TDbGrAction::CallerId), true);
    records->addSeparator();
    QAction* selectAll =
        addAction(records, "mi_SelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), -1, true);

    QMenu* view = menuBar()->addMenu(QString());
    view->setObjectName(QStringLiteral("mi_View"));
    QAction* findDate = addAction(view, "Act_DB_FindDate", "&Find date", QKeySequence(Qt::CTRL | Qt::Key_D));
    QAction* findTime = addAction(view, "Act_Db_FindTime", "Find &time", QKeySequence(Qt::CTRL | Qt::Key_T), -1, true);
    QAction* findText = addAction(view, "Act_DB_FindText", "Find te&xt", QKeySequence(Qt::CTRL | Qt::Key_F), -1, true);
    QAction* searchAll =
        addAction(view, "Act_DB_SearchAll", "Search &all days", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    QAction* timeFilter = addAction(view, "Act_DB_FiltTime", "Time filter", QKeySequence(Qt::CTRL | Qt::Key_L));
    timeFilter->setCheckable(true);
    QAction* refresh = addAction(view, "Act_Db_Refresh", "Refresh DB", QKeySequence(Qt::Key_F5));
    view->addSeparator();
    QAction* modeMain = addAction(view, "Act_DB_Main", "View &Main DataBase", QKeySequence(Qt::CTRL | Qt::Key_1));
    QAction* modeBackup = addAction(view, "Act_DB_BkUp", "View &BackUp", QKeySequence(Qt::CTRL | Qt::Key_2),
                                    act(TDbGrAction::ViewBackup));
    QAction* modeArchive = addAction(view, "Act_DB_Arc", "View &Archive", QKeySequence(Qt::CTRL | Qt::Key_3),
                                     act(TDbGrAction::ViewArchive));
    auto* modes = new QActionGroup(this);
    for (QAction* a : {modeMain, modeBackup, modeArchive}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    modeMain->setChecked(true);
    QAction* doBackup =
        addAction(view, "mi_DoBkUp", "Do &BackUp", QKeySequence(Qt::CTRL | Qt::Key_B), act(TDbGrAction::DoBackup));

    QMenu* service = menuBar()->addMenu(QString());
    service->setObjectName(QStringLiteral("mi_Service"));
    QAction* statistics =
        addAction(service, "Act_Stat", "&Statistics", QKeySequence(Qt::CTRL | Qt::Key_K), act(TDbGrAction::Statistics));
    QAction* journal = addAction(service, "Act_SysJrn", "System &journal", QKeySequence(Qt::CTRL | Qt::Key_J),
                                 act(TDbGrAction::Journal));
    QAction* settings =
        addAction(service, "Act_Opt", "&Settings", QKeySequence(Qt::CTRL | Qt::Key_O), act(TDbGrAction::Settings));
    QAction* mainMenu = addAction(service, "Act_MainMenu", "&Main Menu", QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* help = addAction(service, "Act_Help", "&Help", QKeySequence(Qt::Key_F1));
    QAction* keysList = addAction(service, "Act_Keys", "&Keyboard shortcuts", {});
    connect(keysList, &QAction::triggered, this, [] { ShowShortcutList(); });
    service->addSeparator();
    // Ctrl+Q closes this window; ending the recorder (every channel) is "Exit" without a key, and it asks.
    QAction* closeWindow = addAction(service, "Act_DbClose", "&Close window", QKeySequence(Qt::CTRL | Qt::Key_Q));
    QAction* exitApp = addAction(service, "Act_AppExit", "E&xit", {});
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    connect(help, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("6_3.htm")); });
    mainMenu->setCheckable(true);
    mainMenu->setChecked(true);

    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("tlb_DbGr"));
    bar->setMovable(false);
    QAction* first = addAction(nullptr, "TlB_First", "First record", QKeySequence(Qt::CTRL | Qt::Key_Home), -1, true);
    QAction* prior = addAction(nullptr, "TlB_Prior", "Previous record", {}, -1, true);
    QAction* next = addAction(nullptr, "TlB_Next", "Next record", {}, -1, true);
    QAction* last = addAction(nullptr, "TlB_Last", "Last record", QKeySequence(Qt::CTRL | Qt::Key_End), -1, true);
    // The tool bar shows the program's own icons (share/icons/db_*.svg); the texts are the hints.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::pair<QAction*, const char*> icons[] = {
        {first, "db_first"},   {prior, "db_prior"},   {next, "db_next"},     {last, "db_last"}, {play, "db_play"},
        {findDate, "db_date"}, {findTime, "db_time"}, {findText, "db_find"}, {del, "db_delete"}};
    for (const auto& [action, name] : icons) {
        action->setIcon(SvgIcon(QString::fromLatin1(name)));
        if (action == play || action == findDate || action == del)
            bar->addSeparator();
        bar->addAction(action);
    }
    // The mode button: "Do BackUp" in main mode, "Find date" in backup mode, nothing in archive mode.
    modeButton_ = new QToolButton(this);
    modeButton_->setObjectName(QStringLiteral("TlB_Mode"));
    modeButton_->setIcon(SvgIcon(QStringLiteral("db_backup")));
    bar->addWidget(modeButton_);
    connect(modeButton_, &QToolButton::clicked, this, [this] {
        if (!core_)
            return;
        if (core_->DbMode == TDbMode::Main)
            core_->DoBackup();
        else if (core_->DbMode == TDbMode::Backup)
            core_->FindDate();
    });

    // The filter bar: channel box, time filter switch and its bounds.
    QToolBar* filters = addToolBar(QString());
    filters->setObjectName(QStringLiteral("tlb_Filter"));
    filters->setMovable(false);
    channels_->setObjectName(QStringLiteral("CmBx_Chanel"));
    filters->addWidget(channels_);
    filters->addSeparator();
    filters->addAction(timeFilter);
    timeFilter->setIcon(SvgIcon(QStringLiteral("db_filter")));
    for (QTimeEdit* edit : {timeStart_, timeStop_}) {
        edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        filters->addWidget(edit);
    }
    timeStart_->setObjectName(QStringLiteral("ed_TimeStart"));
    timeStop_->setObjectName(QStringLiteral("ed_TimeStop"));
    timeStart_->setTime(core ? core->TimeFrom : QTime(0, 0, 0));
    timeStop_->setTime(core ? core->TimeTo : QTime(23, 59, 59));
    connect(timeStart_, &QTimeEdit::editingFinished, this, &TDbGrWindow::applyTimeFilter);
    connect(timeStop_, &QTimeEdit::editingFinished, this, &TDbGrWindow::applyTimeFilter);
    connect(timeFilter, &QAction::toggled, this, &TDbGrWindow::applyTimeFilter);
    connect(channels_, &QComboBox::activated, this, [this](int entry) {
        if (core_)
            core_->SetChannelFilter(entry);
        if (grid_->Model()->RowCount() > 0)
            grid_->setFocus();
    });

    all_->setObjectName(QStringLiteral("pnl_DB_All"));
    shown_->setObjectName(QStringLiteral("pnl_DB_Shown"));
    status_->setObjectName(QStringLiteral("pnl_Inf"));
    status_->installEventFilter(this);
    statusBar()->addWidget(all_);
    statusBar()->addWidget(shown_);
    statusBar()->addWidget(status_, 1);
    bytesLeft_ = new QLabel(this);
    bytesLeft_->setObjectName(QStringLiteral("pnl_BytesLeft"));
    bytesLeft_->hide();
    statusBar()->addPermanentWidget(bytesLeft_);
    // The comment field holds a fixed number of bytes (a Cyrillic letter takes two): what is left, as it is typed.
    connect(grid_, &TPVXDataGrid::EditorBytesLeft, this, [this](int bytes) {
        bytesLeft_->setVisible(bytes >= 0);
        if (bytes >= 0)
            bytesLeft_->setText(tr8("Bytes left: %1").arg(bytes));
    });
    statusBar()->setSizeGripEnabled(true);

    connect(first, &QAction::triggered, grid_, &TPVXDataGrid::First);
    connect(prior, &QAction::triggered, grid_, &TPVXDataGrid::Prior);
    connect(next, &QAction::triggered, grid_, &TPVXDataGrid::Next);
    connect(last, &QAction::triggered, grid_, &TPVXDataGrid::Last);
    connect(selectAll, &QAction::triggered, grid_->Model(), &TPVXGridModel::SelectAll);
    connect(findText, &QAction::triggered, this, &TDbGrWindow::FindText);
    connect(searchAll, &QAction::triggered, this, [this] {
        if (ShowCallSearch)
            ShowCallSearch();
    });
    connect(mainMenu, &QAction::toggled, this, [this](bool on) {
        menuBar()->setVisible(on);
        if (core_)
            core_->MenuBarVisible = on;
    });
    connect(exitApp, &QAction::triggered, this, [this] {
        if (CloseMainWindow)
            CloseMainWindow();
    });
    // A click on the sorted section again turns the order round (the core decides); Qt's arrow shows it.
    connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        if (!core_) {
            SetSortIndex(section);
            return;
        }
        core_->ClickSortSection(section);
        SetSortIndex(core_->SortIndex);
    });
    connect(grid_->Model(), &QAbstractItemModel::rowsInserted, this, &TDbGrWindow::updateCounts);
    connect(grid_->Model(), &QAbstractItemModel::rowsRemoved, this, &TDbGrWindow::updateCounts);
    connect(grid_->Model(), &QAbstractItemModel::modelReset, this, &TDbGrWindow::updateCounts);
    if (core_) {
        Tfrm_SvDbGr* c = core_;
        auto run = [this](QAction* a, std::function<void()> work) {
            connect(a, &QAction::triggered, this, [this, work = std::move(work)] {
                grid_->CommitEditor();
                work();
            });
        };
        run(play, [c] { c->PlaySelected(); });
        run(exportWav, [c] { c->ExportSelected(0); });
        run(exportMp3, [c] { c->ExportSelected(1); });
        run(toArchive, [c] { c->SendToArchive(); });
        run(del, [this, c] {
            if (c->DeleteSelected())
                grid_->setFocus();
        });
        run(callerId, [c] { c->StartCallerId(); });
        run(findDate, [c] { c->FindDate(); });
        run(findTime, [this, c] {
            c->FindTime();
            grid_->setFocus();
        });
        run(refresh, [c] { c->RefreshView(false); });
        run(modeMain, [this] { chooseMode(TDbMode::Main); });
        run(modeBackup, [this] { chooseMode(TDbMode::Backup); });
        run(modeArchive, [this] { chooseMode(TDbMode::Archive); });
        run(doBackup, [c] { c->DoBackup(); });
        run(statistics, [c] { c->ShowStatistics(); });
        run(journal, [c] { c->ShowJournal(); });
        run(settings, [c] { c->OpenSettings(); });
        connect(grid_, &TPVXDataGrid::RowActivated, this, [c] { c->PlaySelected(); });
        grid_->DeleteHook = [del] { del->trigger(); };
        // The widths the user set hold for every day and after a restart (the core keeps them).
        grid_->UserWidth = [c](int column) {
            return column >= 1 && size_t(column) <= c->ColumnWidths.size() ? c->ColumnWidths[size_t(column - 1)] : 0;
        };
        connect(grid_, &TPVXDataGrid::ColumnResizedByUser, this, [c](int column, int width) {
            if (c->ColumnWidths.size() < size_t(column))
                c->ColumnWidths.resize(size_t(column), 0);
            c->ColumnWidths[size_t(column - 1)] = width;
        });

        // The dialogs the core asks through.
        dialogs_ = std::make_unique<TDialogs>(*this);
        dialogsRegistration_ = c->RegisterDialogs(*dialogs_);

        sortIndex_ = c->SortIndex;
        status_->setText(c->StatusText());
        connect(c, &Tfrm_SvDbGr::StatusChanged, status_, &QLabel::setText);
        connect(c, &Tfrm_SvDbGr::ViewRefreshRequested, this, &TDbGrWindow::RefreshView);
        connect(c, &Tfrm_SvDbGr::SettingsApplied, this, &TDbGrWindow::Retranslate);
        connect(c, &Tfrm_SvDbGr::ActionsChanged, this, &TDbGrWindow::UpdateActions);
        connect(c, &Tfrm_SvDbGr::ViewOpened, this, [this, c] { SetTable(&c->tbl_Gr); });
        connect(c, &Tfrm_SvDbGr::FiltersChanged, this, &TDbGrWindow::showFilters);
        connect(c, &Tfrm_SvDbGr::ShowRequested, this, [this] {
            show();
            raise();
            activateWindow();
        });
        // Hidden with the bar, back with it when it was on screen (a window never opened stays closed).
        connect(c, &Tfrm_SvDbGr::BarHiding, this, [this](bool hidden) {
            if (hidden) {
                backWithBar_ = backWithBar_ || isVisible();
                hide();
            } else if (std::exchange(backWithBar_, false)) {
                show();
            }
        });
        // A first start opens centred at a size that shows a day's columns.
        if (TRegDisp* disp = c->RegDisp())
            AttachWindowGeometry(*this, *disp,
                                 {.FirstSize = QSize(1000, 600), .ApplyVisible = [this](bool on) { setVisible(on); }});
    }
    // A menu bar shown by Alt while it is meant to be hidden goes away again when its menus close.
    for (QMenu* menu : {records, view, service})
        connect(menu, &QMenu::aboutToHide, this, [this] {
            QTimer::singleShot(0, this, [this] {
                if (core_ && !core_->MenuBarVisible && !menuBar()->activeAction())
                    menuBar()->setVisible(false);
            });
        });
    grid_->horizontalHeader()->setSectionsClickable(true);
    installEventFilter(this);
    if (core_)
        core_->SetViewShown(isVisible()); // starts hidden: the core refreshes once it is shown
    Retranslate();
    new TLangFollower(this, [this] { Retranslate(); });
    resize(720, 460);
}

TDbGrWindow::~TDbGrWindow()
{
    if (core_) {
        if (core_->RegDisp())
            DetachWindowGeometry(*core_->RegDisp());
        core_->SetViewShown(true); // no view any more: the core refreshes as asked
    }
    grid_->SetTable(nullptr);
}

void TDbGrWindow::RefreshView()
{
    if (!table_ || !table_->Active() || !table_->DataSource())
        return;
    if (!core_)
        table_->SetFiltered(table_->Filtered()); // filters again with the present conditions (the core does it)
    SetAllCount(allCountOf(*table_));
}

QAction* TDbGrWindow::addAction(QMenu* menu, const char* name, const char* text, const QKeySequence& keys,
                                int coreAction, bool needsRows)
{
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    if (menu)
        menu->addAction(action);
    QMainWindow::addAction(action); // shortcuts work with the menu bar hidden
    actions_.push_back({name, text, action, coreAction, needsRows});
    return action;
}

QAction* TDbGrWindow::Action(const QString& name) const
{
    for (const Act& a : actions_)
        if (name == QLatin1String(a.name))
            return a.action;
    return nullptr;
}

void TDbGrWindow::Retranslate()
{
    setWindowTitle(core_ ? core_->Caption() : Tfrm_SvMain::AppTitle());
    const QStringList menus = {tr8("&Records"), tr8("&View"), tr8("&Service")};
    const auto menuList = menuBar()->actions();
    for (int i = 0; i < menuList.size() && i < menus.size(); ++i)
        menuList[i]->setText(menus[i]);
    for (const Act& a : actions_)
        a.action->setText(tr8(a.text));
    grid_->horizontalHeader()->setToolTip(tr8("Press necessary section for sorting"));
    // The channel box: "All", then the channels in use, keeping the chosen entry.
    const int chosen = std::max(0, channels_->currentIndex());
    channels_->clear();
    channels_->addItem(tr8("All"));
    for (int c = 1; c <= std::max(0, int(RunFolders()->channels)); ++c)
        channels_->addItem(QString::number(c));
    channels_->setCurrentIndex(std::min(chosen, channels_->count() - 1));
    channels_->setMaxVisibleItems(channels_->count());
    channels_->setToolTip(tr8("Channel"));
    timeStart_->setToolTip(tr8("Time filter: from"));
    timeStop_->setToolTip(tr8("Time filter: to"));
    status_->setToolTip(tr8("Ctrl+click: the packing window"));
    const QStringList titles = DbGridColumns::Titles(sortIndex_);
    for (int i = 0; i < titles.size(); ++i)
        grid_->Model()->SetColumnTitle(i + 1, titles[i]);
    if (core_) {
        if (QAction* mainMenu = Action(QStringLiteral("Act_MainMenu")); mainMenu->isChecked() != core_->MenuBarVisible)
            mainMenu->setChecked(core_->MenuBarVisible);
        const size_t mode = DbModeIndex(core_->DbMode);
        const char* const modeActions[] = {"Act_DB_Main", "Act_DB_BkUp", "Act_DB_Arc"};
        Action(QLatin1String(modeActions[mode]))->setChecked(true);
        QPalette p = grid_->palette();
        p.setColor(QPalette::Base, kModeColours[mode]);
        grid_->setPalette(p);
    }
    UpdateActions();
}

void TDbGrWindow::retranslateModeButton()
{
    const TDbMode mode = core_ ? core_->DbMode : TDbMode::Main;
    QString hint;
    bool enabled = false;
    if (mode == TDbMode::Main) {
        hint = tr8("Do &BackUp").remove(QLatin1Char('&'));
        const QString why = core_ ? core_->Unavailable(TDbGrAction::DoBackup) : QString();
        enabled = why.isEmpty();
        if (!enabled)
            hint = why;
    } else if (mode == TDbMode::Backup) {
        hint = tr8("&Find date").remove(QLatin1Char('&'));
        enabled = true;
    }
    modeButton_->setToolTip(hint);
    modeButton_->setEnabled(enabled);
    modeButton_->setVisible(mode != TDbMode::Archive);
    // Backing up the day in main mode; in backup mode choosing which day's backup is shown.
    modeButton_->setIcon(
        SvgIcon(mode == TDbMode::Main ? QStringLiteral("db_backup") : QStringLiteral("db_backup_day")));
}

void TDbGrWindow::UpdateActions()
{
    const bool rows = grid_->Model()->RowCount() > 0;
    for (const Act& a : actions_) {
        QString why;
        if (core_ && a.coreAction >= 0)
            why = core_->Unavailable(TDbGrAction(a.coreAction));
        else if (!core_ && a.coreAction >= 0)
            why = tr8("Not available yet: it comes with the") + QLatin1Char(' ') + tr8("database window core");
        a.action->setEnabled(why.isEmpty() && (rows || !a.needsRows));
        const QString hint = why.isEmpty() ? QString(a.action->text()).remove(QLatin1Char('&')) : why;
        a.action->setToolTip(hint);
        a.action->setStatusTip(hint);
    }
    retranslateModeButton();
}

void TDbGrWindow::SetTable(TPVXTable* table)
{
    table_ = table;
    grid_->SetTable(table);
    setWindowTitle(core_ ? core_->Caption() : Tfrm_SvMain::AppTitle()); // the day shown is in the title
    // The core's order holds: the configuration may have loaded it after this window was made.
    SetSortIndex(core_ ? core_->SortIndex : sortIndex_);
    if (table && table->Active() && table->DataSource())
        SetAllCount(allCountOf(*table));
    else
        SetAllCount(0);
}

int TDbGrWindow::allCountOf(const TPVXTable& table) const
{
    // The core's day list counts the records whose sound is still held; another table counts its whole source.
    return core_ && &table == &core_->tbl_Gr ? core_->AllCount() : table.DataSource()->RecordMap().Count();
}

void TDbGrWindow::SetSortIndex(int index)
{
    sortIndex_ = index >= 0 && index <= 5 ? index : 0;
    if (core_)
        core_->SortIndex = sortIndex_;
    const bool descending = core_ && core_->SortDescending && sortIndex_ > 0;
    if (table_ && table_->Active()) {
        table_->SetSortDirection(descending ? sdDescending : sdAscending);
        table_->SetIndexName(DbGridColumns::SortField(sortIndex_));
    }
    const QStringList titles = DbGridColumns::Titles(sortIndex_);
    for (int i = 0; i < titles.size(); ++i)
        grid_->Model()->SetColumnTitle(i + 1, titles[i]);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSortIndicatorShown(sortIndex_ > 0);
    header->setSortIndicator(sortIndex_ > 0 ? sortIndex_ : -1, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TDbGrWindow::SetAllCount(int count)
{
    allCount_ = count;
    updateCounts();
}

void TDbGrWindow::updateCounts()
{
    all_->setText(tr8("All:") + QLatin1Char(' ') + QString::number(allCount_));
    shown_->setText(tr8("Shown:") + QLatin1Char(' ') + QString::number(grid_->Model()->RowCount()));
    UpdateActions();
}

QString TDbGrWindow::AllText() const
{
    return all_->text();
}
QString TDbGrWindow::ShownText() const
{
    return shown_->text();
}
QString TDbGrWindow::StatusText() const
{
    return status_->text();
}

void TDbGrWindow::FindText()
{
    grid_->CommitEditor();
    if (!find_.FindNext(*grid_->Model()) && !find_.LastOutcome().isEmpty()) {
        if (core_)
            core_->ShowStatus(find_.LastOutcome());
        else
            status_->setText(find_.LastOutcome());
        QApplication::beep();
    }
    grid_->setFocus();
}

void TDbGrWindow::applyTimeFilter()
{
    if (!core_)
        return;
    core_->SetTimeFilter(Action(QStringLiteral("Act_DB_FiltTime"))->isChecked(), timeStart_->time(), timeStop_->time());
}

void TDbGrWindow::showFilters()
{
    if (!core_)
        return;
    channels_->setCurrentIndex(std::clamp(core_->ChannelEntry, 0, channels_->count() - 1));
    QAction* timeFilter = Action(QStringLiteral("Act_DB_FiltTime"));
    const QSignalBlocker quiet(timeFilter); // (its toggled signal would set the filter again)
    timeFilter->setChecked(core_->TimeOn);
}

void TDbGrWindow::chooseMode(TDbMode mode)
{
    if (!core_)
        return;
    core_->ChooseMode(mode);
    Retranslate();
}

bool TDbGrWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Ctrl + left click on the status line opens the packing window.
    if (watched == status_ && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier) && core_) {
            core_->ShowPackWindow();
            return true;
        }
    }
    // The core reads the day only while the window is shown (a minimised window is hidden too).
    if (watched == this && core_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        core_->SetViewShown(event->type() == QEvent::Show);
    // Alt alone opens the menu bar, also while it is hidden.
    if (watched == this && event->type() == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Alt && (key->modifiers() & ~Qt::AltModifier) == Qt::NoModifier
            && menuBar()->isHidden()) {
            menuBar()->setVisible(true);
            if (isVisible() && !menuBar()->actions().isEmpty()) // a menu opens only on a shown window
                menuBar()->setActiveAction(menuBar()->actions().first());
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
