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
    , m_core(core)
    , m_text(new QLineEdit(this))
    , m_ok(new QPushButton(this))
    , m_cancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frm_SvFndCom"));
    m_text->setObjectName(QStringLiteral("InV_Comm"));
    m_ok->setObjectName(QStringLiteral("znB_OK"));
    m_cancel->setObjectName(QStringLiteral("znB_Cancel"));
    m_text->setMaxLength(Tfrm_SvFndCom::kMaxText);
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    m_ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_registration = m_core.RegisterDialog(*this);
    if (TRegDisp* disp = m_core.RegDisp())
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
    if (TRegDisp* disp = m_core.RegDisp())
        disp->SetGeometryTarget(nullptr, nullptr);
}

void TFindCommentWindow::Retranslate()
{
    setWindowTitle(m_core.Caption());
    m_ok->setText(Dict().Translate(QStringLiteral("OK")));
    m_cancel->setText(Dict().Translate(QStringLiteral("Cancel")));
    m_text->setToolTip(Dict().Translate(QStringLiteral("Text to look for in the comments (letter case counts)")));
}

bool TFindCommentWindow::Execute(QString& text)
{
    Retranslate();
    m_text->setText(text);
    m_text->selectAll();
    m_text->setFocus();
    if (exec() != QDialog::Accepted)
        return false;
    text = m_text->text();
    return true;
}
