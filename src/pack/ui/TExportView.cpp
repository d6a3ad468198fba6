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
    , m_core(core)
    , m_wait(std::make_unique<TWait>())
    , m_message(std::make_unique<TTermMsg>())
{
    m_message->Delay = 5000;
    // F1 in the progress window opens the topic of export.
    auto* help = new QAction(m_wait->Window());
    help->setShortcut(QKeySequence::HelpContents);
    connect(help, &QAction::triggered, this, [] { ShowHelp(HelpTopic()); });
    m_wait->Window()->addAction(help);

    m_core.AskFile = [this](const QString& folder, const QString& name, TExportFormat& format, QString& chosen) {
        int f = int(format);
        const bool ok = askFile(folder, name, f, chosen);
        format = TExportFormat(f);
        return ok;
    };
    m_core.AskReplace = [this](const QString& question) {
        return QMessageBox::question(m_parent, Tfrm_SvToWav::SaveTitle(m_core.ExportMode), question,
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    };
    m_core.ProgressOpen = [this](const QString& title) { m_wait->Start(title, &m_core.CancelRequested); };
    m_core.ProgressStatus = [this](const QString& text) { m_wait->Status(text); };
    m_core.ProgressMove = [this](qint64 part, qint64 whole) { m_wait->Progress(part, whole); };
    m_core.ProgressClose = [this] { m_wait->Close(); };
    m_core.ShowError = [this](const QString& title, const QString& line1, const QString& line2) {
        m_message->Show(title, line1, line2);
    };
    if (!database)
        return;
    m_core.MoveToRecord = [database](uint32_t recNo) {
        const int row = database->Grid.RowOfRecNo(recNo);
        if (row >= 0)
            database->Grid.SetCurrentRow(row);
    };
    m_core.ClearMarks = [database] { database->Grid.MarkCurrentOnly(); };
    m_exportWork = std::make_unique<TDbGrWorkFn>(
        *database, TDbGrWork::Export, [this, database, ringWritePos, archiveFolder](const TDbGrRequest& r) {
            TPVXDataSource* ds = r.table ? r.table->DataSource() : nullptr;
            if (!ds)
                return;
            m_core.Places = ExportPlacesOf(*database, *ds, ringWritePos, archiveFolder);
            m_core.AskTarget = true;
            m_core.ExportSelection(*ds, r.recNos, r.kind == 1 ? TExportFormat::Mp3Wav : TExportFormat::Wav, false);
        });
}

TExportView::~TExportView()
{
    m_core.AskFile = nullptr;
    m_core.AskReplace = nullptr;
    m_core.ProgressOpen = nullptr;
    m_core.ProgressStatus = nullptr;
    m_core.ProgressMove = nullptr;
    m_core.ProgressClose = nullptr;
    m_core.ShowError = nullptr;
    m_core.MoveToRecord = nullptr;
    m_core.ClearMarks = nullptr;
}

bool TExportView::askFile(const QString& folder, const QString& name, int& format, QString& chosen)
{
    const auto kind = TExportFormat(format);
    QFileDialog dialog(m_parent, Tfrm_SvToWav::SaveTitle(kind), folder);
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
