#pragma once
// The sound card settings' parameter panel, shown on the "Recording" page of the settings dialog: the channel
// editor (title, line, minimal record length, section and cache length, activation level, off-delay), the
// joystick line control, "Source" (the system's sound settings) and the noise test. A view over TChannelEditor:
// every typed value goes to the editor, which checks it and applies it.

#include "capture/TChannelEditor.h"

#include <QWidget>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCheckedBox;
class TLangs;
class Tfrm_SvVX;

class TParamPanel : public QWidget {
    Q_OBJECT
public:
    explicit TParamPanel(Tfrm_SvVX& vx, QWidget* parent = nullptr);
    ~TParamPanel() override;

    TChannelEditor& Editor() { return editor_; }
    // Fills every control from the adjusted channel.
    void ShowChannel();

    // The channel's title on the main window (read and written through these; at most 20 characters).
    std::function<QString(int ch)> Title;
    std::function<void(int ch, const QString& title)> SetTitle;
    // A refused value's message (a warning box unless replaced).
    std::function<void(const QString& problem)> OnRefused;
    // Starts a program of the system (detached; an argument list, never a shell).
    std::function<bool(const QString& program, const QStringList& args)> StartProgram;

    // Controls the tests reach.
    TCheckedBox* ChannelBox() const { return chnl_; }
    TCheckedBox* SectionBox() const { return sectSize_; }
    TCheckedBox* CacheBox() const { return cacheLen_; }
    TCheckedBox* LevelBox() const { return level_; }
    TCheckedBox* DelayBox() const { return delay_; }
    QComboBox* DeviceList() const { return device_; }
    QLabel* SectionCountLabel() const { return sectCount_; }
    QPushButton* SourceButton() const { return source_; }

private:
    void fillDevices();
    void chooseDevice(int index);
    void chooseCardFile();
    void storeCard();
    void openSource();
    void openJoystickSettings();
    void retranslate();
    void refused(const QString& problem);

    Tfrm_SvVX& vx_;
    TChannelEditor editor_;
    TLangs* langs_ = nullptr;
    bool filling_ = false;
    TCheckedBox* chnl_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox* device_ = nullptr;
    QWidget* cardRow_ = nullptr;
    QLineEdit* cardFile_ = nullptr;
    QLabel* cardProblem_ = nullptr;
    QPushButton* cardBrowse_ = nullptr;
    QCheckBox* cardRealTime_ = nullptr;
    QCheckBox* cardLoop_ = nullptr;
    TCheckedBox* minLen_ = nullptr;
    TCheckedBox* sectSize_ = nullptr;
    TCheckedBox* cacheLen_ = nullptr;
    QLabel* sectCount_ = nullptr;
    TCheckedBox* level_ = nullptr;
    TCheckedBox* delay_ = nullptr;
    QGroupBox* joy_ = nullptr;
    QCheckBox* joyOn_ = nullptr;
    QCheckBox* joyInv_ = nullptr;
    TCheckedBox* joyID_ = nullptr;
    QPushButton* joyCfg_ = nullptr;
    QPushButton* source_ = nullptr;
    QPushButton* tune_ = nullptr;
};
