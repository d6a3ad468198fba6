/*
 * Displays the per-channel statistics that a Tfrm_SvStat core computes, and writes the user's time
 * range and filter switch back into that core. A run passes through two slots: started() blanks
 * the grid and sizes the bars for the channel count, then ready() fills both from the core's
 * result. Both derive the channel count in the same way, so the bar and row indexes of one fit the
 * other. The dates, times and state text live in the core and are re-read from it whenever they
 * are shown. The core is only referenced, so the window stops it on closing and on destruction.
 */
#include "maint/ui/TStatWindow.h"

#include "controls/ui/TDateTimeDlg.h"
#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "maint/Tfrm_SvStat.h"
#include "shell/ui/HelpWindow.h"

#include <QLocale>
#include <QAction>
#include <QApplication>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QLatin1String(text));
}

// Kept untranslated, as Retranslate() looks the texts up again at each language change. The order
// is that of the grid columns and of kWidths.
const char* const kHeaders[] = {"C", "Records", "Length (h)", "Oldest", "Newest", "Longest (hh:mm:ss)"};
const int kWidths[] = {28, 64, 76, 140, 140, 210};
// Room beside the bars for the hours axis, its title and the chart's margins.
constexpr int ChartAxisRoom = 90;

// The field is read-only and serves as a button: its text comes from showRange(), and a click on
// it is caught by eventFilter(), which the constructor installs on each of the four fields.
QLineEdit* rangeField(QWidget* parent, int width)
{
    auto* field = new QLineEdit(parent);
    field->setReadOnly(true);
    field->setAlignment(Qt::AlignCenter);
    field->setFixedWidth(width);
    field->setCursor(Qt::PointingHandCursor);
    return field;
}

} // namespace

