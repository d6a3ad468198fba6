#include "capture/ui/TParamPanel.h"

#include "capture/Tfrm_SvVX.h"
#include "capture/ui/TNoiseTestWindow.h"
#include "config/Cfg.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "i18n/TDict.h"
#include "i18n/TLangs.h"
#include "platform/audio/AlsaDevices.h"
#include "platform/audio/TWavFileDevice.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Item data of the virtual card entry. Real devices carry their list index, which starts at 0, so
// -1 cannot clash with one.
constexpr int VirtualCardEntry = -1;
constexpr int TitleChars = 20;

// The panel's captions and hints in English (the language file holds both languages by control name).
const TControlText panelTexts[] = {
    {"Lbl_Chnl", "Channel:", nullptr},
    {"InV_Chnl", nullptr, "The channel shown in the editor"},
    {"Lbl_Title", "Title:", nullptr},
    {"InV_Title", nullptr, "The channel's name on the main window (at most 20 characters)"},
    {"Lbl_Dev", "Sound card:", nullptr},
    {"CmBx_Dev", nullptr, "The line of this channel's card slot; both channels of a card share it"},
    {"Lbl_DevFile", "Sound file:", nullptr},
    {"znB_DevFile", "Browse...", "Choose the sound file the virtual card plays"},
    {"znB_DevFileRT", "Real time", "Play the file at its own pace (off: as fast as possible)"},
    {"znB_DevFileLoop", "Loop", "Start the file again at its end"},
    {"Lbl_MinLen", "Minimal record length, s:", nullptr},
    {"InV_MinLen", nullptr, "Shorter records are not entered in the database (0..100000)"},
    {"Lbl_SectSize", "Section length, min:", nullptr},
    {"InV_SectSize", nullptr, "A continuous record is cut at this length (1..60)"},
    {"Lbl_CacheLen", "Cache length, min:", nullptr},
    {"InV_CacheLen", nullptr, "Whole sections, 120 minutes at most"},
    {"Lbl_Level", "Activation level, dB:", nullptr},
    {"InV_Level", nullptr, "Sound louder than this level starts a record (-100..0)"},
    {"Lbl_Delay", "Off-delay, s:", nullptr},
    {"InV_Delay", nullptr, "Quiet time after which a record ends (1..60)"},
    {"grBx_Joy", "Joystick", nullptr},
    {"znB_JoyOn", "On", "Manual recording of this channel follows a joystick button"},
    {"znB_JoyInv", "Invert", "A released button records"},
    {"Lbl_JoyID", "Joystick number:", nullptr},
    {"InV_JoyID", nullptr, "Shared by the two channels of a pair (1..16)"},
    {"znB_JoyCfg", "Config", "Opens the joystick test program"},
    {"znB_Source", "Source", "Opens the system's sound settings"},
    {"znB_NoiseTest", "Tune", "Measures the noise of the channel's line for 10 seconds"},
};

