#include "browser/ui/TDbGrWindow.h"

#include "browser/DbGridColumns.h"
#include "browser/Tfrm_SvDbGr.h"
#include "browser/Tfrm_SvFndCom.h"
#include "config/Cfg.h"
#include "config/TRegDisp.h"
#include "controls/ui/TDateTimeDlg.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "db/ui/TPVXDataGrid.h"
#include "i18n/TDict.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>

namespace {
QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}
} // namespace

TDbGrWindow::TDbGrWindow(Tfrm_SvDbGr* core, Tfrm_SvFndCom& find, QWidget* parent)
    : QMainWindow(parent)
    , m_core(core)
    , m_find(find)
    , m_grid(new TPVXDataGrid(this))
    , m_all(new QLabel(this))
    , m_shown(new QLabel(this))
    , m_status(new QLabel(this))
    , m_channels(new QComboBox(this))
{
    setObjectName(QStringLiteral("frm_SvDbGr"));
    setCentralWidget(m_grid);
    m_grid->SetColumns(DbGridColumns::Make());

    QMenu* records = menuBar()->addMenu(QString());
    records->setObjectName(QStringLiteral("mi_Records"));
    addAction(records, "Act_RecPlay", "&Play", "player");
    addAction(records, "Act_RecExport", "&Export as WAV", "record export");
    addAction(records, "Act_RecExportMP3", "&Export as MP3", "record export");
    addAction(records, "Act_RecToArc", "Se&nd to archive", "archive");
    QAction* del =
        addAction(records, "Act_RecDel", "&Delete record(s)", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Delete));
    addAction(records, "Act_RecNUV", "&CallerID", "caller-ID lookup");
    records->addSeparator();
    QAction* selectAll = addAction(records, "mi_SelectAll", "Select &All", nullptr, QKeySequence(Qt::CTRL | Qt::Key_A));

    QMenu* view = menuBar()->addMenu(QString());
    view->setObjectName(QStringLiteral("mi_View"));
    addAction(view, "Act_DB_FindDate", "&Find date", "database window core");
    QAction* findTime = addAction(view, "Act_Db_FindTime", "Find &time", nullptr, QKeySequence(Qt::CTRL | Qt::Key_T));
    QAction* findText = addAction(view, "Act_DB_FindText", "Find te&xt", nullptr, QKeySequence(Qt::CTRL | Qt::Key_F));
    addAction(view, "Act_DB_FiltTime", "Time filter", "database window core");
    addAction(view, "Act_Db_Refresh", "Refresh DB", "database window core", QKeySequence(Qt::Key_F5));
    view->addSeparator();
    addAction(view, "Act_DB_Main", "View &Main DataBase", "database window core");
    addAction(view, "Act_DB_BkUp", "View &BackUp", "database window core");
    addAction(view, "Act_DB_Arc", "View &Archive", "database window core");
    addAction(view, "mi_DoBkUp", "Do &BackUp", "backup");

    QMenu* service = menuBar()->addMenu(QString());
    service->setObjectName(QStringLiteral("mi_Service"));
    addAction(service, "Act_Stat", "&Statistics", "statistics");
    addAction(service, "Act_SysJrn", "System &journal", "journal window");
    addAction(service, "Act_Opt", "&Settings", "settings dialog");
    QAction* mainMenu = addAction(service, "Act_MainMenu", "&Main Menu", nullptr, QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction* help = addAction(service, "Act_Help", "&Help", nullptr, QKeySequence(Qt::Key_F1));
    connect(help, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("6_3.htm")); });
    mainMenu->setCheckable(true);
    mainMenu->setChecked(true);

    QToolBar* bar = addToolBar(QString());
    bar->setObjectName(QStringLiteral("tlb_DbGr"));
    bar->setMovable(false);
    QAction* first = addAction(nullptr, "TlB_First", "First record", nullptr);
    QAction* prior = addAction(nullptr, "TlB_Prior", "Previous record", nullptr);
    QAction* next = addAction(nullptr, "TlB_Next", "Next record", nullptr);
    QAction* last = addAction(nullptr, "TlB_Last", "Last record", nullptr);
    // The tool bar shows the platform's icons; the texts are the hints.
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    const std::pair<QAction*, QStyle::StandardPixmap> icons[] = {{first, QStyle::SP_MediaSkipBackward},
                                                                 {prior, QStyle::SP_ArrowBack},
                                                                 {next, QStyle::SP_ArrowForward},
                                                                 {last, QStyle::SP_MediaSkipForward},
                                                                 {findTime, QStyle::SP_BrowserReload},
                                                                 {findText, QStyle::SP_FileDialogContentsView},
                                                                 {del, QStyle::SP_TrashIcon}};
    for (const auto& [action, pixmap] : icons) {
        action->setIcon(style()->standardIcon(pixmap));
        if (action == findTime)
            bar->addSeparator();
        bar->addAction(action);
    }

    m_channels->setObjectName(QStringLiteral("cb_Chanel"));
    bar->addSeparator();
    bar->addWidget(m_channels);
    connect(m_channels, &QComboBox::activated, this, [this](int entry) {
        if (m_core)
            m_core->SetChannelFilter(entry);
        if (m_grid->Model()->RowCount() > 0)
            m_grid->setFocus();
    });
    m_all->setObjectName(QStringLiteral("pnl_DB_All"));
    m_shown->setObjectName(QStringLiteral("pnl_DB_Shown"));
    m_status->setObjectName(QStringLiteral("pnl_Inf"));
    statusBar()->addWidget(m_all);
    statusBar()->addWidget(m_shown);
    statusBar()->addWidget(m_status, 1);
    statusBar()->setSizeGripEnabled(true);

    connect(first, &QAction::triggered, m_grid, &TPVXDataGrid::First);
    connect(prior, &QAction::triggered, m_grid, &TPVXDataGrid::Prior);
    connect(next, &QAction::triggered, m_grid, &TPVXDataGrid::Next);
    connect(last, &QAction::triggered, m_grid, &TPVXDataGrid::Last);
    connect(selectAll, &QAction::triggered, m_grid->Model(), &TPVXGridModel::SelectAll);
    connect(findText, &QAction::triggered, this, &TDbGrWindow::FindText);
    connect(findTime, &QAction::triggered, this, &TDbGrWindow::FindTime);
    connect(del, &QAction::triggered, this, &TDbGrWindow::DeleteRecords);
    connect(mainMenu, &QAction::toggled, menuBar(), &QMenuBar::setVisible);
    m_grid->DeleteHook = [this] { DeleteRecords(); };
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, &TDbGrWindow::SetSortIndex);
    connect(m_grid->Model(), &QAbstractItemModel::rowsInserted, this, &TDbGrWindow::updateCounts);
    connect(m_grid->Model(), &QAbstractItemModel::rowsRemoved, this, &TDbGrWindow::updateCounts);
    connect(m_grid->Model(), &QAbstractItemModel::modelReset, this, &TDbGrWindow::updateCounts);
    AskTime = [this](QTime& time) {
        TTimeDlg dialog(this, false);
        return dialog.Execute(m_core ? m_core->Caption() : windowTitle(), time);
    };
    Confirm = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    if (m_core) {
        m_sortIndex = m_core->SortIndex;
        m_status->setText(m_core->StatusText());
        connect(m_core, &Tfrm_SvDbGr::StatusChanged, m_status, &QLabel::setText);
        connect(m_core, &Tfrm_SvDbGr::ViewRefreshRequested, this, &TDbGrWindow::RefreshView);
        connect(m_core, &Tfrm_SvDbGr::SettingsApplied, this, &TDbGrWindow::Retranslate);
        if (TRegDisp* disp = m_core->RegDisp())
            disp->SetGeometryTarget(
                [this] {
                    return TWindowGeometry{
                        .Left = x(), .Top = y(), .Width = width(), .Height = height(), .Visible = isVisible()};
                },
                [this](const TWindowGeometry& g) {
                    setGeometry(g.Left, g.Top, std::max(g.Width, 320), std::max(g.Height, 200));
                    setVisible(g.Visible);
                });
    }
    m_grid->horizontalHeader()->setSectionsClickable(true);
    Retranslate();
    resize(640, 420);
}

