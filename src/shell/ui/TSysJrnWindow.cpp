#include "shell/ui/TSysJrnWindow.h"

#include "controls/ui/WindowGeometry.h"

#include "config/TRegDisp.h"
#include "controls/ui/Icons.h"
#include "i18n/NumberLocale.h"
#include "i18n/TDict.h"
#include "i18n/Plural.h"
#include "i18n/TLangFollower.h"
#include "shell/Tfrm_SysJrn.h"
#include "kernel/Journal.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>

namespace {
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
} // namespace

TSysJrnWindow::TSysJrnWindow(Tfrm_SysJrn& core, TRegDisp* disp, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , core_(core)
    , disp_(disp)
{
    setObjectName(QStringLiteral("frm_SysJrn"));
    setWindowIcon(SvgIcon(QStringLiteral("sorva")));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ed_Name"));
    name_->installEventFilter(this);
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000.jrn")) + 24);
    load_ = new QPushButton(this);
    load_->setObjectName(QStringLiteral("btn_Load"));
    print_ = new QPushButton(this);
    print_->setObjectName(QStringLiteral("btn_Print"));
    top->addWidget(name_, 1);
    top->addWidget(load_);
    top->addWidget(print_);
    auto* filterRow = new QHBoxLayout;
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("ed_Filter"));
    filter_->setClearButtonEnabled(true);
    level_ = new QComboBox(this);
    level_->setObjectName(QStringLiteral("cmb_Level"));
    level_->addItem(QString(), int(TJournalLines::Level::All));
    level_->addItem(QString(), int(TJournalLines::Level::Warnings));
    follow_ = new QCheckBox(this);
    follow_->setObjectName(QStringLiteral("chk_Follow"));
    follow_->setChecked(true);
    count_ = new QLabel(this);
    count_->setObjectName(QStringLiteral("lbl_Count"));
    filterRow->addWidget(filter_, 1);
    filterRow->addWidget(level_);
    filterRow->addWidget(follow_);
    filterRow->addWidget(count_);
    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addLayout(top);
    layout->addLayout(filterRow);
    layout->addWidget(view_);
    connect(filter_, &QLineEdit::textChanged, this, &TSysJrnWindow::applyFilter);
    connect(level_, &QComboBox::currentIndexChanged, this, &TSysJrnWindow::applyFilter);
    connect(follow_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            return;
        Reload();
        toNewest();
    });
    connect(view_->verticalScrollBar(), &QScrollBar::valueChanged, this, &TSysJrnWindow::scrolled);
    poll_.setInterval(1000);
    connect(&poll_, &QTimer::timeout, this, [this] {
        if (isVisible() && today_ && follow_->isChecked())
            Reload();
    });
    poll_.start();
    connect(name_, &QLineEdit::returnPressed, this, [this] { LoadName(name_->text()); });
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { LoadName(t); });
    connect(load_, &QPushButton::clicked, this, &TSysJrnWindow::Browse);
    connect(print_, &QPushButton::clicked, this, &TSysJrnWindow::Print);
    // A journal window left open is shown again with today's journal.
    if (disp_) {
        TGeometryOptions geometry;
        geometry.ApplyVisible = [this](bool on) {
            if (on)
                ShowToday();
        };
        AttachWindowGeometry(*this, *disp_, geometry);
    }
    retranslate();
    new TLangFollower(this, [this] { retranslate(); });
}

TSysJrnWindow::~TSysJrnWindow()
{
    if (disp_)
        DetachWindowGeometry(*disp_);
}

void TSysJrnWindow::retranslate()
{
    setWindowTitle(core_.Caption());
    load_->setText(tr_("Load system journal"));
    print_->setText(tr_("Print system journal"));
    filter_->setPlaceholderText(tr_("Filter: text in the line"));
    level_->setItemText(0, tr_("All lines"));
    level_->setItemText(1, tr_("Failures only"));
    follow_->setText(tr_("Follow new lines"));
    const int all = lines_.LineCount();
    count_->setText(lines_.Filtered()
                        ? PluralForm(tr_("%1 of %2 line|%1 of %2 lines"), all)
                              .arg(NumberLocale().toString(lines_.PassedCount()), NumberLocale().toString(all))
                        : QString());
}

void TSysJrnWindow::showText(const QString& text)
{
    lines_.SetText(text);
    showLines();
}

void TSysJrnWindow::showLines()
{
    changeView([this] { view_->setPlainText(lines_.ShownText()); });
}

