#include "config/ui/TSettingsPages.h"

#include "config/ui/TSettingsDialog.h"
#include "controls/ui/ObjectName.h"
#include "i18n/TDict.h"

#include <QComboBox>
#include <QFormLayout>

#include <algorithm>

TAdvancedPage::TAdvancedPage(TSettingsDialog& dialog)
    : TSettingsPage(dialog, TOptPage::Advanced)
{
    new QFormLayout(this); // the page's layout: labelled() adds the rows to it
    appPrior_ = named(new QComboBox(this), "InV_App_Prior");
    packPrior_ = named(new QComboBox(this), "InV_PackThr_Prior");
    labelled("Lbl_App_Prior", appPrior_);
    labelled("Lbl_PackThr_Prior", packPrior_);
    connect(appPrior_, &QComboBox::activated, this, [this](int i) {
        if (!filling())
            core().SetAppClass(i);
    });
    connect(packPrior_, &QComboBox::activated, this, [this](int i) {
        if (!filling())
            core().SetPackThreadPriority(i);
    });
}

void TAdvancedPage::Update()
{
    // The names as the language shows them; the stored index is the position.
    const auto fillNames = [](QComboBox* box, const QStringList& names) {
        box->clear();
        for (const QString& n : names)
            box->addItem(Dict().Translate(n));
    };
    fillNames(appPrior_, Tfrm_SvOpt::AppPriorityNames());
    fillNames(packPrior_, Tfrm_SvOpt::PackThreadPriorityNames());
    appPrior_->setCurrentIndex(std::clamp(int(Cfg.App_Class), 0, appPrior_->count() - 1));
    packPrior_->setCurrentIndex(std::clamp(int(Cfg.PackThr_Prior), 0, packPrior_->count() - 1));
}