TDbGrWindow::~TDbGrWindow()
{
    if (m_core && m_core->RegDisp())
        m_core->RegDisp()->SetGeometryTarget(nullptr, nullptr);
    m_grid->SetTable(nullptr);
}

void TDbGrWindow::RefreshView()
{
    if (!m_table || !m_table->Active())
        return;
    if (!m_core)
        m_table->SetFiltered(m_table->Filtered()); // filters again with the present conditions (the core does it)
    SetAllCount(m_table->DataSource()->RecordMap().Count());
}

QAction* TDbGrWindow::addAction(QMenu* menu, const char* name, const char* text, const char* waitsFor,
                                const QKeySequence& keys)
{
    auto* action = new QAction(this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    action->setEnabled(!waitsFor);
    if (menu)
        menu->addAction(action);
    QMainWindow::addAction(action); // shortcuts work with the menu bar hidden
    m_actions.push_back({name, text, waitsFor, action});
    return action;
}

QAction* TDbGrWindow::Action(const QString& name) const
{
    for (const Act& a : m_actions)
        if (name == QLatin1String(a.name))
            return a.action;
    return nullptr;
}

void TDbGrWindow::SetActionHook(const QString& name, std::function<void()> hook)
{
    for (Act& a : m_actions)
        if (name == QLatin1String(a.name)) {
            a.waitsFor = nullptr;
            a.action->setEnabled(true);
            connect(a.action, &QAction::triggered, this, [hook] { hook(); });
        }
    Retranslate();
}

void TDbGrWindow::Retranslate()
{
    setWindowTitle(m_core ? m_core->Caption() : QStringLiteral("Sorvane-VX"));
    const QStringList menus = {tr8("&Records"), tr8("&View"), tr8("&Service")};
    const auto menuList = menuBar()->actions();
    for (int i = 0; i < menuList.size() && i < menus.size(); ++i)
        menuList[i]->setText(menus[i]);
    for (const Act& a : m_actions) {
        a.action->setText(tr8(a.text));
        const QString hint = a.waitsFor
            ? tr8("Not available yet: it comes with the") + QLatin1Char(' ') + tr8(a.waitsFor)
            : QString(a.action->text()).remove(QLatin1Char('&'));
        a.action->setToolTip(hint);
        a.action->setStatusTip(hint);
    }
    m_grid->horizontalHeader()->setToolTip(tr8("Press necessary section for sorting"));
    // The channel box: "All", then the channels in use, keeping the chosen entry.
    const int chosen = std::max(0, m_channels->currentIndex());
    m_channels->clear();
    m_channels->addItem(tr8("All"));
    for (int c = 1; c <= std::max(0, int(Cfg.nChnl)); ++c)
        m_channels->addItem(QString::number(c));
    m_channels->setCurrentIndex(std::min(chosen, m_channels->count() - 1));
    m_channels->setMaxVisibleItems(m_channels->count());
    m_channels->setToolTip(tr8("Channel"));
    const QStringList titles = DbGridColumns::Titles(m_sortIndex);
    for (int i = 0; i < titles.size(); ++i)
        m_grid->Model()->SetColumnTitle(i + 1, titles[i]);
    updateCounts();
}

void TDbGrWindow::SetTable(TPVXTable* table)
{
    m_table = table;
    m_grid->SetTable(table);
    SetSortIndex(m_sortIndex);
    if (table && table->Active())
        SetAllCount(table->DataSource()->RecordMap().Count());
}

void TDbGrWindow::SetSortIndex(int index)
{
    m_sortIndex = index >= 0 && index <= 5 ? index : 0;
    if (m_core)
        m_core->SortIndex = m_sortIndex;
    if (m_table && m_table->Active())
        m_table->SetIndexName(DbGridColumns::SortField(m_sortIndex));
    const QStringList titles = DbGridColumns::Titles(m_sortIndex);
    for (int i = 0; i < titles.size(); ++i)
        m_grid->Model()->SetColumnTitle(i + 1, titles[i]);
}

void TDbGrWindow::SetAllCount(int count)
{
    m_allCount = count;
    updateCounts();
}

void TDbGrWindow::updateCounts()
{
    m_all->setText(tr8("All:") + QLatin1Char(' ') + QString::number(m_allCount));
    m_shown->setText(tr8("Shown:") + QLatin1Char(' ') + QString::number(m_grid->Model()->RowCount()));
    const bool rows = m_grid->Model()->RowCount() > 0;
    for (const char* name : {"Act_DB_FindText", "Act_Db_FindTime", "Act_RecDel", "TlB_First", "TlB_Prior", "TlB_Next",
                             "TlB_Last", "mi_SelectAll"})
        if (QAction* a = Action(QString::fromLatin1(name)))
            a->setEnabled(rows);
}

QString TDbGrWindow::AllText() const
{
    return m_all->text();
}
QString TDbGrWindow::ShownText() const
{
    return m_shown->text();
}
QString TDbGrWindow::StatusText() const
{
    return m_status->text();
}

void TDbGrWindow::FindText()
{
    m_grid->CommitEditor();
    m_find.FindNext(*m_grid->Model());
    m_grid->setFocus();
}

void TDbGrWindow::FindTime()
{
    QTime time = m_findTime;
    if (!AskTime || !AskTime(time))
        return;
    m_findTime = time;
    const double dayFraction = time.msecsSinceStartOfDay() / 86400000.0;
    m_grid->FindValue(TVariant(dayFraction), QStringLiteral("StartTime"), QStringLiteral("hh:nn"));
    m_grid->setFocus();
}

void TDbGrWindow::DeleteRecords()
{
    if (m_grid->Model()->MarkCount() == 0)
        return;
    m_grid->CommitEditor();
    if (!Confirm || !Confirm(tr8("Are you sure to delete record(s)?")))
        return;
    m_grid->Model()->DeleteMarked();
    m_grid->setFocus();
}
