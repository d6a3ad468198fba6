#pragma once
// The main window's view: a borderless bar with one panel per channel (automatic and manual recording buttons,
// level bar or oscillograph), the caption button, minimise and exit, and the two popup menus. It paints what
// the core objects say (Tfrm_SvMain's channel views, Tfrm_SvVX's modes) and hands every click to them:
// the channel buttons to SetModeGuarded, the exit to TRecorderCore::ExitAllowed.

#include "app/TRecorderCore.h"
#include "capture/RecMode.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TPassWrdPrompt.h"
#include "controls/ui/TTermMsg.h"
#include "controls/ui/TWait.h"
#include "config/SettingsTargets.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>

class QAction;
class QActionGroup;
class QBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QToolButton;
class TLevelBar;
class TRecorderCore;
class TTrayIcon;
class TTwoStateButton;

// The oscillograph of one channel: the last block's samples as vertical lines while the channel records.
class TOscView : public QWidget {
    Q_OBJECT
public:
    TOscView(TRecorderCore& core, int channel, QWidget* parent = nullptr);
    void SetAlarm(bool alarm);
    QString Caption;

Q_SIGNALS:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TRecorderCore& core_;
    int channel_;
    bool alarm_ = false;
};

// One channel's panel.
class TChannelPanel : public QWidget {
    Q_OBJECT
public:
    TChannelPanel(TRecorderCore& core, int channel, QWidget* parent = nullptr);
    int Channel() const { return channel_; }
    TTwoStateButton* AutoButton() const { return auto_; }
    TTwoStateButton* ManualButton() const { return manual_; }
    TLevelBar* Bar() const { return bar_; }
    TOscView* Osc() const { return osc_; }
    // The state mark: off, FAILED, listening, or the call's timer (ChannelDisplay decides it).
    QLabel* StateMark() const { return state_; }
    // Shows the level bar or the oscillograph, with the display width of the layout.
    void SetKind(int lvlKind, int displayWidth);
    // Reads the channel's view from the core.
    void Refresh();
    void SetModeButtons(TRecMode mode);
    void SetHints(const QString& title);

private:
    TRecorderCore& core_;
    int channel_;
    TTwoStateButton* auto_ = nullptr;
    TTwoStateButton* manual_ = nullptr;
    QStackedWidget* display_ = nullptr;
    TLevelBar* bar_ = nullptr;
    TOscView* osc_ = nullptr;
    QLabel* state_ = nullptr;
    QString title_;
    QString levelHint_; // the level bar's tip without the line's alerts
};

class TMainBar : public QWidget {
    Q_OBJECT
public:
    explicit TMainBar(TRecorderCore& core);
    ~TMainBar() override;

    // Shows the channels, display kind and layout of the settings; rebuilds the bar when the layout or the
    // channel count changed.
    void Relayout();
    TChannelPanel* Panel(int channel) const { return panels_[size_t(channel)]; }
    QMenu* MainMenu() const { return mainMenu_; }
    QLabel* ClientLabel() const { return clientLabel_; }
    TPassWrd& PassWrd() { return passWrd_; }
    // The close asked by the bar (exit button, "Exit", closing the bar) or by another window (the database
    // window's "Exit", the tray's): for another window the exit question first, then the exit password, then
    // the ordered end with the wait window. False when the exit was refused.
    bool RequestClose(TExitFrom from = TExitFrom::Bar);
    // The database window's view, once it exists ("Database" action, clicks on a level).
    std::function<void()> ShowDatabase;
    // The settings dialog, once it exists ("Settings" action). It opens after the settings password; a
    // relayout follows when it closes.
    std::function<void()> ShowSettings;
    // The "Settings" action: the settings password (through the password gate), then ShowSettings and a relayout.
    // False when refused or when no settings dialog is attached.
    bool OpenSettings();
    // Puts the tray icon and the icon animation in step with the settings (TrayOn, InVisOn, AnimIco_On).
    void ApplyIconSettings();

    // Hides as the settings say: in the tray (TrayOn), or without a trace waiting for a restore request
    // (TrayOn and InVisOn); a desktop without a tray keeps the bar, says so once, and minimises it.
    void HideAway();
    // Comes back after the restore password (the gate asks it through the password server; a refusal keeps it
    // hidden).
    bool RestoreFromHiding();
    TTrayIcon* Tray() const { return tray_; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void retranslate();
    void applyOnTop();
    void showAbout();
    void runDatabase();
    void popupAt(const QPoint& global);
    void keepOnScreen();

    TRecorderCore& core_;
    TPassWrd passWrd_;
    TPassWrdPrompt prompt_{passWrd_};
    TRegistration promptRegistration_;
    // The exit question: a Yes/No box over the window that asked, "No" the default.
    struct TExitQuestion final : IExitQuestion {
        explicit TExitQuestion(TMainBar& bar)
            : bar_(bar)
        {
        }
        bool ConfirmExit(const QString& question) override;
        TMainBar& bar_;
    } exitQuestion_{*this};
    TRegistration exitQuestionRegistration_;
    // The settings lay the bar out again and put its icons in step through this.
    struct TLayoutTarget final : IMainWindowLayout {
        explicit TLayoutTarget(TMainBar& bar)
            : bar_(bar)
        {
        }
        void Relayout() override { bar_.Relayout(); }
        void ApplyIcons() override { bar_.ApplyIconSettings(); }
        TMainBar& bar_;
    } layoutTarget_{*this};
    TRegistration layoutRegistration_;
    TWait wait_;
    TTermMsg notice_;
    TTrayIcon* tray_ = nullptr;
    std::function<void(const QString&, const QString&)> previousErrorHandler_;
    bool hidden_ = false;
    bool noTrayTold_ = false;
    QBoxLayout* layout_ = nullptr;
    QWidget* head_ = nullptr;
    QBoxLayout* headLayout_ = nullptr;
    QToolButton* caption_ = nullptr;
    QWidget* sys_ = nullptr;
    QLabel* clientLabel_ = nullptr;
    std::array<TChannelPanel*, 17> panels_{};
    QMenu* mainMenu_ = nullptr;
    QAction* actTitle_ = nullptr;
    QAction* actDatabase_ = nullptr;
    QAction* actSettings_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* actHelp_ = nullptr;
    QAction* actAbout_ = nullptr;
    QAction* actShortcuts_ = nullptr;
    QAction* actLevel_ = nullptr;
    QAction* actOsc_ = nullptr;
    QAction* actNone_ = nullptr;
    QAction* actHorz_ = nullptr;
    QAction* actVert_ = nullptr;
    QAction* actOnTop_ = nullptr;
    QAction* actMinimize_ = nullptr;
    QAction* actExit_ = nullptr;
    QTimer animation_;
    int animFrame_ = 0;
    int appliedLayout_ = -1;
    int appliedCount_ = -1;
    bool exiting_ = false;
    bool altAlone_ = false;
    QPoint dragOffset_;
    bool dragging_ = false;
    bool dragged_ = false;
};
