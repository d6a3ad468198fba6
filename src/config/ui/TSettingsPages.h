#pragma once
// The seven pages of the settings dialog, in their order on it.

#include "config/ui/TSettingsPage.h"

#include <array>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class TParamPanel;
class Tfrm_SvVX;

// "Config": channels, inactivity check, export folder, tray and icons, client mode, external player, language.
class TCommonPage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TCommonPage(TSettingsDialog& dialog);
    void Update() override;
    TCheckedBox* ChannelCountBox() const { return nChnl_; }
    QComboBox* LanguageList() const { return lang_; }

private:
    void iconsChanged();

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
};

// "Recording": the sound card settings' parameter panel of the channel shown.
class TRecordingPage final : public TSettingsPage {
    Q_OBJECT
public:
    TRecordingPage(TSettingsDialog& dialog, Tfrm_SvVX& recording);
    void Update() override;
    TParamPanel* Panel() const { return panel_; }

private:
    TParamPanel* panel_ = nullptr;
};

// "Storage": the packed buffer of the adjusted channel, its pack method and quality, the pack cycle.
class TStoragePage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TStoragePage(TSettingsDialog& dialog);
    void Update() override;
    // The warning that the buffer's sound goes with a change of its parameters.
    void Entered() override;
    QLabel* EstimateLabel() const { return bufVol_; }
    QPushButton* PackMethodButton() const { return packMeth_; }
    QMenu* PackMethodMenuWidget() const { return packMenu_; }

private:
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
};

// "Database": the revision, the safety copies, the database window's auto-refresh.
class TDatabasePage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TDatabasePage(TSettingsDialog& dialog);
    void Update() override;

private:
    TCheckedBox* revDeep_ = nullptr;
    QPushButton* revTime_ = nullptr;
    QPushButton* doRev_ = nullptr;
    TCheckedBox* copy1_ = nullptr;
    QCheckBox* copy1On_ = nullptr;
    TCheckedBox* copy2_ = nullptr;
    QCheckBox* copy2On_ = nullptr;
    QCheckBox* autoRefr_ = nullptr;
};

// "Archive": the archive and backup folders, the automatic backup.
class TArchivePage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TArchivePage(TSettingsDialog& dialog);
    void Update() override;

private:
    QLineEdit* arcDir_ = nullptr;
    QPushButton* arcDirBtn_ = nullptr;
    QLineEdit* bkUpDir_ = nullptr;
    QPushButton* bkUpDirBtn_ = nullptr;
    QPushButton* bkUpTime_ = nullptr;
    QCheckBox* autoBkUp_ = nullptr;
};

// "Passwords": twelve boxes; a box shows its password only while it has the focus, and stores what was typed
// when it loses it.
class TPasswordsPage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TPasswordsPage(TSettingsDialog& dialog);
    void Update() override;
    // A box with the focus keeps what was typed.
    void Apply() override;
    void Retranslate() override;
    QLineEdit* PasswordBox(int tab) const { return passwords_[size_t(tab)]; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::array<QLineEdit*, 12> passwords_{};
};

// "Advanced": the application and pack thread priorities.
class TAdvancedPage final : public TSettingsPage {
    Q_OBJECT
public:
    explicit TAdvancedPage(TSettingsDialog& dialog);
    void Update() override;

private:
    QComboBox* appPrior_ = nullptr;
    QComboBox* packPrior_ = nullptr;
};
