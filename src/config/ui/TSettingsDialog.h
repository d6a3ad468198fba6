#pragma once
// The settings dialog ("Sorvane-VX - Settings"): seven pages (TSettingsPages.h) over the settings core
// (Tfrm_SvOpt), which reaches every value outside the settings record itself. Opened by the main bar and the
// database window after the settings password; created for each opening and freed when it closes. The
// "Recording" page holds the sound card settings' parameter panel of the recording it is given.
//
// Every typed number goes to its store, which checks it: a refused value is named with its range in a message
// and the box shows the stored value again. F1 opens the help topic of the current page.

#include "config/Tfrm_SvOpt.h"
#include "kernel/Provided.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class TCheckedBox;
class TLangs;
class TParamPanel;
class TPassWrd;
class TPassWrdPrompt;
class TSettingsPage;
class TCommonPage;
class TRecordingPage;
class TStoragePage;
class TPasswordsPage;
class Tfrm_SvVX;

class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDialog(Tfrm_SvVX& recording, QWidget* parent = nullptr);
    ~TSettingsDialog() override;

    Tfrm_SvOpt& Core() { return opt_; }
    QTabWidget* Pages() const { return pages_; }
    QWidget* Page(TOptPage page) const;
    // Brings a page to the front (through the administrator gate where the page has one).
    void ShowPage(TOptPage page);
    // Refills every page from the values it shows.
    void FillControls();
    // True while the pages are being refilled (their controls' signals change nothing then).
    bool Filling() const { return filling_; }
    // The help topic of a page ("7_1.htm" .. "7_7.htm").
    static QString HelpTopic(TOptPage page);

    // A refused value's message (a warning box unless OnRefused replaces it).
    void Refused(const QString& problem);
    // Folder and time questions (the dialog components unless AskFolder / AskTime replace them).
    bool AskFolderFor(const QString& title, QString& folder);
    bool AskTimeFor(const QString& title, QTime& time);

    // Replacements for the tests and pictures.
    std::function<void(const QString& text)> OnStorageWarning; // shown on entering the Storage page
    std::function<void(const QString& problem)> OnRefused;
    std::function<bool(const QString& title, QString& folder)> AskFolder;
    std::function<bool(const QString& title, QTime& time)> AskTime;
    std::function<QString(const QString& title, const QString& filter)> AskFile;

    // Controls the tests reach.
    TParamPanel* Panel() const;
    TCheckedBox* ChannelCountBox() const;
    QLineEdit* PasswordBox(int tab) const;
    QLabel* EstimateLabel() const;
    QPushButton* PackMethodButton() const;
    QMenu* PackMethodMenuWidget() const;
    QComboBox* LanguageList() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    void pageChanged(int index);
    void applyPageVisibility();
    void retranslate();
    void finish();

    Tfrm_SvOpt opt_;
    TLangs* langs_ = nullptr;
    TPassWrd* passWrd_ = nullptr;
    std::unique_ptr<TPassWrdPrompt> prompt_;
    TRegistration promptRegistration_;
    QTabWidget* pages_ = nullptr;
    std::array<TSettingsPage*, OptPageCount> pageWidgets_{};
    std::array<QString, OptPageCount> pageCaptions_{};
    TCommonPage* common_ = nullptr;
    TRecordingPage* recording_ = nullptr;
    TStoragePage* storage_ = nullptr;
    TPasswordsPage* passwords_ = nullptr;
    bool filling_ = false;
    bool finished_ = false;
};
