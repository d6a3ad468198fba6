/*
 * Lets the user pick a folder and hands its path back. The path edit holds the result: a disk
 * choice goes through SetFolder and a click in the outline copies its path there, while Folder
 * reads nothing else. The window's accept holds OK back until the path names an existing folder,
 * creating it after a question if need be. TSelDir::Execute makes a fresh window for each call and
 * shapes the chosen path for the caller.
 */
#include "controls/ui/TSelDir.h"
#include "controls/ui/ButtonTexts.h"

#include "controls/DialogRules.h"
#include "i18n/TDict.h"
#include "kernel/Kernel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStorageInfo>
#include <QTreeView>
#include <QVBoxLayout>

namespace {
QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}
} // namespace

TSelDirWindow::TSelDirWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frm_SelDir"));
    resize(460, 420);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    disks_ = new QComboBox(this);
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        // Volumes that are mounted but not ready, such as a drive without a medium, are left out.
        if (s.isValid() && s.isReady())
            disks_->addItem(s.rootPath());
    }
    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    outline_ = new QTreeView(this);
    outline_->setModel(model_);
    // Column 0 is the name; the other columns hold file details that a folder outline does not
    // need.
    for (int col = 1; col < model_->columnCount(); ++col)
        outline_->hideColumn(col);
    outline_->header()->hide();
    path_ = new QLineEdit(this);
    form->addRow(tr_("Disk:"), disks_);
    form->addRow(tr_("Folder:"), outline_);
    form->addRow(QString(), path_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    TranslateStandardButtons(buttons);
    layout->addLayout(form);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TSelDirWindow::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only a user's choice sends activated, so setCurrentIndex in SetFolder does not lead back
    // here.
    connect(disks_, &QComboBox::activated, this, [this] { SetFolder(disks_->currentText()); });
    connect(outline_, &QTreeView::clicked, this, [this](const QModelIndex& i) { path_->setText(model_->filePath(i)); });
    AskCreate = [this](const QString& question) {
        return QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::Yes;
    };
}

void TSelDirWindow::SetFolder(const QString& folder)
{
    // A folder the outline cannot show falls back to the root.
    QString f = QDir::cleanPath(folder);
    if (f.isEmpty() || !QFileInfo(f).isDir())
        f = QStringLiteral("/");
    const QModelIndex i = model_->index(f);
    outline_->setCurrentIndex(i);
    outline_->scrollTo(i);
    path_->setText(f);
    // The disk that holds the folder: the longest mount point that is a prefix of it.
    int best = -1, bestLen = -1;
    // For "/mnt/data/x" both "/" and "/mnt/data" match, and the second wins with length 9 over 1.
    // The separator added to the root keeps "/mnt/data2" from being taken for a folder on
    // "/mnt/data".
    for (int k = 0; k < disks_->count(); ++k) {
        const QString root = disks_->itemText(k);
        if ((f == root || f.startsWith(root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/')))
            && root.size() > bestLen) {
            best = k;
            bestLen = int(root.size());
        }
    }
    if (best >= 0)
        disks_->setCurrentIndex(best);
}

QString TSelDirWindow::Folder() const
{
    return path_->text().trimmed();
}

// Closes the window only with a usable folder. An empty path, a refused question or a failed
// creation returns early and leaves the window open for correction.
void TSelDirWindow::accept()
{
    const QString f = Folder();
    if (f.isEmpty())
        return;
    if (!QFileInfo(f).isDir()) {
        if (!AskCreate || !AskCreate(DialogRules::CreateFolderQuestion(f)))
            return;
        if (!QDir().mkpath(f)) {
            QMessageBox::warning(this, windowTitle(), tr_("The folder cannot be created:") + QStringLiteral(" ") + f);
            return;
        }
    }
    QDialog::accept();
}

TSelDir::TSelDir(QObject* parent)
    : QObject(parent)
{
}

TSelDir::~TSelDir() = default;

bool TSelDir::Execute(const QString& title, QString& folder, int maxLength)
{
    // A folder asked for that does not exist yet is made first, so the outline can show it.
    if (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        // The result is not checked: if the folder cannot be made, SetFolder falls back to the
        // root. A folder made here stays even when the user cancels.
        QDir().mkpath(folder);
        PauseWithMessages(500);
    }
    TSelDirWindow w;
    // Only the default title goes through the dictionary; a title from the caller is shown as
    // given.
    w.setWindowTitle(title.isEmpty() ? Dict().Translate(Title) : title);
    w.SetFolder(folder);
    open_ = &w;
    const bool ok = w.exec() == QDialog::Accepted;
    open_ = nullptr;
    if (ok) {
        // The caller's folder and Directory change together, and only after OK.
        folder = DialogRules::ChosenFolder(w.Folder(), maxLength);
        Directory = folder;
    }
    return ok;
}
