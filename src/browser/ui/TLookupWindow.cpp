#include "browser/ui/TLookupWindow.h"

#include "browser/Tfrm_SvNuv.h"
#include "controls/DialogRules.h"
#include "i18n/TDict.h"

#include <QMessageBox>
#include <QPushButton>

std::unique_ptr<QMessageBox> NewLookupMessageWindow(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, DialogRules::Caption(QStringLiteral("CallerID")),
                                             Tfrm_SvNuv::WaitText(), QMessageBox::Cancel, parent);
    box->setWindowModality(Qt::NonModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->button(QMessageBox::Cancel)->setText(Dict().Translate(QStringLiteral("Cancel")));
    return box;
}

std::unique_ptr<QMessageBox> NewNotInstalledMessage(QWidget* parent)
{
    auto box = std::make_unique<QMessageBox>(QMessageBox::Information, DialogRules::Caption(QStringLiteral("CallerID")),
                                             Tfrm_SvNuv::NotInstalledText(), QMessageBox::Ok, parent);
    return box;
}

TLookupWindow::TLookupWindow(TCallerIdFromDatabase& lookup, QWidget* parent)
    : parent_(parent)
    , registration_(lookup.RegisterWindow(*this))
{
}

TLookupWindow::~TLookupWindow() = default;

void TLookupWindow::Open(std::function<void()> cancel)
{
    box_ = NewLookupMessageWindow(parent_);
    QObject::connect(box_.get(), &QMessageBox::buttonClicked, box_.get(), [cancel = std::move(cancel)] { cancel(); });
    box_->show();
}

void TLookupWindow::Close()
{
    if (box_)
        box_->close();
    box_.reset();
}

void TLookupWindow::NotInstalled()
{
    NewNotInstalledMessage(parent_)->exec();
}