// Passed to the command builders of TChannelEditor as their lookup; the result is empty when the
// program is not found.
QString findProgram(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

TParamPanel::TParamPanel(Tfrm_SvVX& vx, QWidget* parent)
    : QWidget(parent)
    , vx_(vx)
    , editor_(vx)
{
    setObjectName(QStringLiteral("pnl_Param"));
    StartProgram = [](const QString& program, const QStringList& args) {
        return QProcess::startDetached(program, args);
    };
    auto* grid = new QGridLayout(this);
    int row = 0;
    const auto label = [this](const char* name) { return named(new QLabel(this), name); };
    const auto box = [this](const char* name, int decimals = 0) {
        auto* b = named(new TCheckedBox(this, decimals), name);
        b->OnRefused = [this](const QString& problem) { refused(problem); };
        return b;
    };

    chnl_ = box("InV_Chnl");
    chnl_->Stored = [this] { return double(editor_.Channel()); };
    chnl_->Store = [this](double v, QString* problem) {
        if (!TChannelEditor::CheckChannel(int(v), problem))
            return false;
        editor_.SetChannel(int(v));
        ShowChannel();
        return true;
    };
    title_ = named(new QLineEdit(this), "InV_Title");
    title_->setMaxLength(TitleChars);
    grid->addWidget(label("Lbl_Chnl"), row, 0);
    grid->addWidget(chnl_, row, 1);
    grid->addWidget(label("Lbl_Title"), row, 2);
    grid->addWidget(title_, row++, 3);
    connect(title_, &QLineEdit::editingFinished, this, [this] {
        if (!filling_ && SetTitle)
            SetTitle(editor_.Channel(), title_->text().left(TitleChars));
    });

    device_ = named(new QComboBox(this), "CmBx_Dev");
    device_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    device_->setMinimumContentsLength(24);
    grid->addWidget(label("Lbl_Dev"), row, 0);
    grid->addWidget(device_, row++, 1, 1, 3);
    connect(device_, &QComboBox::activated, this, &TParamPanel::chooseDevice);

    cardRow_ = new QWidget(this);
    auto* cardLayout = new QHBoxLayout(cardRow_);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardFile_ = named(new QLineEdit(cardRow_), "InV_DevFile");
    cardFile_->setReadOnly(true);
    cardBrowse_ = named(new QPushButton(cardRow_), "znB_DevFile");
    cardRealTime_ = named(new QCheckBox(cardRow_), "znB_DevFileRT");
    cardLoop_ = named(new QCheckBox(cardRow_), "znB_DevFileLoop");
    cardLayout->addWidget(cardFile_, 1);
    cardLayout->addWidget(cardBrowse_);
    cardLayout->addWidget(cardRealTime_);
    cardLayout->addWidget(cardLoop_);
    grid->addWidget(label("Lbl_DevFile"), row, 0);
    grid->addWidget(cardRow_, row++, 1, 1, 3);
    cardProblem_ = named(new QLabel(this), "lbl_DevFileProblem");
    cardProblem_->setStyleSheet(QStringLiteral("color: #b00000; font-weight: bold;"));
    cardProblem_->setWordWrap(true);
    cardProblem_->hide();
    grid->addWidget(cardProblem_, row++, 1, 1, 3);
    connect(cardBrowse_, &QPushButton::clicked, this, &TParamPanel::chooseCardFile);
    connect(cardRealTime_, &QCheckBox::toggled, this, [this] { storeCard(); });
    connect(cardLoop_, &QCheckBox::toggled, this, [this] { storeCard(); });

    minLen_ = box("InV_MinLen");
    minLen_->Stored = [this] { return double(editor_.MinRecordSeconds()); };
    minLen_->Store = [this](double v, QString* p) { return editor_.SetMinRecordSeconds(int(v), p); };
    level_ = box("InV_Level");
    level_->Stored = [this] { return double(editor_.ActivationLevel()); };
    level_->Store = [this](double v, QString* p) { return editor_.SetActivationLevel(int(v), p); };
    grid->addWidget(label("Lbl_MinLen"), row, 0);
    grid->addWidget(minLen_, row, 1);
    grid->addWidget(label("Lbl_Level"), row, 2);
    grid->addWidget(level_, row++, 3);

    sectSize_ = box("InV_SectSize");
    sectSize_->Stored = [this] { return double(editor_.SectionMinutes()); };
    sectSize_->Store = [this](double v, QString* p) {
        if (!editor_.SetSectionMinutes(int(v), p))
            return false;
        ShowChannel();
        return true;
    };
    delay_ = box("InV_Delay");
    delay_->Stored = [this] { return double(editor_.OffDelay()); };
    delay_->Store = [this](double v, QString* p) { return editor_.SetOffDelay(int(v), p); };
    grid->addWidget(label("Lbl_SectSize"), row, 0);
    grid->addWidget(sectSize_, row, 1);
    grid->addWidget(label("Lbl_Delay"), row, 2);
    grid->addWidget(delay_, row++, 3);

    cacheLen_ = box("InV_CacheLen");
    cacheLen_->Stored = [this] { return double(editor_.CacheMinutes()); };
    cacheLen_->Store = [this](double v, QString* p) {
        if (!editor_.SetCacheMinutes(int(v), p))
            return false;
        ShowChannel();
        return true;
    };
    sectCount_ = named(new QLabel(this), "Lbl_SectCount");
    grid->addWidget(label("Lbl_CacheLen"), row, 0);
    grid->addWidget(cacheLen_, row, 1);
    grid->addWidget(sectCount_, row++, 2, 1, 2);

    joy_ = named(new QGroupBox(this), "grBx_Joy");
    auto* joyLayout = new QHBoxLayout(joy_);
    joyOn_ = named(new QCheckBox(joy_), "znB_JoyOn");
    joyInv_ = named(new QCheckBox(joy_), "znB_JoyInv");
    joyID_ = box("InV_JoyID");
    joyID_->setParent(joy_);
    joyID_->Stored = [this] { return double(editor_.JoystickNumber()); };
    joyID_->Store = [this](double v, QString* p) { return editor_.SetJoystickNumber(int(v), p); };
    joyCfg_ = named(new QPushButton(joy_), "znB_JoyCfg");
    joyLayout->addWidget(joyOn_);
    joyLayout->addWidget(joyInv_);
    joyLayout->addWidget(named(new QLabel(joy_), "Lbl_JoyID"));
    joyLayout->addWidget(joyID_);
    joyLayout->addStretch(1);
    joyLayout->addWidget(joyCfg_);
    grid->addWidget(joy_, row++, 0, 1, 4);
    connect(joyOn_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            editor_.SetJoystickOn(on);
    });
    connect(joyInv_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            editor_.SetJoystickInverted(on);
    });
    connect(joyCfg_, &QPushButton::clicked, this, &TParamPanel::openJoystickSettings);

    auto* buttons = new QHBoxLayout();
    source_ = named(new QPushButton(this), "znB_Source");
    tune_ = named(new QPushButton(this), "znB_NoiseTest");
    buttons->addStretch(1);
    buttons->addWidget(source_);
    buttons->addWidget(tune_);
    grid->addLayout(buttons, row++, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(row, 1);
    connect(source_, &QPushButton::clicked, this, &TParamPanel::openSource);
    connect(tune_, &QPushButton::clicked, this, [this] {
        RunNoiseTest(vx_, editor_.Channel(), this);
        ShowChannel();
    });

    // Compiled-in English; the translator re-captions by name from the language file.
    langs_ = new TLangs(this, QStringLiteral("frm_SvVX_"), QString::fromLatin1(kLanguageFileName));
    langs_->AddControls(panelTexts);
    langs_->OnLangChange = [this](TLangs*) { retranslate(); };
    langs_->Refresh();
    editor_.SetChannel(1);
    ShowChannel();
}

