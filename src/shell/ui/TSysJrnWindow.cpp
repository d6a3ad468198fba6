#include "shell/ui/TSysJrnWindow.h"

#include "controls/ui/WindowGeometry.h"

#include "config/TRegDisp.h"
#include "controls/ui/Icons.h"
#include "i18n/TDict.h"
#include "i18n/TLangFollower.h"
#include "shell/Tfrm_SysJrn.h"
#include "kernel/Journal.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace {
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
} // namespace

TSysJrnWindow::TSysJrnWindow(Tfrm_SysJrn& core, TRegDisp* disp, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , core_(core)
    , disp_(disp)
{
    setObjectName(QStringLiteral("frm_SysJrn"));
    setWindowIcon(SvgIcon(QStringLiteral("sorva")));
    resize(720, 480);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("ed_Name"));
    name_->installEventFilter(this);
    name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000.jrn")) + 24);
    load_ = new QPushButton(this);
    load_->setObjectName(QStringLiteral("btn_Load"));
    print_ = new QPushButton(this);
    print_->setObjectName(QStringLiteral("btn_Print"));
    top->addWidget(name_, 1);
    top->addWidget(load_);
    top->addWidget(print_);
    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    layout->addLayout(top);
    layout->addWidget(view_);
    connect(name_, &QLineEdit::returnPressed, this, [this] { LoadName(name_->text()); });
    connect(name_, &QLineEdit::textEdited, this, [this](const QString& t) { LoadName(t); });
    connect(load_, &QPushButton::clicked, this, &TSysJrnWindow::Browse);
    connect(print_, &QPushButton::clicked, this, &TSysJrnWindow::Print);
    // A journal window left open is shown again with today's journal.
    if (disp_) {
        TGeometryOptions geometry;
        geometry.ApplyVisible = [this](bool on) {
            if (on)
                ShowToday();
        };
        AttachWindowGeometry(*this, *disp_, geometry);
    }
    retranslate();
    new TLangFollower(this, [this] { retranslate(); });
}

TSysJrnWindow::~TSysJrnWindow()
{
    if (disp_)
        DetachWindowGeometry(*disp_);
}

void TSysJrnWindow::retranslate()
{
    setWindowTitle(core_.Caption());
    load_->setText(tr_("Load system journal"));
    print_->setText(tr_("Print system journal"));
}

void TSysJrnWindow::ShowToday()
{
    retranslate();
    view_->setPlainText(core_.OpenToday());
    name_->setText(core_.ShownName);
    show();
    raise();
}

void TSysJrnWindow::LoadName(const QString& name)
{
    view_->setPlainText(core_.Show(name));
}

void TSysJrnWindow::Browse()
{
    const QString file = QFileDialog::getOpenFileName(this, core_.Caption(), JournalFolder(),
                                                      QStringLiteral("Системный журнал (*.JRN *.jrn)"));
    if (file.isEmpty())
        return;
    if (QFileInfo(file).absolutePath() + QLatin1Char('/') != QFileInfo(JournalFolder()).absoluteFilePath()) {
        // Another folder: shown as it is, not looked up in the journal folder.
        view_->setPlainText(Tfrm_SysJrn::ReadJournalText(file));
        core_.ShownName = QFileInfo(file).fileName();
    } else {
        LoadName(QFileInfo(file).fileName());
    }
    name_->setText(core_.ShownName);
}

void TSysJrnWindow::Print()
{
    QPrinter printer;
    printer.setDocName(core_.PrintTitle());
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(core_.PrintTitle());
    if (dialog.exec() != QDialog::Accepted)
        return;
    view_->print(&printer);
}

bool TSysJrnWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == name_ && event->type() == QEvent::MouseButtonDblClick) {
        Browse();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
