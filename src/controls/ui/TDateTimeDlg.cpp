/*
 * Builds and runs two small modal pickers, one for a date and one for a time. Execute of either
 * dialog object goes through runModal, which takes the kept window or makes a temporary one, loads
 * the caller's value into it, runs it and copies the value back only after OK. In the date window
 * the calendar holds the real value, and the month list and year box are a second view of it. A
 * change in either view is carried to the other, with the lists' signals blocked on the way back
 * so that the update ends there.
 */
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/ButtonTexts.h"

#include "controls/DialogRules.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <functional>

namespace {

// The English text itself is the dictionary key. It is read as Latin-1, so a literal with other
// characters would not match its entry.
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Runs a window modally and, when it was confirmed, collects its value; open points at it meanwhile (tests
// drive it). A window that is not kept is made for this call and freed after it.
template <typename W>
bool runModal(std::unique_ptr<W>& kept, W*& open, const QString& caption, const std::function<void(W&)>& prepare,
              const std::function<void(const W&)>& collect)
{
    // Declared before the window is used, so a temporary window lives until the function returns
    // and collect can still read it.
    std::unique_ptr<W> once;
    W* w = kept.get();
    if (!w) {
        once = std::make_unique<W>();
        w = once.get();
    }
    w->setWindowTitle(caption);
    // Runs at each call, since a kept window still holds whatever the last run left in it,
    // cancelled edits included.
    prepare(*w);
    open = w;
    const bool ok = w->exec() == QDialog::Accepted;
    // Cleared before the value is collected, so the pointer is set only while the modal loop runs
    // and never outlasts a temporary window.
    open = nullptr;
    if (ok)
        collect(*w);
    return ok;
}

// Calendar order matters: the list index plus one is used as the month number, so index 1 is
// February.
const char* const MonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};

} // namespace

// ----- date -----------------------------------------------------------------------------------------------

TDateWindow::TDateWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_DateDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    month_ = new QComboBox(this);
    for (const char* m : MonthNames)
        month_->addItem(tr_(m));
    year_ = new QSpinBox(this);
    year_->setRange(1900, 9999);
    top->addWidget(new QLabel(tr_("Date:"), this));
    top->addWidget(month_, 1);
    top->addWidget(new QLabel(tr_("Year:"), this));
    top->addWidget(year_);
    // The calendar's month names and the date of "Today" in the program's language.
    const QLocale locale(LangState::CurrentLanguage() == lnAdditional ? QLocale::Russian : QLocale::English);
    calendar_ = new QCalendarWidget(this);
    calendar_->setGridVisible(true);
    calendar_->setLocale(locale);
    today_ = new QPushButton(tr_("Today"), this);
    today_->setToolTip(tr_("Today") + QStringLiteral(": ")
                       + locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    TranslateStandardButtons(buttons);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // The reset role emits neither accepted nor rejected, so "Today" changes the selection and
    // leaves the window open.
    buttons->addButton(today_, QDialogButtonBox::ResetRole);
    layout->addLayout(top);
    layout->addWidget(calendar_);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(today_, &QPushButton::clicked, this, [this] { SetDate(QDate::currentDate()); });
    // The activated signal comes only from the user's choice, while valueChanged of the year box
    // also fires when code sets the value. That is why the code that fills the lists blocks their
    // signals.
    connect(month_, &QComboBox::activated, this, [this] { fromLists(); });
    connect(year_, &QSpinBox::valueChanged, this, [this] { fromLists(); });
    connect(calendar_, &QCalendarWidget::selectionChanged, this, [this] {
        // Without the block, setValue would call fromLists while the calendar's own change is
        // still being handled.
        const QSignalBlocker b1(month_), b2(year_);
        month_->setCurrentIndex(calendar_->selectedDate().month() - 1);
        year_->setValue(calendar_->selectedDate().year());
    });
}

