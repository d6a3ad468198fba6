/*
 * Follows a buffer reservation purely by listening: the constructor ties five signals of the core
 * to this dialog, and nothing here calls back into the core except for its caption. Shown resets
 * and opens the window, Progress moves the bar, Finished fills it and Hidden closes it. Failed
 * goes past the dialog to ShowCacheFailure, which blocks until the box is answered.
 */
#include "capture/ui/TBufWindow.h"

#include "capture/Tfrm_SvBuf.h"
#include "controls/ui/VisualControls.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
} // namespace

TBufWindow::TBufWindow(Tfrm_SvBuf& core, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_SvBuf"));
    // Above the settings dialog, which is modal too.
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    created_ = new QLabel(this);
    created_->setObjectName(QStringLiteral("Lbl_Created"));
    bar_ = new TPercentBar(this);
    bar_->setMinimumWidth(320);
    row->addWidget(created_);
    row->addWidget(bar_, 1);
    layout->addLayout(row);
    cancel_ = new QPushButton(this);
    cancel_->setObjectName(QStringLiteral("znB_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    layout->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::hide);
    Retranslate(Tfrm_SvBuf::Caption());

    // The bar is emptied before show(), so a second reservation does not open on the full bar of
    // the last one. show() returns at once, unlike exec(), and leaves the core free to go on.
    connect(&core, &Tfrm_SvBuf::Shown, this, [this](const QString& caption) {
        Retranslate(caption);
        bar_->SetPart(0, 1);
        show();
        raise();
    });
    connect(&core, &Tfrm_SvBuf::Progress, this, [this](qint64 done, qint64 whole) { bar_->SetPart(done, whole); });
    connect(&core, &Tfrm_SvBuf::Finished, this, [this] { bar_->SetPart(1, 1); });
    connect(&core, &Tfrm_SvBuf::Hidden, this, &QDialog::hide);
    // The box hangs on the parent widget because this dialog may be hidden when the failure
    // arrives.
    connect(&core, &Tfrm_SvBuf::Failed, this,
            [this](const QString& message) { ShowCacheFailure(message, parentWidget()); });
}

void TBufWindow::Retranslate(const QString& caption)
{
    setWindowTitle(caption);
    created_->setText(tr_("Created:"));
    cancel_->setText(tr_("Cancel"));
}

void TBufWindow::keyPressEvent(QKeyEvent* event)
{
    // F1 ends here; other keys, Esc included, keep the handling of QDialog.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(HelpTopic());
        return;
    }
    QDialog::keyPressEvent(event);
}

void ShowCacheFailure(const QString& message, QWidget* parent)
{
    QMessageBox::critical(parent, Tfrm_SvMain::AppTitle(), message);
}
