#include "pack/ui/TTuneDialog.h"

#include "config/SettingRanges.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "i18n/TLangs.h"
#include "pack/Tfrm_SvTune.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Captions and hints in English; the language file holds both languages by control name.
const TControlText tuneTexts[] = {
    {"Lbl_Sour", "Source:", nullptr},
    {"InV_Sour", nullptr, nullptr},
    {"SpB_BrowseSrc", "...", "Browse file"},
    {"spb_Sour", nullptr, "Play"},
    {"Lbl_Dest", "Result:", nullptr},
    {"SpB_BrowseRes", "...", "Browse file"},
    {"spb_Dest", nullptr, "Play"},
    {"Lbl_Q", "Pavex SMP Q:", nullptr},
    {"InV_Q", nullptr, "Quality parameter (0..100)"},
    {"Lbl_X", "X:", nullptr},
    {"InV_X", nullptr, "\"Echo\" parameter (best when it is equal to power of 2: 16, 32, 64, 128...)"},
    {"BtB_Start", "Start", "Start packing - unpacking"},
    {"Lbl_SourSizeCap", "Source:", nullptr},
    {"Lbl_PackSizeCap", "Packed:", nullptr},
    {"Lbl_ComprCap", "Packing:", nullptr},
    {"znB_OK", "OK", nullptr},
    {"znB_Cancel", "Cancel", nullptr},
};

QString nativePath(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

} // namespace

TTuneDialog::TTuneDialog(Tfrm_SvTune& core, QWidget* parent)
    : QDialog(parent)
    , m_core(core)
{
    setObjectName(QStringLiteral("frm_SvTune"));
    setModal(true);
    auto* grid = new QGridLayout;
    const auto pathRow = [&](int row, const char* label, QLineEdit*& edit, const char* editName, const char* browse,
                             QToolButton*& play, const char* playName) {
        grid->addWidget(named(new QLabel(this), label), row, 0);
        edit = named(new QLineEdit(this), editName);
        edit->setReadOnly(true);
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
        grid->addWidget(edit, row, 1, 1, 2);
        auto* b = named(new QToolButton(this), browse);
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        grid->addWidget(b, row, 3);
        play = named(new QToolButton(this), playName);
        play->setCheckable(true);
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        grid->addWidget(play, row, 4);
        return b;
    };
    QToolButton* browseSrc = pathRow(0, "Lbl_Sour", m_sour, "InV_Sour", "SpB_BrowseSrc", m_playSour, "spb_Sour");
    QToolButton* browseRes = pathRow(1, "Lbl_Dest", m_dest, "InV_Dest", "SpB_BrowseRes", m_playDest, "spb_Dest");

    const auto numberBox = [this](const char* name, int lo, int hi, const char* field, auto stored, auto store) {
        auto* b = named(new TCheckedBox(this), name);
        b->Stored = stored;
        b->Store = [lo, hi, field, store](double v, QString* problem) {
            if (!CheckTypedValue(tr_(field), v, lo, hi, problem))
                return false;
            store(int(v));
            return true;
        };
        return b;
    };
    m_q = numberBox(
        "InV_Q", Tfrm_SvTune::MinQuality, Tfrm_SvTune::MaxQuality, "Quality", [this] { return double(m_core.Quality); },
        [this](int v) { m_core.SetQuality(v); });
    m_x = numberBox(
        "InV_X", Tfrm_SvTune::MinEchoWidth, Tfrm_SvTune::MaxEchoWidth, "Echo width",
        [this] { return double(m_core.EchoWidth); }, [this](int v) { m_core.SetEchoWidth(v); });
    grid->addWidget(named(new QLabel(this), "Lbl_Q"), 2, 0);
    auto* fields = new QHBoxLayout;
    fields->addWidget(m_q);
    auto* xLabel = named(new QLabel(this), "Lbl_X");
    fields->addWidget(xLabel);
    fields->addWidget(m_x);
    fields->addStretch(1);
    // The echo width stays 32: its box is there for the language file and hidden, as on the settings page.
    xLabel->hide();
    m_x->hide();
    grid->addLayout(fields, 2, 1);
    m_start = named(new QPushButton(this), "BtB_Start");
    grid->addWidget(m_start, 2, 2, 1, 3, Qt::AlignRight);
    grid->setColumnStretch(1, 1);

    // The size panel.
    auto* panel = named(new QFrame(this), "pnl_Sizes");
    panel->setFrameShape(QFrame::StyledPanel);
    auto* sizes = new QGridLayout(panel);
    const auto sizeRow = [&](int row, const char* caption, QLabel*& value, const char* valueName) {
        sizes->addWidget(named(new QLabel(panel), caption), row, 0);
        value = named(new QLabel(panel), valueName);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        sizes->addWidget(value, row, 1);
    };
    sizeRow(0, "Lbl_SourSizeCap", m_sourSize, "lbl_SourSize");
    sizeRow(1, "Lbl_PackSizeCap", m_packSize, "lbl_PackSize");
    sizeRow(2, "Lbl_ComprCap", m_compr, "lbl_Compr");
    sizes->setColumnStretch(1, 1);
    m_error = named(new QLabel(this), "lbl_Error");
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warn = m_error->palette();
    warn.setColor(QPalette::WindowText, QColor(0xa0, 0x1c, 0x1c));
    m_error->setPalette(warn);

    auto* ok = named(new QPushButton(this), "znB_OK");
    auto* cancel = named(new QPushButton(this), "znB_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    m_start->setAutoDefault(false);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(panel);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(browseSrc, &QToolButton::clicked, this, &TTuneDialog::BrowseSource);
    connect(browseRes, &QToolButton::clicked, this, &TTuneDialog::BrowseResult);
    connect(m_playSour, &QToolButton::toggled, this, [this](bool down) { m_core.SetSourcePlaying(down); });
    connect(m_playDest, &QToolButton::toggled, this, [this](bool down) { m_core.SetResultPlaying(down); });
    connect(m_start, &QPushButton::clicked, this, &TTuneDialog::start);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_core, &Tfrm_SvTune::Changed, this, &TTuneDialog::Refresh);

    m_langs = new TLangs(this, QStringLiteral("frm_SvTune_"), QString::fromLatin1(kLanguageFileName));
    m_langs->AddControls(tuneTexts);
    m_langs->OnLangChange = [this](TLangs*) { retranslate(); };
    m_langs->Refresh();
    retranslate();
}

