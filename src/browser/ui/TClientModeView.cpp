#include "browser/ui/TClientModeView.h"

#include "browser/ClientMode.h"
#include "controls/ui/TTermMsg.h"
#include "i18n/TDict.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSplitter>
#include <QTreeView>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>

#include <algorithm>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Our own dialog (not the desktop's), so it looks and translates the same everywhere; F1 opens the topic.
QFileDialog* openDialog(QWidget* parent, const QString& title, const QString& firstFolder)
{
    auto* dialog = new QFileDialog(parent, title, firstFolder);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setLabelText(QFileDialog::LookIn, tr_("Look in:"));
    dialog->setLabelText(QFileDialog::FileName, tr_("File name:"));
    dialog->setLabelText(QFileDialog::FileType, tr_("Files of type:"));
    dialog->setLabelText(QFileDialog::Accept, tr_("Open"));
    dialog->setLabelText(QFileDialog::Reject, tr_("Cancel"));
    // A size that shows a list of files with its buttons, within the screen it opens on.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size(900, 520);
    if (screen)
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    dialog->resize(size);
    const int places = std::min(140, size.width() / 6);
    // Names get the room; the other columns a width that shows their texts (fixed: a share may hold many files),
    // narrowed when the dialog is, so that the names keep at least half of the list.
    if (auto* tree = dialog->findChild<QTreeView*>()) {
        const int list = size.width() - places - 40;
        const double share = std::min(1.0, list / 2.0 / (90 + 170 + 150));
        tree->header()->setStretchLastSection(false);
        tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        tree->header()->resizeSection(1, int(90 * share));
        tree->header()->resizeSection(2, int(170 * share));
        tree->header()->resizeSection(3, int(150 * share));
    }
    if (auto* splitter = dialog->findChild<QSplitter*>())
        splitter->setSizes({places, size.width() - places});
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(help, &QShortcut::activated, dialog, [] { ShowHelp(QLatin1String(TClientModeView::HelpTopic)); });
    return dialog;
}

QString runForFile(QFileDialog* dialog)
{
    const bool chosen = dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty();
    QString file = chosen ? dialog->selectedFiles().constFirst() : QString();
    delete dialog;
    return file;
}

} // namespace

QWidget* TClientModeView::owner() const
{
    // The settings dialog asks while it is open: the questions come over it.
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // A QPointer turns null when its widget is destroyed, so at worst a dialog opens without a
    // parent.
    return parent_;
}

QFileDialog* TClientModeView::MakeServerFileDialog(QWidget* parent, const QString& title, const QString& firstFolder,
                                                   const QString& filter)
{
    QFileDialog* dialog = openDialog(parent, title, firstFolder);
    dialog->setObjectName(QStringLiteral("dlg_ServerCfg"));
    // The filter arrives as one string: "Text (*.txt);;All (*)" becomes two entries of the type
    // box.
    dialog->setNameFilters(filter.split(QStringLiteral(";;")));
    return dialog;
}

QFileDialog* TClientModeView::MakeFolderDialog(QWidget* parent, const QString& firstFolder)
{
    // Any file of the wanted folder names it; the name box starts with the hint.
    QFileDialog* dialog = openDialog(parent, tr_("Select folder"), firstFolder);
    dialog->setObjectName(QStringLiteral("dlg_BufFolder"));
    dialog->setNameFilter(tr_("All files") + QStringLiteral(" (*)"));
    dialog->selectFile(tr_("Select folder"));
    return dialog;
}

TClientModeView::TClientModeView(TClientMode& core, QWidget* dialogParent)
    : QObject(dialogParent)
    , core_(core)
    , parent_(dialogParent)
{
    termMsg_ = new TTermMsg(this, false);
    registration_ = core_.RegisterDialogs(*this);
    connect(&core_, &TClientMode::ServerStateChanged, this, [this](bool reachable, const QString& text) {
        const int cut = text.indexOf(QLatin1Char('\n'));
        termMsg_->Delay = reachable ? 10000 : 60000;
        termMsg_->Show(Tfrm_SvMain::AppTitle() + (reachable ? QString() : QStringLiteral(" - ATTENTION !!!")),
                       cut < 0 ? text : text.left(cut), cut < 0 ? QString() : text.mid(cut + 1));
    });
}

TClientModeView::~TClientModeView() = default;

bool TClientModeView::Confirm(const QString& question)
{
    return QMessageBox::question(owner(), Tfrm_SvMain::AppTitle(), question, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No)
        == QMessageBox::Yes;
}

QString TClientModeView::AskServerFile(const QString& title, const QString& firstFolder, const QString& filter)
{
    return runForFile(MakeServerFileDialog(owner(), title, firstFolder, filter));
}

QString TClientModeView::AskFolderFile(const QString& firstFolder)
{
    return runForFile(MakeFolderDialog(owner(), firstFolder));
}

void TClientModeView::Inform(const QString& text)
{
    QMessageBox::information(owner(), Tfrm_SvMain::AppTitle(), text);
}

void TClientModeView::ShowError(const QString& text)
{
    QMessageBox::critical(owner(), Tfrm_SvMain::AppTitle(), text);
}
