#include "shell/ui/TTrayIcon.h"

#include "controls/ui/Icons.h"
#include "i18n/TDict.h"
#include "shell/ChannelDisplay.h"
#include "shell/Tfrm_SvMain.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

TTrayIcon::TTrayIcon(QObject* parent)
    : QObject(parent)
{
    // Has no parent, and setContextMenu does not take ownership, so the destructor deletes it.
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("pmn_Tray"));
    title_ = menu_->addAction(QString(), this, &TTrayIcon::TitleAsked);
    QFont f = title_->font();
    f.setBold(true);
    title_->setFont(f);
    menu_->addSeparator();
    settings_ = menu_->addAction(QString());
    settings_->setVisible(false);
    minimize_ = menu_->addAction(QString(), this, &TTrayIcon::MinimizeAsked);
    restore_ = menu_->addAction(QString(), this, &TTrayIcon::RestoreAsked);
    restore_->setEnabled(false);
    menu_->addSeparator();
    exit_ = menu_->addAction(QString(), this, &TTrayIcon::ExitAsked);

    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_);
    icon_->setToolTip(Tfrm_SvMain::AppTitle());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        // Triggering the action instead of emitting the signal makes its enabled state count:
        // while "Restore" is off, a double click does nothing. With this object as context, a
        // pending shot is dropped when the object is destroyed.
        if (r == QSystemTrayIcon::DoubleClick)
            QTimer::singleShot(50, this, [this] { restore_->trigger(); });
    });
}

TTrayIcon::~TTrayIcon()
{
    icon_->hide();
    delete menu_;
}

bool TTrayIcon::Available()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TTrayIcon::SetBits(quint8 bits)
{
    icon_->setIcon(SvgIcon(ChannelDisplay::TrayIconName(bits)));
}

void TTrayIcon::Show(quint8 bits)
{
    SetBits(bits);
    icon_->show();
}

void TTrayIcon::Hide()
{
    icon_->hide();
}

bool TTrayIcon::Visible() const
{
    return icon_->isVisible();
}

void TTrayIcon::SetMinimized(bool minimized)
{
    minimize_->setEnabled(!minimized);
    restore_->setEnabled(minimized);
}

void TTrayIcon::SetTip(const QString& tip)
{
    if (tip == tip_)
        return;
    tip_ = tip;
    icon_->setToolTip(tip);
}

void TTrayIcon::Retranslate(const QString& titleVersion)
{
    title_->setText(titleVersion);
    settings_->setText(Dict().Translate(QStringLiteral("Settings")));
    minimize_->setText(Dict().Translate(QStringLiteral("Minimize")));
    restore_->setText(Dict().Translate(QStringLiteral("Restore")));
    exit_->setText(Dict().Translate(QStringLiteral("Exit")));
}