// Moves the calendar to the month and year in the lists and keeps the selected day where the month
// has it. From 31 January 2023 a switch to February gives min(31, 28) = 28. The day is taken from
// the calendar, so going on to March stays at 28 and does not return to 31.
void TDateWindow::fromLists()
{
    const QDate d = calendar_->selectedDate();
    const int month = month_->currentIndex() + 1;
    const int day = std::min(d.day(), QDate(year_->value(), month, 1).daysInMonth());
    calendar_->setSelectedDate(QDate(year_->value(), month, day));
}

// Puts a date into the calendar and both lists; an invalid date becomes today. Call it before
// showing a new window: the constructor leaves the lists at January and 1900 while the calendar
// already stands at the current day.
void TDateWindow::SetDate(const QDate& date)
{
    // The calendar speaks the language of the rest of the window.
    calendar_->setLocale(LangState::CurrentLanguage() == lnAdditional ? QLocale(QLocale::Russian) : QLocale());
    const QDate d = date.isValid() ? date : QDate::currentDate();
    calendar_->setSelectedDate(d);
    // The lists are set here as well because the calendar sends no selectionChanged when the date
    // is the one it already has.
    const QSignalBlocker b1(month_), b2(year_);
    month_->setCurrentIndex(d.month() - 1);
    year_->setValue(d.year());
}

QDate TDateWindow::Date() const
{
    return calendar_->selectedDate();
}

TDateDlg::TDateDlg(QObject* parent, bool isStatic)
    : QObject(parent)
{
    // The kept window has no parent widget and belongs to this object alone. When window_ stays
    // null, runModal makes a window for each call.
    if (isStatic)
        window_ = std::make_unique<TDateWindow>();
}

TDateDlg::~TDateDlg() = default;

bool TDateDlg::Execute(const QString& title, QDate& date)
{
    return runModal<TDateWindow>(
        window_, open_, DialogRules::KindCaption(title, QStringLiteral("Date")),
        [&](TDateWindow& w) {
            w.SetDate(date);
            // With the focus on OK, Return confirms the date shown.
            w.OkButton()->setFocus();
        },
        [&](const TDateWindow& w) { date = w.Date(); });
}

// ----- time -----------------------------------------------------------------------------------------------

TTimeWindow::TTimeWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_TimeDlg"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    hour_ = new QComboBox(this);
    minute_ = new QComboBox(this);
    // Items are added from zero without gaps, so an item's index is its hour: "07" stands at index
    // 7. SetTime and Time rely on this, and the minutes below work the same way.
    for (int h = 0; h < 24; ++h)
        hour_->addItem(QStringLiteral("%1").arg(h, 2, 10, QLatin1Char('0')));
    for (int m = 0; m < 60; ++m)
        minute_->addItem(QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')));
    form->addRow(tr_("Hour:"), hour_);
    form->addRow(tr_("Minute:"), minute_);
    auto* now = new QPushButton(tr_("Now"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    TranslateStandardButtons(buttons);
    buttons->addButton(now, QDialogButtonBox::ResetRole);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(now, &QPushButton::clicked, this, [this] { SetTime(QTime::currentTime()); });
}

// Selects the hour and minute; an invalid time becomes 00:00. Seconds have no place in the window,
// so 12:34:56 comes back from Time as 12:34:00.
void TTimeWindow::SetTime(const QTime& time)
{
    const QTime t = time.isValid() ? time : QTime(0, 0);
    hour_->setCurrentIndex(t.hour());
    minute_->setCurrentIndex(t.minute());
}

QTime TTimeWindow::Time() const
{
    return QTime(hour_->currentIndex(), minute_->currentIndex());
}

TTimeDlg::TTimeDlg(QObject* parent, bool isStatic)
    : QObject(parent)
{
    if (isStatic)
        window_ = std::make_unique<TTimeWindow>();
}

TTimeDlg::~TTimeDlg() = default;

bool TTimeDlg::Execute(const QString& title, QTime& time)
{
    return runModal<TTimeWindow>(
        window_, open_, DialogRules::KindCaption(title, QStringLiteral("Time")),
        [&](TTimeWindow& w) { w.SetTime(time); }, [&](const TTimeWindow& w) { time = w.Time(); });
}
