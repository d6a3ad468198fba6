#include "config/ui/TSettingsPages.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TArchivePage::TArchivePage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Archive)
{
    auto* form = new QFormLayout(this);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    const auto folderRow = [this](const char* editName, const char* buttonName, QLineEdit*& edit,
                                  QPushButton*& button) {
        auto* row = new QWidget(this);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        edit = named(new QLineEdit(row), editName);
        edit->setReadOnly(true);
        button = named(new QPushButton(row), buttonName);
        l->addWidget(edit, 1);
        l->addWidget(button);
        return row;
    };
    labelled("Lbl_ArcDir", folderRow("InV_ArcDir", "znB_ArcDir", arcDir_, arcDirBtn_));
    labelled("Lbl_BkUpDir", folderRow("InV_BkUpDir", "znB_BkUpDir", bkUpDir_, bkUpDirBtn_));
    bkUpTime_ = named(new QPushButton(this), "Ed_tm_AutoBkUp");
    labelled("Lbl_tm_AutoBkUp", bkUpTime_);
    autoBkUp_ = named(new QCheckBox(this), "znB_AutoBkUp_On");
    form->addRow(autoBkUp_);
    connect(arcDirBtn_, &QPushButton::clicked, this, [this] {
        QString folder = core().StartFolder(core().ArcDir());
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to Archive"), folder))
            core().SetArcDir(folder);
    });
    connect(bkUpDirBtn_, &QPushButton::clicked, this, [this] {
        QString folder = core().StartFolder(core().BkUpDir());
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to BackUp"), folder))
            core().SetBkUpDir(folder);
    });
    connect(bkUpTime_, &QPushButton::clicked, this, [this] {
        QTime t = core().BkUpTime();
        if (askTime(Tfrm_SvMain::AppTitle(), t))
            core().SetBkUpTime(t);
    });
    connect(autoBkUp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling())
            core().SetAutoBkUpOn(on);
    });
    if (!core().MaintenanceAvailable()) {
        notYet(arcDirBtn_, "archive");
        for (QWidget* w : std::initializer_list<QWidget*>{bkUpDirBtn_, bkUpTime_, autoBkUp_})
            notYet(w, "backup");
    }
}

void TArchivePage::Update()
{
    arcDir_->setText(QDir::toNativeSeparators(core().ArcDir()));
    bkUpDir_->setText(QDir::toNativeSeparators(core().BkUpDir()));
    bkUpTime_->setText(timeText(core().BkUpTime()));
    autoBkUp_->setChecked(core().AutoBkUpOn());
}