TTuneDialog::~TTuneDialog() = default;

void TTuneDialog::retranslate()
{
    setWindowTitle(m_core.Caption());
    Refresh();
}

void TTuneDialog::Refresh()
{
    m_sour->setText(nativePath(m_core.SourceFile));
    m_dest->setText(nativePath(m_core.ResultFile));
    m_q->Reload();
    m_x->Reload();
    {
        const QSignalBlocker a(m_playSour), b(m_playDest);
        m_playSour->setChecked(m_core.SourceDown);
        m_playDest->setChecked(m_core.ResultDown);
    }
    m_start->setEnabled(!m_core.Running);
    m_sourSize->setText(m_core.SourSizeText);
    m_packSize->setText(m_core.PackSizeText);
    m_compr->setText(m_core.ComprText);
    m_error->setText(m_core.ErrorText);
    m_error->setVisible(!m_core.ErrorText.isEmpty());
}

void TTuneDialog::start()
{
    // A quality typed and not yet confirmed counts.
    m_q->interpretText();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_core.Start();
    QApplication::restoreOverrideCursor();
}

void TTuneDialog::BrowseSource()
{
    const QString title =
        Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr_("Open file-source") + QStringLiteral(" (WAV)");
    const QString file =
        QFileDialog::getOpenFileName(this, title, QFileInfo(m_core.SourceFile).path(), tr_("Wav-files (*.wav)"));
    m_core.SetSourceFile(file);
}

void TTuneDialog::BrowseResult()
{
    // The result is written: a save dialog, which asks before an existing file is replaced.
    const QString title =
        Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr_("Open file-result") + QStringLiteral(" (WAV)");
    const QString file =
        QFileDialog::getSaveFileName(this, title, QFileInfo(m_core.ResultFile).path(), tr_("Wav-files (*.wav)"));
    m_core.SetResultFile(file);
}

void TTuneDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(Tfrm_SvTune::HelpTopic());
        return;
    }
    QDialog::keyPressEvent(event);
}

void AttachTuneWindow(Tfrm_SvTune& core)
{
    Tfrm_SvTune* c = &core;
    core.ShowModal = [c] {
        TTuneDialog dialog(*c, QApplication::activeModalWidget());
        return dialog.exec() == QDialog::Accepted;
    };
}
