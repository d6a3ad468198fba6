#include "config/ui/TSettingsPages.h"

#include "controls/ui/YesNoQuestion.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "shell/Tfrm_SvMain.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDatabasePage::TDatabasePage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Database)
{
    auto* layout = new QVBoxLayout(this);
    auto* rev = named(new QGroupBox(this), "grBx_Revision");
    auto* revForm = new QFormLayout(rev);
    revDeep_ = checkedBox(rev, "InV_RevDeep");
    revDeep_->Stored = [this] { return double(core().RevDeep()); };
    revDeep_->Store = [this](double v, QString* p) { return core().SetRevDeep(int(v), p); };
    revForm->addRow(named(new QLabel(rev), "Lbl_RevDeep"), revDeep_);
    revTime_ = named(new QPushButton(rev), "ed_tm_RevDB");
    revForm->addRow(named(new QLabel(rev), "Lbl_tm_RevDB"), revTime_);
    doRev_ = named(new QPushButton(rev), "znB_DoRev");
    revForm->addRow(doRev_);
    connect(revTime_, &QPushButton::clicked, this, [this] {
        QTime t = core().RevTime();
        if (askTime(Tfrm_SvMain::AppTitle(), t))
            core().SetRevTime(t);
    });
    // The revision deletes the rows past the keeping term: asked first.
    connect(doRev_, &QPushButton::clicked, this, [this] {
        if (AskYesNo(this, tr_("Run the revision now? Calls older than the keeping term are deleted."),
                     "msg_ConfirmRevision"))
            core().DoRevision();
    });
    if (!core().MaintenanceAvailable()) {
        for (QWidget* w : std::initializer_list<QWidget*>{revDeep_, revTime_, doRev_})
            notYet(w, "revision");
    }

    auto* copies = named(new QGroupBox(this), "grBx_Copies");
    auto* cg = new QGridLayout(copies);
    copy1On_ = named(new QCheckBox(copies), "znB_DBCopy1_On");
    copy1_ = checkedBox(copies, "InV_DBCopy1_T");
    copy1_->Stored = [] { return double(Cfg.DBCopy1_T); };
    copy1_->Store = [this](double v, QString* p) { return core().SetCopyCount(1, int(v), p); };
    copy2On_ = named(new QCheckBox(copies), "znB_DBCopy2_On");
    copy2_ = checkedBox(copies, "InV_DBCopy2_N");
    copy2_->Stored = [] { return double(Cfg.DBCopy2_N); };
    copy2_->Store = [this](double v, QString* p) { return core().SetCopyCount(2, int(v), p); };
    cg->addWidget(copy1On_, 0, 0);
    cg->addWidget(copy1_, 0, 1);
    cg->addWidget(copy2On_, 1, 0);
    cg->addWidget(copy2_, 1, 1);
    cg->setColumnStretch(1, 1);
    for (auto [box, which] : {std::pair{copy1On_, 1}, std::pair{copy2On_, 2}})
        connect(box, &QCheckBox::toggled, this, [this, which = which](bool on) {
            if (!filling())
                core().SetCopyOn(which, on);
        });
    autoRefr_ = named(new QCheckBox(this), "znB_DB_AutoRefr");
    connect(autoRefr_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling())
            core().SetAutoRefresh(on);
    });
    layout->addWidget(rev);
    layout->addWidget(copies);
    layout->addWidget(autoRefr_);
    layout->addStretch(1);
}

void TDatabasePage::Update()
{
    revDeep_->Reload();
    revTime_->setText(timeText(core().RevTime()));
    for (TCheckedBox* b : {copy1_, copy2_})
        b->Reload();
    copy1On_->setChecked(Cfg.DBCopy1_On);
    copy2On_->setChecked(Cfg.DBCopy2_On);
    autoRefr_->setChecked(core().AutoRefresh());
}
