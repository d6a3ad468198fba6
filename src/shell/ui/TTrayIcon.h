#pragma once
// The recorder's tray icon: the state icon of channels 1..4 (one of sixteen drawings named by the state bits),
// the application title as its tip and the tray menu (title, "Minimize", "Restore", "Exit"). A double click asks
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
    // The tip: the application title, then the active alerts one per line.
    void SetProblems(const QStringList& problems);
    QMenu* Menu() const { return menu_; }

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
};
