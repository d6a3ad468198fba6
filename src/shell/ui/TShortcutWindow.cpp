#include "shell/ui/TShortcutWindow.h"

#include "controls/ui/Icons.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "platform/Product.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

QStringList KeyTexts(const QList<QKeySequence>& keys)
{
    QStringList out;
    for (const QKeySequence& k : keys)
        out.append(k.toString(QKeySequence::NativeText));
    return out;
}

} // namespace

TShortcutList CollectShortcuts()
{
    TShortcutList list;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (qobject_cast<TShortcutWindow*>(window) || window->windowTitle().isEmpty())
            continue;
        const QString name = TShortcutList::WindowName(window->windowTitle(), ProductName());
        for (QAction* action : window->findChildren<QAction*>())
            if (!action->shortcuts().isEmpty() && !action->text().isEmpty())
                list.Add(name, action->text(), KeyTexts(action->shortcuts()));
        // A shortcut object names what it does in its "what's this" text (English, translated here).
        for (QShortcut* shortcut : window->findChildren<QShortcut*>())
            if (shortcut->isEnabled() && !shortcut->whatsThis().isEmpty())
                list.Add(name, Dict().Translate(shortcut->whatsThis()), KeyTexts(shortcut->keys()));
    }
    return list;
}

TShortcutWindow::TShortcutWindow(QWidget* parent)
    : QDialog(parent)
    , table_(new QTableWidget(this))
{
    setObjectName(QStringLiteral("frm_Shortcuts"));
    setWindowIcon(SvgIcon(QStringLiteral("sorva")));
    table_->setObjectName(QStringLiteral("tbl_Shortcuts"));
    table_->setColumnCount(3);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setWordWrap(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { ShowHelp(QString::fromLatin1(TShortcutWindow::HelpTopic)); });
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    help->setWhatsThis(QStringLiteral("Help"));
    connect(help, &QShortcut::activated, this, [] { ShowHelp(QString::fromLatin1(TShortcutWindow::HelpTopic)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(buttons);
    resize(620, 560);
    new TLangFollower(this, [this, buttons] {
        buttons->button(QDialogButtonBox::Close)->setText(tr_("Close"));
        buttons->button(QDialogButtonBox::Help)->setText(tr_("Help"));
        Refresh();
    });
    buttons->button(QDialogButtonBox::Close)->setText(tr_("Close"));
    buttons->button(QDialogButtonBox::Help)->setText(tr_("Help"));
    Refresh();
}

void TShortcutWindow::Refresh()
{
    setWindowTitle(ProductName() + QStringLiteral(" - ") + tr_("Keyboard shortcuts"));
    table_->setHorizontalHeaderLabels({tr_("Window"), tr_("Action"), tr_("Keys")});
    const TShortcutList list = CollectShortcuts();
    const std::vector<TShortcutRow>& rows = list.Rows();
    table_->setRowCount(int(rows.size()));
    for (int r = 0; r < int(rows.size()); ++r) {
        const TShortcutRow& row = rows[size_t(r)];
        // The window's name only on its first row, so the table reads as groups.
        const bool first = r == 0 || rows[size_t(r - 1)].window != row.window;
        table_->setItem(r, 0, new QTableWidgetItem(first ? row.window : QString()));
        table_->setItem(r, 1, new QTableWidgetItem(row.action));
        table_->setItem(r, 2, new QTableWidgetItem(row.keys));
    }
    table_->resizeColumnsToContents();
}

void ShowShortcutList()
{
    static QPointer<TShortcutWindow> window;
    if (!window) {
        window = new TShortcutWindow;
        window->setAttribute(Qt::WA_DeleteOnClose);
    }
    window->Refresh();
    window->show();
    window->raise();
    window->activateWindow();
}
