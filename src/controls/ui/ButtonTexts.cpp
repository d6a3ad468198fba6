/*
 * Labels the buttons at once, then leaves a follower to rerun the same step on language changes.
 */
#include "controls/ui/ButtonTexts.h"

#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace {

void apply(QDialogButtonBox* box)
{
    if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
        ok->setText(Dict().Translate(QStringLiteral("Ok")));
    if (QPushButton* cancel = box->button(QDialogButtonBox::Cancel))
        cancel->setText(Dict().Translate(QStringLiteral("Cancel")));
}

} // namespace

void TranslateStandardButtons(QDialogButtonBox* box)
{
    apply(box);
    // The lambda keeps the raw pointer, so it must not run once the box is gone.
    new TLangFollower(box, [box] { apply(box); });
}
