#include "config/ui/TSettingsPages.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "i18n/TDict.h"

#include <QColor>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

namespace {

const QString Dots = QStringLiteral("••••••");

} // namespace

TPasswordsPage::TPasswordsPage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Passwords)
{
    auto* outer = new QVBoxLayout(this);
    auto* note = named(new QLabel(this), "Lbl_Prl_Note");
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* grid = new QGridLayout();
    outer->addLayout(grid);
    outer->addStretch(1);
    // Two columns of six, in tab order down the first column, then the second.
    for (int tab = 0; tab < int(PasswordBoxes.size()); ++tab) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("InV_Prl%1").arg(tab));
        edit->setMaxLength(TPassBlock::SlotBytes);
        edit->installEventFilter(this);
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("Lbl_Prl%1").arg(tab));
        label->setBuddy(edit);
        passwords_[size_t(tab)] = edit;
        const int col = (tab / 6) * 2;
        grid->addWidget(label, tab % 6, col);
        grid->addWidget(edit, tab % 6, col + 1);
        if (tab > 0)
            setTabOrder(passwords_[size_t(tab - 1)], edit);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
}

void TPasswordsPage::Update()
{
    // A box shows nothing until it has the focus.
    for (int tab = 0; tab < int(passwords_.size()); ++tab) {
        QLineEdit* e = passwords_[size_t(tab)];
        if (!e->hasFocus())
            e->clear();
        e->setPlaceholderText(core().Password(tab).isEmpty() ? QString() : Dots);
    }
}

void TPasswordsPage::Apply()
{
    // Losing the focus stores the box's text (eventFilter).
    for (QLineEdit* e : passwords_)
        if (dialog_.focusWidget() == e)
            e->clearFocus();
}

void TPasswordsPage::Retranslate()
{
    for (int tab = 0; tab < int(PasswordBoxes.size()); ++tab) {
        if (auto* label = findChild<QLabel*>(QStringLiteral("Lbl_Prl%1").arg(tab)))
            label->setText(Dict().Translate(QString::fromLatin1(PasswordBoxes[size_t(tab)].label)));
    }
}

bool TPasswordsPage::eventFilter(QObject* watched, QEvent* event)
{
    for (int tab = 0; tab < int(passwords_.size()); ++tab) {
        QLineEdit* e = passwords_[size_t(tab)];
        if (watched != e)
            continue;
        if (event->type() == QEvent::FocusIn) {
            // Shown only while the box has the focus.
            e->setText(core().Password(tab));
            QPalette pal = e->palette();
            pal.setColor(QPalette::Base, QColor(0, 255, 255));
            pal.setColor(QPalette::Text, Qt::black);
            e->setPalette(pal);
        } else if (event->type() == QEvent::FocusOut) {
            core().SetPassword(tab, e->text());
            e->clear();
            e->setPalette(QPalette());
            e->setPlaceholderText(core().Password(tab).isEmpty() ? QString() : Dots);
        }
        break;
    }
    return TSettingsPage::eventFilter(watched, event);
}
