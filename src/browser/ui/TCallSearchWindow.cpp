/*
 * Builds the search window and turns its fields into queries. Each field change runs
 * fieldsChanged, which makes a new TCallQuery from all the fields and gives it to the panel; the
 * panel is also the table's model, so results appear without code here, and its StatusChanged
 * signal fills the status line. openCurrent is the one way from a result to the database window,
 * and play and export go through it first. Retranslate sets the texts, the combo box items and the
 * column widths, so it runs once at the end of construction and again on a language change.
 */
#include "browser/ui/TCallSearchWindow.h"

#include "controls/DialogRules.h"

#include "browser/TCallSearchPanel.h"
#include "browser/Tfrm_SvDbGr.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "kernel/OleDate.h"
#include "shell/ui/HelpWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QString tr8(const char* text)
{
    return Dict().Translate(QString::fromUtf8(text));
}

// Whole seconds since midnight, as the time boxes are used for lengths: 00:10:00 gives 600.
int secondsOf(const QTime& t)
{
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

} // namespace

// The widgets are created with this window as parent, so Qt deletes them with it. The database
// window is not owned and may be null: a call can then still be opened in the panel, but nothing
// is shown, played or exported.
TCallSearchWindow::TCallSearchWindow(TCallSearchPanel& panel, Tfrm_SvDbGr* database, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , panel_(panel)
    , database_(database)
    , fromOn_(new QCheckBox(this))
    , from_(new QDateTimeEdit(this))
    , toOn_(new QCheckBox(this))
    , to_(new QDateTimeEdit(this))
    , channels_(new QLineEdit(this))
    , minOn_(new QCheckBox(this))
    , minLen_(new QTimeEdit(this))
    , maxOn_(new QCheckBox(this))
    , maxLen_(new QTimeEdit(this))
    , telNo_(new QLineEdit(this))
    , telNoPrefix_(new QCheckBox(this))
    , text_(new QLineEdit(this))
    , textMode_(new QComboBox(this))
    , comment_(new QComboBox(this))
    , number_(new QComboBox(this))
    , newestFirst_(new QCheckBox(this))
    , search_(new QPushButton(this))
    , open_(new QPushButton(this))
    , play_(new QPushButton(this))
    , export_(new QPushButton(this))
    , results_(new QTableView(this))
    , status_(new QLabel(this))
{
    setObjectName(QStringLiteral("frm_SvSearch"));
    // The window deletes its children, so the panel must have been created with new and must not
    // be deleted by another owner.
    panel_.setParent(this);
    text_->setObjectName(QStringLiteral("ed_SearchText"));
    results_->setObjectName(QStringLiteral("grd_SearchResults"));
    status_->setObjectName(QStringLiteral("pnl_SearchStatus"));
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateTimeEdit* e : {from_, to_}) {
        e->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm"));
        e->setCalendarPopup(true);
    }
    // The starting range runs from midnight a month ago to the coming midnight, so it takes in all
    // of today: on 15 March it is 15 February 00:00 to 16 March 00:00. These values are set before
    // the signals are connected, so they start no search, and they count only once their boxes are
    // ticked.
    from_->setDateTime(QDateTime(now.date().addMonths(-1), QTime(0, 0)));
    to_->setDateTime(QDateTime(now.date().addDays(1), QTime(0, 0)));
    for (QTimeEdit* e : {minLen_, maxLen_})
        e->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    minLen_->setTime(QTime(0, 10, 0));
    maxLen_->setTime(QTime(0, 1, 0));
    // Limits only the characters and the length; fieldsChanged checks the range of each number.
    // All sixteen channels with single separators take 38 characters, so they fit into 48.
    channels_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9, ]{0,48}")), channels_));
    telNo_->setMaxLength(16);
    text_->setMaxLength(200);
    text_->setClearButtonEnabled(true);

    results_->setModel(&panel_);
    results_->setSelectionBehavior(QAbstractItemView::SelectRows);
    results_->setSelectionMode(QAbstractItemView::SingleSelection);
    results_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    results_->verticalHeader()->hide();
    results_->horizontalHeader()->setStretchLastSection(false);
    // This column takes the width that is left over; Retranslate sets the widths of the others.
    results_->horizontalHeader()->setSectionResizeMode(TCallSearchPanel::ColComment, QHeaderView::Stretch);
    results_->setAlternatingRowColors(true);
    results_->setWordWrap(false);
    results_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    // The loop variable is a reference to the pointer, so the new labels are stored in the member
    // array, which the layout below and Retranslate read.
    for (QLabel*& l : labels_)
        l = new QLabel(this);
    auto* fields = new QGridLayout;
    fields->addWidget(fromOn_, 0, 0);
    fields->addWidget(from_, 0, 1);
    fields->addWidget(toOn_, 0, 2);
    fields->addWidget(to_, 0, 3);
    fields->addWidget(labels_[0], 0, 4);
    fields->addWidget(channels_, 0, 5);
    fields->addWidget(minOn_, 1, 0);
    fields->addWidget(minLen_, 1, 1);
    fields->addWidget(maxOn_, 1, 2);
    fields->addWidget(maxLen_, 1, 3);
    fields->addWidget(labels_[1], 1, 4);
    fields->addWidget(telNo_, 1, 5);
    fields->addWidget(telNoPrefix_, 1, 6);
    fields->addWidget(labels_[2], 2, 0);
    fields->addWidget(text_, 2, 1, 1, 3);
    fields->addWidget(textMode_, 2, 4, 1, 2);
    fields->addWidget(comment_, 3, 1);
    fields->addWidget(number_, 3, 3);
    fields->addWidget(newestFirst_, 3, 5);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    fields->setColumnStretch(5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    for (QPushButton* b : {search_, open_, play_, export_})
        buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(results_, 1);
    layout->addLayout(buttons);
    search_->setDefault(true);

    // Every field change searches again after the typing pause; the search itself runs off the window's thread.
    for (QLineEdit* e : {channels_, telNo_, text_})
        connect(e, &QLineEdit::textChanged, this, &TCallSearchWindow::fieldsChanged);
    for (QCheckBox* c : {fromOn_, toOn_, minOn_, maxOn_, telNoPrefix_, newestFirst_})
        connect(c, &QCheckBox::toggled, this, &TCallSearchWindow::fieldsChanged);
    for (QDateTimeEdit* e : {from_, to_})
        connect(e, &QDateTimeEdit::dateTimeChanged, this, &TCallSearchWindow::fieldsChanged);
    for (QTimeEdit* e : {minLen_, maxLen_})
        connect(e, &QTimeEdit::timeChanged, this, &TCallSearchWindow::fieldsChanged);
    for (QComboBox* c : {textMode_, comment_, number_})
        connect(c, &QComboBox::currentIndexChanged, this, &TCallSearchWindow::fieldsChanged);
    // Typing has already passed the query on through textChanged, so Return only has to skip the
    // pause.
    connect(text_, &QLineEdit::returnPressed, &panel_, &TCallSearchPanel::SearchNow);
    connect(search_, &QPushButton::clicked, this, [this] {
        fieldsChanged();
        panel_.SearchNow();
    });
    connect(&panel_, &TCallSearchPanel::StatusChanged, this, [this] { status_->setText(panel_.StatusText()); });
    connect(results_, &QTableView::doubleClicked, this, [this] { openCurrent(); });
    connect(open_, &QPushButton::clicked, this, [this] { openCurrent(); });
    connect(play_, &QPushButton::clicked, this, [this] {
        // The call is opened first because PlaySelected works on the database window's own
        // selection. If opening fails, nothing is played, rather than whatever was selected there
        // before.
        if (openCurrent() && database_)
            database_->PlaySelected();
    });
    connect(export_, &QPushButton::clicked, this, [this] {
        if (openCurrent() && database_)
            database_->ExportSelected(0);
    });
    // Limited to the table having the focus, so that Return in the text box still searches instead
    // of opening a call.
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), results_, nullptr, nullptr, Qt::WidgetShortcut);
    enter->setWhatsThis(QStringLiteral("Open the call")); // the shortcut list's text

    connect(enter, &QShortcut::activated, this, [this] { openCurrent(); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setWhatsThis(QStringLiteral("Help"));
    connect(help, &QShortcut::activated, this, [] { ShowHelp(QStringLiteral("6_3_4.htm")); });

    // The combo boxes have no items until this call, and it needs the model and all the widgets in
    // place.
    Retranslate();
    new TLangFollower(this, [this] { Retranslate(); });
    resize(fontMetrics().averageCharWidth() * 130, fontMetrics().height() * 34);
}

// Starts from an empty query each time, so an unticked limit keeps the default of TCallQuery and
// nothing is left over from the query before. It also enables each date and length box to match
// its tick.
void TCallSearchWindow::fieldsChanged()
{
    TCallQuery q;
    from_->setEnabled(fromOn_->isChecked());
    to_->setEnabled(toOn_->isChecked());
    minLen_->setEnabled(minOn_->isChecked());
    maxLen_->setEnabled(maxOn_->isChecked());
    if (fromOn_->isChecked())
        q.from = ToOleDate(from_->dateTime());
    if (toOn_->isChecked())
        q.to = ToOleDate(to_->dateTime());
    // Runs of commas and spaces separate the numbers, and those outside 1 to 16 are dropped: "3,
    // 17,5" gives 3 and 5. A number too large for an int becomes 0 and is dropped too. If none
    // remains, the list is empty, just as for a blank field.
    for (const QString& c : channels_->text().split(QRegularExpression(QStringLiteral("[, ]+")), Qt::SkipEmptyParts)) {
        const int ch = c.toInt();
        if (ch >= 1 && ch <= 16)
            q.channels << ch;
    }
    if (minOn_->isChecked())
        q.minLenSeconds = secondsOf(minLen_->time());
    if (maxOn_->isChecked())
        q.maxLenSeconds = secondsOf(maxLen_->time());
    q.telNo = telNo_->text().trimmed();
    q.telNoPrefix = telNoPrefix_->isChecked();
    q.text = text_->text();
    // The index is cast straight to the enum, so the order of the items in Retranslate must match
    // the order of the enum values. The clamp turns -1, the index of a box without a selection,
    // into 0.
    q.textMode = TCallQuery::TextMode(std::clamp(textMode_->currentIndex(), 0, 2));
    q.comment = TCallQuery::Presence(std::clamp(comment_->currentIndex(), 0, 2));
    q.number = TCallQuery::Presence(std::clamp(number_->currentIndex(), 0, 2));
    q.descending = newestFirst_->isChecked();
    panel_.SetQuery(q);
}

// Opens the current result in the panel and asks the database window to show itself. The answer
// tells play and export whether they may go on.
bool TCallSearchWindow::openCurrent()
{
    const int row = results_->currentIndex().row();
    if (!panel_.Open(row)) {
        // Without a current row the index is -1, and the status line is left alone. The message
        // stays until the panel's next StatusChanged replaces it.
        if (row >= 0)
            status_->setText(tr8("The call is no longer in its table"));
        return false;
    }
    if (database_)
        Q_EMIT database_->ShowRequested();
    return true;
}

void TCallSearchWindow::ShowPanel()
{
    show();
    raise();
    activateWindow();
    text_->setFocus();
    // The constructor passes no query to the panel, so the first showing does that before it
    // searches. Later showings keep the fields and results as they were.
    if (!searched_) {
        searched_ = true;
        fieldsChanged();
        panel_.SearchNow();
    }
}

void TCallSearchWindow::Retranslate()
{
    setWindowTitle(DialogRules::Caption(QStringLiteral("Search all days")));
    fromOn_->setText(tr8("From"));
    toOn_->setText(tr8("to"));
    labels_[0]->setText(tr8("Channel numbers"));
    channels_->setPlaceholderText(tr8("all"));
    minOn_->setText(tr8("At least"));
    maxOn_->setText(tr8("at most"));
    labels_[1]->setText(tr8("Tel. number"));
    telNoPrefix_->setText(tr8("starts with"));
    labels_[2]->setText(tr8("Words"));
    text_->setPlaceholderText(tr8("words of the comment"));
    // Refills a box in the new language and keeps the choice by its index; an empty box starts at
    // the first item. Signals are blocked because clearing and selecting would otherwise run
    // fieldsChanged and search again on a mere change of language.
    const auto fill = [](QComboBox* box, std::initializer_list<const char*> items) {
        const int current = std::max(0, box->currentIndex());
        const QSignalBlocker block(box);
        box->clear();
        for (const char* item : items)
            box->addItem(tr8(item));
        box->setCurrentIndex(current);
    };
    fill(textMode_, {"All the words", "Words beginning so", "This phrase"});
    fill(comment_, {"With or without a comment", "With a comment", "Without a comment"});
    fill(number_, {"With or without a number", "With a number", "Without a number"});
    newestFirst_->setText(tr8("Newest first"));
    search_->setText(tr8("Search"));
    open_->setText(tr8("Open"));
    play_->setText(tr8("&Play"));
    export_->setText(tr8("&Export as WAV"));
    // Must come before the widths are measured, as the column titles are read from the panel
    // below.
    panel_.Retranslate();
    // Columns as wide as their title or their widest value; the comment takes the rest.
    const QFontMetrics fm = results_->fontMetrics();
    const QFontMetrics header = results_->horizontalHeader()->fontMetrics();
    // One sample for each column, in the panel's column order, since the loop reads samples[c]; a
    // new column needs its entry here. The empty one stands for the comment, which is not
    // measured. The last is the widest of the three names in the current language.
    const QString samples[] = {
        QStringLiteral("00.00.00"),
        QStringLiteral("00:00:00"),
        QStringLiteral("16"),
        QStringLiteral("00:00:00"),
        QStringLiteral("+000000000000000"),
        QString(),
        std::max({tr8("Main database"), tr8("BackUp"), tr8("Archive")}, [&](const QString& a, const QString& b) {
            return fm.horizontalAdvance(a) < fm.horizontalAdvance(b);
        })};
    for (int c = 0; c < TCallSearchPanel::ColumnCount; ++c) {
        if (c == TCallSearchPanel::ColComment)
            continue;
        const QString title = panel_.headerData(c, Qt::Horizontal).toString();
        // The wider of title and sample wins, each with some pixels to spare. Widths dragged by
        // the user are replaced whenever the language changes.
        results_->setColumnWidth(c,
                                 std::max(header.horizontalAdvance(title) + 24, fm.horizontalAdvance(samples[c]) + 16));
    }
}
