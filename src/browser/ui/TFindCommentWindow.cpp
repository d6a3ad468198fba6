#include "browser/ui/TFindCommentWindow.h"

#include "browser/Tfrm_SvFndCom.h"
#include "config/TRegDisp.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFindCommentWindow::TFindCommentWindow(Tfrm_SvFndCom& core, QWidget* parent)
    : QDialog(parent)
    , core_(core)
    , text_(new QLineEdit(this))
    , ok_(new QPushButton(this))
    , cancel_(new QPushButton(this))
{
    setObjectName(QStringLiteral("frm_SvFndCom"));
    text_->setObjectName(QStringLiteral("InV_Comm"));
    ok_->setObjectName(QStringLiteral("znB_OK"));
    cancel_->setObjectName(QStringLiteral("znB_Cancel"));
    text_->setMaxLength(Tfrm_SvFndCom::kMaxText);
    text_->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    ok_->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);

    registration_ = core_.RegisterDialog(*this);
    if (TRegDisp* disp = core_.RegDisp())
        disp->SetGeometryTarget(
            [this] {
                return TWindowGeometry{.Left = x(), .Top = y(), .Width = width(), .Height = height(), .Visible = false};
            },
            [this](const TWindowGeometry& g) { move(g.Left, g.Top); });
    Retranslate();
    new TLangFollower(this, [this] { Retranslate(); });
}

TFindCommentWindow::~TFindCommentWindow()
{
    if (TRegDisp* disp = core_.RegDisp())
        disp->SetGeometryTarget(nullptr, nullptr);
}

void TFindCommentWindow::Retranslate()
{
    setWindowTitle(core_.Caption());
    ok_->setText(Dict().Translate(QStringLiteral("OK")));
    cancel_->setText(Dict().Translate(QStringLiteral("Cancel")));
    text_->setToolTip(Dict().Translate(QStringLiteral("Text to look for in the comments (letter case counts)")));
}

bool TFindCommentWindow::Execute(QString& text)
{
    Retranslate();
    text_->setText(text);
    text_->selectAll();
    text_->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    text = text_->text();
    return true;
}