TStatWindow::TStatWindow(Tfrm_SvStat& core, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , core_(core)
{
    setObjectName(QStringLiteral("frm_SvStat"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QToolBar(this);
    filter_ = new QToolButton(bar);
    filter_->setObjectName(QStringLiteral("znB_Filter"));
    filter_->setCheckable(true);
    bar->addWidget(filter_);
    bar->addSeparator();
    startDate_ = rangeField(bar, 96);
    startTime_ = rangeField(bar, 76);
    stopDate_ = rangeField(bar, 96);
    stopTime_ = rangeField(bar, 76);
    startDate_->setObjectName(QStringLiteral("InV_StartDate"));
    startTime_->setObjectName(QStringLiteral("InV_StartTime"));
    stopDate_->setObjectName(QStringLiteral("InV_StopDate"));
    stopTime_->setObjectName(QStringLiteral("InV_StopTime"));
    for (QLineEdit* field : {startDate_, startTime_}) {
        bar->addWidget(field);
        field->installEventFilter(this);
    }
    bar->addWidget(new QLabel(QStringLiteral("  \u2013  "), bar));
    for (QLineEdit* field : {stopDate_, stopTime_}) {
        bar->addWidget(field);
        field->installEventFilter(this);
    }
    layout->addWidget(bar);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // The grid gets a row for each possible channel once; started() later hides the rows that are
    // not in use instead of removing them.
    grid_ = new QTableWidget(MaxChannels, 6, split);
    grid_->setObjectName(QStringLiteral("sgr_Stat"));
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(grid_->fontMetrics().height() + 8);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::NoSelection);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setWordWrap(false);
    for (int c = 0; c < 6; ++c)
        grid_->setColumnWidth(c, kWidths[c]);
    // Each cell gets its item here, because started() and ready() call item()->setText() without a
    // null check.
    for (int r = 0; r < MaxChannels; ++r) {
        for (int c = 0; c < 6; ++c) {
            auto* item = new QTableWidgetItem();
            item->setTextAlignment(c == 0 || c == 1 || c == 2 ? Qt::AlignRight | Qt::AlignVCenter
                                                              : Qt::AlignLeft | Qt::AlignVCenter);
            grid_->setItem(r, c, item);
        }
        grid_->item(r, 0)->setText(QString::number(r + 1));
    }

    chart_ = new QChart();
    chart_->setLocalizeNumbers(true); // the axis in the user's number format, as the table
    chart_->legend()->hide();
    chart_->setMargins(QMargins(4, 4, 4, 4));
    hours_ = new QBarSet(QString());
    hours_->setColor(QColor(0x3a, 0x7b, 0xbf));
    auto* series = new QBarSeries();
    series->append(hours_);
    chart_->addSeries(series);
    channelAxis_ = new QBarCategoryAxis();
    hoursAxis_ = new QValueAxis();
    hoursAxis_->setLabelFormat(QStringLiteral("%.1f"));
    hoursAxis_->setMin(0);
    chart_->addAxis(channelAxis_, Qt::AlignBottom);
    chart_->addAxis(hoursAxis_, Qt::AlignLeft);
    // Qt Charts attaches an axis only to a series of the same chart, so the series and both axes
    // have to be added to the chart before these calls.
    series->attachAxis(channelAxis_);
    series->attachAxis(hoursAxis_);
    // The view takes ownership of the chart, which in turn owns the series and the axes; the
    // pointers kept in the members are for access only.
    chartView_ = new QChartView(chart_, split);
    chartView_->setObjectName(QStringLiteral("cht_Hours"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    // Fixes the order in the splitter: the grid is index 0 and the chart index 1. The stretch
    // factors below and the sizes set in placeOnScreen() go by these indexes.
    split->addWidget(grid_);
    split->addWidget(chartView_);
    // A wider window widens the chart; the grid keeps the width of its columns.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    split_ = split;
    layout->addWidget(split, 1);

    auto* status = new QStatusBar(this);
    state_ = new QLabel(status);
    state_->setMinimumWidth(300);
    status->addWidget(state_);
    layout->addWidget(status);

    auto* help = new QAction(this);
    help->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(help);
    connect(help, &QAction::triggered, this, [] { ShowHelp(QStringLiteral("6_3_2.htm")); });

    // Connected to toggled rather than clicked, so a change of the switch made by code also
    // reaches the core and starts a new run.
    connect(filter_, &QToolButton::toggled, this, [this](bool on) {
        core_.TimeFilter = on;
        core_.Restart();
    });
    connect(&core_, &Tfrm_SvStat::Started, this, &TStatWindow::started);
    // Queued, so ready() runs from the event loop of the window's thread and not inside the core's
    // emit. Started keeps the default connection: emitted in the window's own thread, it is
    // handled before Restart() goes on, which showEvent() relies on for the chart's width.
    connect(&core_, &Tfrm_SvStat::Ready, this, &TStatWindow::ready, Qt::QueuedConnection);
    // For a hidden window show() leads to showEvent() and so to a new run; a window that is
    // already visible is only brought to the front and keeps its figures.
    connect(&core_, &Tfrm_SvStat::ShowRequested, this, [this] {
        show();
        raise();
        activateWindow();
    });
    // Must come after the widgets are built, since it writes to nearly all of them. The chart then
    // gets the width for the full channel count until started() knows the real one.
    Retranslate();
    fitChart(MaxChannels);
    new TLangFollower(this, [this] { Retranslate(); });
}

// A window can be destroyed without having received a close event, so the core is stopped here as
// well as in closeEvent().
TStatWindow::~TStatWindow()
{
    core_.Stop();
}

// Can be repeated at any time: it sets captions and re-reads state and range from the core, but
// leaves the grid's figures as they are. Those are formatted in ready(), so they take a new number
// format with the next result.
void TStatWindow::Retranslate()
{
    setWindowTitle(Tfrm_SvStat::Caption());
    QStringList headers;
    for (const char* h : kHeaders)
        headers << tr_(h);
    grid_->setHorizontalHeaderLabels(headers);
    // Has to follow the new header texts, whose width differs between languages.
    fitColumns();
    filter_->setText(tr_("Time filter"));
    filter_->setToolTip(tr_("Time filter: ON/OFF"));
    chart_->setTitle(tr_("Recorded hours per channel"));
    chart_->setLocale(NumberLocale()); // the axis numbers in the program's language
    channelAxis_->setTitleText(tr_("Channel"));
    hoursAxis_->setTitleText(tr_("Hours"));
    state_->setText(core_.StateText());
    showRange();
}

void TStatWindow::fitColumns()
{
    // Never narrower than designed, wide enough for the header and the longest text in either language.
    // The last column takes the room that is left.
    for (int c = 0; c < 5; ++c) {
        grid_->resizeColumnToContents(c);
        // With a designed width of 64, contents of 50 pixels give max(58, 64) = 64, and contents
        // of 70 give 78. A width the user dragged is replaced on each call.
        grid_->setColumnWidth(c, std::max(grid_->columnWidth(c) + 8, kWidths[c]));
    }
}

int TStatWindow::gridWidth() const
{
    int width = 2 * grid_->frameWidth() + 4;
    for (int c = 0; c < grid_->columnCount(); ++c)
        width += grid_->columnWidth(c);
    return width;
}

void TStatWindow::fitChart(int channels)
{
    // Every channel's number stays whole under its bar (a category narrower than its label shows "...").
    const QFontMetrics fm(channelAxis_->labelsFont());
    // Measured with a two-digit number, plus 14 pixels of space between neighbours.
    const int category = fm.horizontalAdvance(QStringLiteral("16")) + 14;
    // At least four categories are counted, so a chart for one or two channels still has room for
    // its title. If a category takes 28 pixels, 16 channels need 90 + 16 * 28 = 538, and 2
    // channels need 90 + 4 * 28 = 202.
    chartView_->setMinimumWidth(ChartAxisRoom + std::max(channels, 4) * category);
}

void TStatWindow::placeOnScreen()
{
    // At first showing: the grid's columns and a chart somewhat wider than it needs, the toolbar, a row per
    // channel and the status line, within the available area of the screen of the window that opened it (or
    // the primary screen), centred on it. Later showings keep where the user put it.
    QWidget* opener = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
    QScreen* scr = opener && opener != this ? opener->screen() : QGuiApplication::primaryScreen();
    if (!scr)
        return;
    const QRect area = scr->availableGeometry();
    const int rows = grid_->horizontalHeader()->sizeHint().height()
        + MaxChannels * grid_->verticalHeader()->defaultSectionSize() + 2 * grid_->frameWidth()
        + grid_->horizontalScrollBar()->sizeHint().height(); // shown when the screen is narrow
    constexpr int ChartSpare = 160;
    // Layout items 0 and 2 are the tool bar and the status bar, by the order in which the
    // constructor added them; a widget inserted between them would change this sum.
    const QSize wanted(gridWidth() + chartView_->minimumWidth() + ChartSpare,
                       rows + layout()->itemAt(0)->sizeHint().height() + layout()->itemAt(2)->sizeHint().height());
    // Room for the window manager's frame and title bar.
    constexpr int FrameRoom = 16, TitleRoom = 40;
    // On an available area of 1920 x 1040 the window gets at most 1904 x 984, as resize() does not
    // count the frame.
    const QSize size = wanted.boundedTo(area.size() - QSize(FrameRoom, TitleRoom + FrameRoom));
    resize(size);
    move(area.left() + (area.width() - size.width() - FrameRoom) / 2,
         area.top() + (area.height() - size.height() - TitleRoom - FrameRoom) / 2);
    // The grid's share is capped so that the chart keeps its minimum width; on a narrow screen the
    // grid scrolls sideways instead.
    split_->setSizes({std::min(gridWidth(), size.width() - chartView_->minimumWidth()), size.width()});
    placed_ = true;
}

void TStatWindow::showRange()
{
    startDate_->setText(core_.StartDate.toString(QStringLiteral("dd.MM.yyyy")));
    startTime_->setText(core_.StartTime.toString(QStringLiteral("hh:mm:ss")));
    stopDate_->setText(core_.StopDate.toString(QStringLiteral("dd.MM.yyyy")));
    stopTime_->setText(core_.StopTime.toString(QStringLiteral("hh:mm:ss")));
}

void TStatWindow::showEvent(QShowEvent* event)
{
    Retranslate();
    // The computation starts first: it says how many channels the chart holds, and so how wide it must be.
    core_.Restart();
    if (!placed_)
        placeOnScreen();
    QWidget::showEvent(event);
}

void TStatWindow::closeEvent(QCloseEvent* event)
{
    core_.Stop();
    QWidget::closeEvent(event);
}

// Reacts to a press of any mouse button on a range field and returns true, so the line edit itself
// never sees that press. The dialog is handed a reference to the core's own date or time, which is
// why nothing is copied back here.
bool TStatWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    if (watched == startDate_ || watched == stopDate_) {
        QDate& date = watched == startDate_ ? core_.StartDate : core_.StopDate;
        TDateDlg dialog;
        if (dialog.Execute(tr_("Date"), date))
            restartIfFiltered();
        return true;
    }
    if (watched == startTime_ || watched == stopTime_) {
        QTime& time = watched == startTime_ ? core_.StartTime : core_.StopTime;
        TTimeDlg dialog;
        if (dialog.Execute(tr_("Time"), time))
            restartIfFiltered();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The fields are refreshed in either case. With the filter off no run is started; switching it on
// later restarts the core anyway.
void TStatWindow::restartIfFiltered()
{
    showRange();
    if (core_.TimeFilter)
        core_.Restart();
}

// Puts the view into its waiting state: placeholders in the cells, one zero bar per channel, and
// no switching of the filter until ready() enables it again.
void TStatWindow::started()
{
    state_->setText(core_.StateText());
    filter_->setEnabled(false);
    // The count is held to 1..MaxChannels, because the grid has no further rows; a count of 0
    // shows one row.
    const int channels = std::clamp(core_.Channels(), 1, MaxChannels);
    for (int r = 0; r < MaxChannels; ++r) {
        grid_->setRowHidden(r, r >= channels);
        for (int c = 1; c < 6; ++c)
            grid_->item(r, c)->setText(QStringLiteral("----"));
    }
    // Bars and categories are rebuilt with equal counts, as ready() replaces bar ch - 1 in place
    // and appends none.
    hours_->remove(0, hours_->count());
    QStringList categories;
    for (int ch = 1; ch <= channels; ++ch) {
        categories << QString::number(ch);
        hours_->append(0);
    }
    channelAxis_->clear();
    channelAxis_->append(categories);
    hoursAxis_->setRange(0, 1);
    fitChart(channels);
}

void TStatWindow::ready()
{
    // Held in a local object, so the whole loop works on one result.
    const TStatOutcome result = core_.Result();
    const int channels = std::clamp(core_.Channels(), 1, MaxChannels);
    double most = 0;
    for (int ch = 1; ch <= channels; ++ch) {
        // Channels are indexed from 1 in the result, but from 0 in the grid rows and the bar set.
        const TChannelStat& s = result.channels[size_t(ch)];
        const QStringList cells = StatisticsCells(s, NumberLocale()); // in the program's language
        grid_->item(ch - 1, 1)->setText(cells[0]);
        // Text c belongs in column c + 1, after the channel number. A channel without recordings
        // shows its count and keeps the "----" from started() elsewhere.
        for (int c = 1; c < cells.size(); ++c)
            if (s.count > 0)
                grid_->item(ch - 1, c + 1)->setText(cells[c]);
        // The total length is in days: 0.5 gives 12 hours.
        const double hours = s.totalLen * 24;
        hours_->replace(ch - 1, hours);
        most = std::max(most, hours);
    }
    // A tenth of headroom above the highest bar: 12 hours give 13.2 before the rounding to even
    // ticks. With nothing recorded the axis runs to 1, since a range of 0 to 0 could not be drawn.
    hoursAxis_->setRange(0, most > 0 ? most * 1.1 : 1);
    hoursAxis_->applyNiceNumbers();
    fitColumns();
    filter_->setEnabled(true);
    state_->setText(core_.StateText());
}