void TSysJrnWindow::changeView(const std::function<void()>& change)
{
    QScrollBar* bar = view_->verticalScrollBar();
    const int at = bar->value();
    placing_ = true;
    change();
    if (follow_->isChecked())
        toNewest();
    else
        bar->setValue(at);
    placing_ = false;
    retranslate();
}

void TSysJrnWindow::readShown()
{
    const TJournalTail::TPiece piece = tail_.Read(core_.ShownPath());
    const bool emptied = piece.anew && lines_.LineCount() > 0;
    if (piece.anew)
        lines_.SetText(QString());
    const QStringList before = lines_.Shown();
    if (!lines_.Append(piece.lines, piece.open) && !emptied)
        return;
    const QStringList& now = lines_.Shown();
    const qsizetype n = before.size();
    if (piece.anew || n == 0 || now.size() <= n || now[n - 1] != before[n - 1]) {
        showLines(); // a line shown before changed (a repeat folded into it, an open end finished)
        return;
    }
    // Only new lines at the end: they are added to the view, the rest stays as it is.
    changeView([this, added = now.mid(n)] { view_->appendPlainText(added.join(QLatin1Char('\n'))); });
}

void TSysJrnWindow::toNewest()
{
    const bool placing = placing_;
    placing_ = true;
    // The cursor at the start of the last line: the newest line shows from its time on, not scrolled sideways.
    QTextCursor cursor = view_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock);
    view_->setTextCursor(cursor);
    view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
    view_->horizontalScrollBar()->setValue(0);
    placing_ = placing;
}

void TSysJrnWindow::applyFilter()
{
    lines_.SetFilter(filter_->text(), TJournalLines::Level(level_->currentData().toInt()));
    placing_ = true;
    view_->setPlainText(lines_.ShownText());
    toNewest();
    placing_ = false;
    retranslate();
}

void TSysJrnWindow::scrolled(int value)
{
    if (placing_)
        return;
    // Up from the end: the user reads, the view stays; back at the end: it follows again.
    const bool atEnd = value >= view_->verticalScrollBar()->maximum();
    if (follow_->isChecked() != atEnd) {
        const QSignalBlocker block(follow_);
        follow_->setChecked(atEnd);
    }
}

void TSysJrnWindow::Reload()
{
    if (core_.ShownName.isEmpty() || !inFolder_)
        return; // nothing shown, or a file of another folder: read once
    if (today_ && core_.ShownName != Tfrm_SysJrn::TodayName()) {
        // Past midnight: today's journal is a new file.
        core_.Choose(Tfrm_SysJrn::TodayName());
        name_->setText(core_.ShownName);
    }
    readShown(); // only what was appended since the last read
}

void TSysJrnWindow::ShowToday()
{
    follow_->setChecked(true);
    core_.ChooseToday();
    today_ = true;
    inFolder_ = true;
    tail_.Reset();
    readShown();
    name_->setText(core_.ShownName);
    // Ctrl+J brings back a minimised window, too.
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void TSysJrnWindow::LoadName(const QString& name)
{
    inFolder_ = true;
    tail_.Reset();
    if (!core_.Choose(name)) {
        today_ = false;
        showText(QString());
        return;
    }
    today_ = core_.ShownName == Tfrm_SysJrn::TodayName();
    readShown();
}

void TSysJrnWindow::Browse()
{
    const QString file = QFileDialog::getOpenFileName(this, core_.Caption(), JournalFolder(), FileFilter());
    if (file.isEmpty())
        return;
    if (QFileInfo(file).absolutePath() + QLatin1Char('/') != QFileInfo(JournalFolder()).absoluteFilePath()) {
        // Another folder: shown as it is, not looked up in the journal folder.
        today_ = false;
        inFolder_ = false;
        showText(Tfrm_SysJrn::ReadJournalText(file));
        core_.ShownName = QFileInfo(file).fileName();
    } else {
        LoadName(QFileInfo(file).fileName());
    }
    name_->setText(core_.ShownName);
}

QString TSysJrnWindow::FileFilter()
{
    return tr_("System journal") + QStringLiteral(" (*.JRN *.jrn)");
}

void TSysJrnWindow::Print()
{
    QPrinter printer;
    printer.setDocName(core_.PrintTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(core_.PrintTitle());
    if (dialog.exec() != QDialog::Accepted)
        return;
    view_->print(&printer);
}

bool TSysJrnWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        Browse();
        // Stops the event here, so the line edit does not select a word as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
