#pragma once
// The settings dialog ("Sorvane-VX - Settings"): seven pages over the settings core (Tfrm_SvOpt) and the
// windows that own the other values. Opened by the main bar after the settings password; created for each
// opening and freed when it closes. The "Recording" page holds the sound card settings' parameter panel.
//
// Every typed number goes to its store, which checks it: a refused value is named with its range in a message
// and the box shows the stored value again. F1 opens the help topic of the current page.

#include "config/Tfrm_SvOpt.h"
#include "shell/kernel/Provided.h"

#include <QDialog>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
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
class TRecorderCore;

class TSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSettingsDialog(TRecorderCore& core, QWidget* parent = nullptr);
    ~TSettingsDialog() override;

    Tfrm_SvOpt& Core() { return opt_; }
    TParamPanel* Panel() const { return panel_; }
    QTabWidget* Pages() const { return pages_; }
    QWidget* Page(TOptPage page) const { return pageWidgets_[size_t(page)]; }
    // Brings a page to the front (through the administrator gate where the page has one).
    void ShowPage(TOptPage page);
    // Refills every control from the values it shows.
    void FillControls();
    // The help topic of a page ("7_1.htm" .. "7_7.htm").
    static QString HelpTopic(TOptPage page);

    // Shown on entering the Storage page (a warning box unless replaced).
    std::function<void(const QString& text)> OnStorageWarning;
    // A refused value's message (a warning box unless replaced); the tests and pictures replace it.
    std::function<void(const QString& problem)> OnRefused;
    // Folder, file and time questions (the dialog components unless replaced).
    std::function<bool(const QString& title, QString& folder)> AskFolder;
    std::function<bool(const QString& title, QTime& time)> AskTime;
    std::function<QString(const QString& title, const QString& filter)> AskFile;
    // The main window puts its tray icon and animation in step with its flags.
    std::function<void()> ApplyMainIcons;

    // Controls the tests reach.
    TCheckedBox* ChannelCountBox() const { return nChnl_; }
    QLineEdit* PasswordBox(int tab) const { return passwords_[size_t(tab)]; }
    QLabel* EstimateLabel() const { return bufVol_; }
    QPushButton* PackMethodButton() const { return packMeth_; }
    QMenu* PackMethodMenuWidget() const { return packMenu_; }
    QComboBox* LanguageList() const { return lang_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    QWidget* buildCommon();
    QWidget* buildRecording();
    QWidget* buildStorage();
    QWidget* buildDatabase();
    QWidget* buildArchive();
    QWidget* buildPasswords();
    QWidget* buildAdvanced();
    void pageChanged(int index);
    void applyPageVisibility();
    void fillStorage();
    void retranslate();
    void refused(const QString& problem);
    TCheckedBox* checkedBox(const char* name, int decimals = 0);
    QWidget* labelled(QWidget* page, const char* labelName, QWidget* field);
    void notYet(QWidget* control, const char* feature);
    bool askFolder(const QString& title, QString& folder);
    bool askTime(const QString& title, QTime& time);
    void finish();

    TRecorderCore& core_;
    Tfrm_SvOpt opt_;
    TLangs* langs_ = nullptr;
    TPassWrd* passWrd_ = nullptr;
    std::unique_ptr<TPassWrdPrompt> prompt_;
    TRegistration promptRegistration_;
    QTabWidget* pages_ = nullptr;
    std::array<QWidget*, OptPageCount> pageWidgets_{};
    std::array<QString, OptPageCount> pageCaptions_{};
    TParamPanel* panel_ = nullptr;
    bool filling_ = false;
    bool finished_ = false;
    int currentPage_ = 0;
    // Config
    TCheckedBox* nChnl_ = nullptr;
    TCheckedBox* noAct_ = nullptr;
    QLineEdit* wavDir_ = nullptr;
    QCheckBox* trayOn_ = nullptr;
    QCheckBox* invisOn_ = nullptr;
    QCheckBox* animIco_ = nullptr;
    QCheckBox* client_ = nullptr;
    QCheckBox* extPlrOn_ = nullptr;
    QLineEdit* extPlrPath_ = nullptr;
    QComboBox* lang_ = nullptr;
    QLabel* langLabel_ = nullptr;
    // Storage
    TCheckedBox* tuneChnl_ = nullptr;
    QLineEdit* bufPath_ = nullptr;
    QPushButton* bufPathBtn_ = nullptr;
    TCheckedBox* bufSize_ = nullptr;
    QLabel* bufVol_ = nullptr;
    QPushButton* packMeth_ = nullptr;
    QMenu* packMenu_ = nullptr;
    TCheckedBox* qf_ = nullptr;
    QPushButton* reserve_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* tune_ = nullptr;
    QCheckBox* ticTac_ = nullptr;
    TCheckedBox* packCyc_ = nullptr;
    // Database
    TCheckedBox* revDeep_ = nullptr;
    QPushButton* revTime_ = nullptr;
    QPushButton* doRev_ = nullptr;
    TCheckedBox* copy1_ = nullptr;
    QCheckBox* copy1On_ = nullptr;
    TCheckedBox* copy2_ = nullptr;
    QCheckBox* copy2On_ = nullptr;
    QCheckBox* autoRefr_ = nullptr;
    // Archive
    QLineEdit* arcDir_ = nullptr;
    QPushButton* arcDirBtn_ = nullptr;
    QLineEdit* bkUpDir_ = nullptr;
    QPushButton* bkUpDirBtn_ = nullptr;
    QPushButton* bkUpTime_ = nullptr;
    QCheckBox* autoBkUp_ = nullptr;
    // Passwords
    std::array<QLineEdit*, 12> passwords_{};
    // Advanced
    QComboBox* appPrior_ = nullptr;
    QComboBox* packPrior_ = nullptr;
};
