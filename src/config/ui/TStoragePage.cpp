#include "config/ui/TSettingsPages.h"

#include "controls/ui/YesNoQuestion.h"

#include "config/SettingRanges.h"
#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

TStoragePage::TStoragePage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Storage)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    tuneChnl_ = checkedBox(this, "InV_tuneChnl");
    tuneChnl_->Stored = [this] { return double(core().TuneChannel()); };
    tuneChnl_->Store = [this](double v, QString* p) {
        if (!CheckTypedValue(tr_("Channel"), v, 1, MaxChannels, p))
            return false;
        core().SetTuneChannel(int(v));
        return true;
    };
    labelled("Lbl_tuneChnl", tuneChnl_);

    auto* pathRow = new QWidget(this);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    bufPath_ = named(new QLineEdit(pathRow), "InV_BufPath");
    bufPath_->setReadOnly(true);
    bufPathBtn_ = named(new QPushButton(pathRow), "znB_BufPath");
    pathLayout->addWidget(bufPath_, 1);
    pathLayout->addWidget(bufPathBtn_);
    labelled("Lbl_BufPath", pathRow);
    connect(bufPathBtn_, &QPushButton::clicked, this, [this] {
        const int ch = core().TuneChannel();
        QString folder = QFileInfo(RunFolders()->rings[size_t(ch)]).path() + QLatin1Char('/');
        const QString title =
            Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to Buffer for channel-") + QString::number(ch);
        if (askFolder(title, folder))
            core().SetCacheFolder(ch, folder);
    });

    bufSize_ = checkedBox(this, "InV_BufSize", 1);
    bufSize_->Stored = [this] { return core().CacheMB(core().TuneChannel()); };
    bufSize_->Store = [this](double v, QString* p) { return core().SetCacheMB(core().TuneChannel(), v, p); };
    labelled("Lbl_BufSize", bufSize_);
    bufVol_ = named(new QLabel(this), "ed_BufVol");
    bufVol_->setFrameShape(QFrame::StyledPanel);
    labelled("Lbl_BufVol", bufVol_);

    packMeth_ = named(new QPushButton(this), "CmBx_Pack_Meth");
    packMenu_ = named(new QMenu(packMeth_), "pmn_Pack_Meth");
    auto* group = new QActionGroup(packMenu_);
    for (int m = 0; m < int(PackMethodMenu.size()); ++m) {
        QAction* a = packMenu_->addAction(PackMethodCaption(m));
        a->setObjectName(QString::fromLatin1(PackMethodMenu[size_t(m)].name));
        a->setCheckable(true);
        a->setData(m);
        group->addAction(a);
    }
    packMeth_->setMenu(packMenu_);
    // Room for the longest caption and the menu's arrow.
    int widest = 0;
    for (int m = 0; m < int(PackMethodMenu.size()); ++m)
        widest = std::max(widest, packMeth_->fontMetrics().horizontalAdvance(PackMethodCaption(m)));
    packMeth_->setMinimumWidth(widest + 48);
    connect(packMenu_, &QMenu::triggered, this, [this](QAction* a) { core().SetPackMethod(a->data().toInt()); });
    labelled("Lbl_Pack_Meth", packMeth_);

    qf_ = checkedBox(this, "InV_QF");
    qf_->Stored = [this] { return double(Cfg.Pack_QF[size_t(core().TuneChannel())]); };
    qf_->Store = [this](double v, QString* p) { return core().SetQuality(core().TuneChannel(), int(v), p); };
    labelled("Lbl_QF", qf_);

    auto* buttons = new QWidget(this);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    reserve_ = named(new QPushButton(buttons), "znB_Reserve");
    delete_ = named(new QPushButton(buttons), "znB_Delete");
    tune_ = named(new QPushButton(buttons), "znB_Tune");
    bl->addWidget(reserve_);
    bl->addWidget(delete_);
    bl->addWidget(tune_);
    bl->addStretch(1);
    form->addRow(buttons);
    // Reserving writes the whole buffer file at once: asked first.
    connect(reserve_, &QPushButton::clicked, this, [this] {
        if (AskYesNo(this,
                     tr_("Create the buffer file of channel %1 at its full size now? It takes its disk space at once.")
                         .arg(core().TuneChannel()),
                     "msg_ConfirmReserve"))
            core().Reserve();
    });
    // Deleting the buffer deletes every call of the channel with it: asked first, naming the channel.
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (AskYesNo(this,
                     tr_("Delete the buffer file of channel %1? Every call recorded on this channel is deleted with "
                         "it and cannot be played again.")
                         .arg(core().TuneChannel()),
                     "msg_ConfirmDeleteBuffer"))
            core().Delete();
    });
    connect(tune_, &QPushButton::clicked, this, [this] { core().RunTune(); });

    ticTac_ = named(new QCheckBox(this), "znB_TicTac");
    form->addRow(ticTac_);
    connect(ticTac_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling())
            core().SetTicTac(on);
    });
    packCyc_ = checkedBox(this, "InV_PackCyc_T");
    packCyc_->Stored = [this] { return double(core().PackCycleMs()); };
    packCyc_->Store = [this](double v, QString* p) { return core().SetPackCycleMs(int(v), p); };
    labelled("Lbl_PackCyc_T", packCyc_);
}

void TStoragePage::Update()
{
    const int ch = core().TuneChannel();
    core().RefreshStorage();
    tuneChnl_->Reload();
    bufPath_->setText(QDir::toNativeSeparators(RunFolders()->rings[size_t(ch)]));
    bufSize_->Reload();
    bufVol_->setText(core().EstimateText(QLocale())); // the user's number format
    const int method = Cfg.Pack_Meth[size_t(ch)];
    for (QAction* a : packMenu_->actions()) {
        const int m = a->data().toInt();
        a->setEnabled(core().PackMethodEnabled(m));
        a->setChecked(m == method);
    }
    packMeth_->setText(method >= 0 && method < int(PackMethodMenu.size()) ? PackMethodCaption(method) : QString());
    qf_->Reload();
    qf_->setEnabled(core().QualityEditable());
    const bool client = core().ClientMode();
    bufSize_->setEnabled(!client);
    reserve_->setEnabled(!client);
    delete_->setEnabled(!client);
    tune_->setEnabled(core().TuneAvailable());
    ticTac_->setChecked(core().TicTac());
    packCyc_->Reload();
}

void TStoragePage::Entered()
{
    const QString warning =
        tr_("Attention! After changing the Buffer parameters all data for current channel will be lost!");
    if (dialog_.OnStorageWarning)
        dialog_.OnStorageWarning(warning);
    else
        QMessageBox::warning(&dialog_, Tfrm_SvMain::AppTitle(), warning);
    tuneChnl_->setFocus();
}
