#include "pack/ui/TExportView.h"

#include "browser/RecordPlaces.h"
#include "browser/Tfrm_SvDbGr.h"
#include "controls/ui/TTermMsg.h"
#include "controls/ui/TWait.h"
#include "db/TPVXTable.h"
#include "pack/Tfrm_SvToWav.h"
#include "shell/ui/HelpWindow.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>

TExportView::TExportView(Tfrm_SvToWav& core, Tfrm_SvDbGr* database,
                         const std::function<qint64(int channel)>& ringWritePos,
                         const std::function<QString()>& archiveFolder, QObject* parent)
    : QObject(parent)
    , core_(core)
    , database_(database)
    , wait_(std::make_unique<TWait>())
    , message_(std::make_unique<TTermMsg>())
{
    message_->Delay = 5000;
    // F1 in the progress window opens the topic of export.
    auto* help = new QAction(wait_->Window());
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [] { ShowHelp(HelpTopic()); });
    wait_->Window()->addAction(help);

    dialogsRegistration_ = core_.RegisterDialogs(*this);
    if (!database)
        return;
    rowsRegistration_ = core_.RegisterRows(*this);
    exportWork_ = std::make_unique<TDbGrWorkFn>(
        *database, TDbGrWork::Export, [this, database, ringWritePos, archiveFolder](const TDbGrRequest& r) {
            TPVXDataSource* ds = r.table ? r.table->DataSource() : nullptr;
            if (!ds)
                return;
            core_.Places = ExportPlacesOf(*database, *ds, ringWritePos, archiveFolder);
            core_.AskTarget = true;
            core_.ExportSelection(*ds, r.recNos, r.kind == 1 ? TExportFormat::Mp3Wav : TExportFormat::Wav, false);
        });
}

TExportView::~TExportView() = default;

bool TExportView::AskFile(const QString& folder, const QString& name, TExportFormat& format, QString& chosen)
{
    int f = int(format);
    const bool ok = askFile(folder, name, f, chosen);
    format = TExportFormat(f);
    return ok;
}

bool TExportView::AskReplace(const QString& question)
{
    return QMessageBox::question(parent_, Tfrm_SvToWav::SaveTitle(core_.ExportMode), question,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void TExportView::ProgressOpen(const QString& title)
{
    wait_->Start(title, &core_.CancelRequested);
}

void TExportView::ProgressStatus(const QString& text)
{
    wait_->Status(text);
}

void TExportView::ProgressMove(qint64 part, qint64 whole)
{
    wait_->Progress(part, whole);
}

void TExportView::ProgressClose()
{
    wait_->Close();
}

void TExportView::ShowError(const QString& title, const QString& line1, const QString& line2)
{
    message_->Show(title, line1, line2);
}

void TExportView::MoveToRecord(uint32_t recNo)
{
    const int row = database_->Grid.RowOfRecNo(recNo);
    if (row >= 0)
        database_->Grid.SetCurrentRow(row);
}

void TExportView::ClearMarks()
{
    database_->Grid.MarkCurrentOnly();
}

bool TExportView::askFile(const QString& folder, const QString& name, int& format, QString& chosen)
{
    const auto kind = TExportFormat(format);
    QFileDialog dialog(parent_, Tfrm_SvToWav::SaveTitle(kind), folder);
    dialog.setObjectName(QStringLiteral("svDlg"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The core asks before a file is replaced, after the extension has been added to the chosen name.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    if (kind == TExportFormat::Wav)
        filters << Tfrm_SvToWav::SaveFilter(TExportFormat::Wav);
    else
        filters << Tfrm_SvToWav::SaveFilter(TExportFormat::Mp3Wav) << Tfrm_SvToWav::SaveFilter(TExportFormat::Mp3);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.front());
    dialog.selectFile(name);
    // The suggested name follows the filter: a plain MP3 file loses the ".WAV" of the MP3-in-WAV name.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, &filters, name](const QString& filter) {
        QString file = name;
        if (filter == filters.value(1) && file.endsWith(QStringLiteral(".WAV")))
            file.chop(4);
        dialog.selectFile(file);
    });
    auto* help = new QAction(&dialog);
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [] { ShowHelp(HelpTopic()); });
    dialog.addAction(help);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    chosen = dialog.selectedFiles().front();
    if (kind != TExportFormat::Wav)
        format = int(dialog.selectedNameFilter() == filters.value(1) ? TExportFormat::Mp3 : TExportFormat::Mp3Wav);
    return true;
}
