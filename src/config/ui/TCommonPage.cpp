#include "config/ui/TSettingsPages.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TCommonPage::TCommonPage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Common)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    nChnl_ = checkedBox(this, "InV_nChnl");
    nChnl_->Stored = [] { return double(RunFolders()->channels); };
    nChnl_->Store = [this](double v, QString* p) { return core().SetChannelCount(int(v), p); };
    labelled("Lbl_nChnl", nChnl_);
    noAct_ = checkedBox(this, "InV_NoAct_Min", 1);
    noAct_->Stored = [this] { return core().InactivityMinutes(); };
    noAct_->Store = [this](double v, QString* p) { return core().SetInactivityMinutes(v, p); };
    labelled("Lbl_NoAct_Min", noAct_);

    auto* wavRow = new QWidget(this);
    auto* wavLayout = new QHBoxLayout(wavRow);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavDir_ = named(new QLineEdit(wavRow), "InV_WavDir");
    wavDir_->setReadOnly(true);
    auto* wavBtn = named(new QPushButton(wavRow), "znB_WavDir");
    wavLayout->addWidget(wavDir_, 1);
    wavLayout->addWidget(wavBtn);
    labelled("Lbl_WavDir", wavRow);
    connect(wavBtn, &QPushButton::clicked, this, [this] {
        QString folder = Cfg.WavDir;
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Export folder"), folder))
            core().SetWavDir(folder);
    });

    trayOn_ = named(new QCheckBox(this), "znB_TrayOn");
    invisOn_ = named(new QCheckBox(this), "znB_InVisOn");
    animIco_ = named(new QCheckBox(this), "znB_AnimIco");
    client_ = named(new QCheckBox(this), "znB_Client");
    for (QCheckBox* b : {trayOn_, invisOn_, animIco_, client_})
        form->addRow(b);
    for (QCheckBox* b : {trayOn_, invisOn_, animIco_})
        connect(b, &QCheckBox::toggled, this, &TCommonPage::iconsChanged);
    connect(client_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling() || !core().ClientModeAvailable() || !dialog_.isVisible())
            return;
        core().SetClientMode(on);
        updateAll();
    });

    auto* plrRow = new QWidget(this);
    auto* plrLayout = new QHBoxLayout(plrRow);
    plrLayout->setContentsMargins(0, 0, 0, 0);
    extPlrOn_ = named(new QCheckBox(plrRow), "znB_ExtPlr_On");
    extPlrPath_ = named(new QLineEdit(plrRow), "InV_ExtPlr_Path");
    extPlrPath_->setReadOnly(true);
    auto* plrBtn = named(new QPushButton(plrRow), "znB_ExtPlr");
    plrLayout->addWidget(extPlrOn_);
    plrLayout->addWidget(extPlrPath_, 1);
    plrLayout->addWidget(plrBtn);
    form->addRow(plrRow);
    connect(extPlrOn_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling())
            core().SetExternalPlayerOn(on);
    });
    connect(plrBtn, &QPushButton::clicked, this, [this] {
        const QString title = tr_("Select an External Audio Player");
        const QString file = dialog_.AskFile
            ? dialog_.AskFile(title, QString())
            : QFileDialog::getOpenFileName(this, title, QFileInfo(Cfg.extPlr_Path).path());
        if (!file.isEmpty())
            core().SetExternalPlayerPath(file);
    });

    lang_ = named(new QComboBox(this), "InV_Lang");
    langLabel_ = labelled("Lbl_Lang", lang_);
    connect(lang_, &QComboBox::activated, this, [this](int index) {
        if (!filling())
            core().ChooseLanguage(index);
    });
}

void TCommonPage::iconsChanged()
{
    if (filling())
        return;
    core().SetIcons(
        {.trayOn = trayOn_->isChecked(), .invisible = invisOn_->isChecked(), .animated = animIco_->isChecked()});
}

void TCommonPage::Update()
{
    for (TCheckedBox* b : {nChnl_, noAct_})
        b->Reload();
    wavDir_->setText(QDir::toNativeSeparators(Cfg.WavDir));
    const Tfrm_SvOpt::TIcons icons = core().Icons();
    trayOn_->setChecked(icons.trayOn);
    invisOn_->setChecked(icons.invisible);
    animIco_->setChecked(icons.animated);
    client_->setChecked(core().ClientMode());
    client_->setEnabled(core().ClientModeAvailable());
    extPlrOn_->setChecked(Cfg.extPlr_On);
    extPlrPath_->setText(QDir::toNativeSeparators(Cfg.extPlr_Path));
    lang_->clear();
    lang_->addItems({Dict().DefLangOwnName(), Dict().AddLangOwnName()}); // each in its own language
    lang_->setCurrentIndex(LangState::CurrentLanguage());
    lang_->setVisible(core().LanguageListVisible());
    langLabel_->setVisible(core().LanguageListVisible());
}
