#pragma once
// The recorder's tray icon: the state icon of channels 1..4 (one of sixteen drawings named by the state bits),
// a tip with the application title and how many channels record, and the tray menu (title, "Minimize", "Restore", "Exit"). A double click asks
// for "Restore" after 50 ms, as the menu item does.

#include <QObject>
#include <QStringList>

class QAction;
class QMenu;
class QSystemTrayIcon;

class TTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TTrayIcon(QObject* parent = nullptr);
    ~TTrayIcon() override;

    static bool Available();
    void Show(quint8 bits);
    void SetBits(quint8 bits);
    void Hide();
    bool Visible() const;
    // Minimised: "Minimize" off and "Restore" on; restored: the other way round.
    void SetMinimized(bool minimized);
    void Retranslate(const QString& titleVersion);
    // The tip (ChannelDisplay::TrayToolTip: the title, the channels recording, the active alerts); set only
    // when it changed.
    void SetTip(const QString& tip);
    QMenu* Menu() const { return menu_; }
    QString Tip() const { return tip_; }

Q_SIGNALS:
    void RestoreAsked();
    void MinimizeAsked();
    void ExitAsked();
    void TitleAsked();

private:
    QSystemTrayIcon* icon_ = nullptr;
    QMenu* menu_ = nullptr;
    QAction* title_ = nullptr;
    QAction* settings_ = nullptr;
    QAction* minimize_ = nullptr;
    QAction* restore_ = nullptr;
    QAction* exit_ = nullptr;
    QString tip_;
};