TParamPanel::~TParamPanel() = default;

// The device list contains a translated entry and has to be rebuilt. Rebuilding loses the
// selection, which ShowChannel() then restores from the editor.
void TParamPanel::retranslate()
{
    fillDevices();
    ShowChannel();
}

void TParamPanel::refused(const QString& problem)
{
    if (OnRefused)
        OnRefused(problem);
    else
        QMessageBox::warning(window(), QApplication::applicationName(), problem);
}

// Lists the stereo devices only, because two channels share a card. The item data is the index in
// the full device list, not the row: with a mono device at 0 and stereo ones at 1 and 2, rows 0
// and 1 carry 1 and 2. The virtual card entry is added even when no device is found, so the list
// does not stay empty.
void TParamPanel::fillDevices()
{
    filling_ = true;
    device_->clear();
    const QList<TCaptureDeviceInfo> devices = CaptureDevices();
    for (int i = 0; i < devices.size(); ++i) {
        if (devices[i].stereo)
            device_->addItem(devices[i].name, i);
    }
    device_->addItem(tr_("Virtual card (sound file)"), VirtualCardEntry);
    filling_ = false;
}

void TParamPanel::ShowChannel()
{
    if (device_->count() == 0)
        fillDevices();
    filling_ = true;
    const int ch = editor_.Channel();
    for (TCheckedBox* b : {chnl_, minLen_, sectSize_, cacheLen_, level_, delay_, joyID_})
        b->Reload();
    cacheLen_->setSingleStep(std::max(1, editor_.SectionMinutes()));
    sectCount_->setText(tr_("Sections: %1").arg(editor_.SectionCount()));
    title_->setText(Title ? Title(ch) : QString());
    const TVirtualCard card = editor_.VirtualCard();
    const bool virtualCard = !card.file.isEmpty();
    int index = device_->findData(virtualCard ? VirtualCardEntry : editor_.DeviceID());
    if (index < 0)
        index = device_->findData(VirtualCardEntry);
    device_->setCurrentIndex(index);
    const bool cardShown = device_->currentData().toInt() == VirtualCardEntry;
    cardFile_->setText(card.file);
    // A sound file that is not there: the channel will not start, and the page says so beside the file.
    const QString problem = cardShown ? editor_.VirtualCardProblem() : QString();
    cardProblem_->setText(problem.isEmpty() ? QString() : QStringLiteral("\u26A0 ") + problem);
    cardProblem_->setVisible(!problem.isEmpty());
    cardRealTime_->setChecked(card.realTime);
    cardLoop_->setChecked(card.loop);
    for (QWidget* w :
         {static_cast<QWidget*>(cardFile_), static_cast<QWidget*>(cardRealTime_), static_cast<QWidget*>(cardLoop_)})
        w->setEnabled(cardShown && virtualCard);
    cardBrowse_->setEnabled(cardShown);
    joyOn_->setChecked(editor_.JoystickOn());
    joyInv_->setChecked(editor_.JoystickInverted());
    TChannelEditor::TCommand command;
    joyCfg_->setEnabled(TChannelEditor::JoystickSettingsCommand(findProgram, &command));
    filling_ = false;
}

// Runs when the user picks an entry. The closing ShowChannel() also undoes a pick that came to
// nothing: if the file dialog is cancelled, the editor still holds the old device and the list
// jumps back to it.
void TParamPanel::chooseDevice(int index)
{
    if (filling_ || index < 0)
        return;
    const int id = device_->itemData(index).toInt();
    if (id == VirtualCardEntry) {
        // The line becomes a virtual card once a file is chosen.
        if (editor_.VirtualCard().file.isEmpty())
            chooseCardFile();
    } else {
        editor_.SetDevice(id);
    }
    ShowChannel();
}

void TParamPanel::chooseCardFile()
{
    const QString start = editor_.VirtualCard().file;
    const QString file = QFileDialog::getOpenFileName(this, tr_("Sound file of the virtual card"), start,
                                                      tr_("Sound files (*.wav);;All files (*)"));
    if (file.isEmpty())
        return;
    // Starts from the stored card so that changing the file keeps the pace and loop choices. Only
    // a line that had no file before is set to real time.
    TVirtualCard card = editor_.VirtualCard();
    if (card.file.isEmpty())
        card.realTime = true;
    card.file = file;
    editor_.SetVirtualCard(card);
    ShowChannel();
}

// Writes both check boxes at once, so it must not run while they are being filled. ShowChannel()
// sets real time first; a store at that moment would give the new channel the loop state still
// shown for the previous one.
void TParamPanel::storeCard()
{
    if (filling_)
        return;
    TVirtualCard card = editor_.VirtualCard();
    // Without a file there is no virtual card for these options to belong to.
    if (card.file.isEmpty())
        return;
    card.realTime = cardRealTime_->isChecked();
    card.loop = cardLoop_->isChecked();
    editor_.SetVirtualCard(card);
}

void TParamPanel::openSource()
{
    TChannelEditor::TCommand command;
    // Searched anew on each click, so a program installed meanwhile is found. A missing program
    // and a failed start get different messages.
    if (!TChannelEditor::SoundSettingsCommand(findProgram, &command)) {
        refused(tr_("No sound settings program is installed (pavucontrol, or alsamixer with a terminal)."));
        return;
    }
    if (!StartProgram(command.program, command.args))
        refused(tr_("The program could not be started:") + QLatin1Char(' ') + command.program);
}

void TParamPanel::openJoystickSettings()
{
    TChannelEditor::TCommand command;
    // The order matters: StartProgram runs only once the lookup has filled command. If nothing is
    // found the click does nothing, and ShowChannel() has normally disabled the button in that
    // case.
    if (TChannelEditor::JoystickSettingsCommand(findProgram, &command) && !StartProgram(command.program, command.args))
        refused(tr_("The program could not be started:") + QLatin1Char(' ') + command.program);
}
