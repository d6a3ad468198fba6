/*
 * Builds the tuning window in code and ties it to the core by signals and callbacks. A button or a
 * number box calls a method of the core; the core's Changed signal runs Refresh, which copies the
 * core's fields back into the widgets. The window keeps no paths, sizes or playing state of its
 * own, so Refresh can run at any time once the constructor has made the widgets. Control names
 * link the widgets to the caption table. AttachTuneWindow plugs the window into the core as a
 * callback, so the core itself needs no widget code.
 */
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

// The key is read as Latin-1, so the English texts passed here must stay within that character set
// to match an entry.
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

// Meant for the path fields alone: the core's own paths are used unconverted in the file dialogs.
// On Linux the text comes back unchanged.
QString nativePath(const QString& file)
{
    return QDir::toNativeSeparators(file);
}

} // namespace

// The order matters: all widgets exist before the signals are connected, and the first Refresh
// comes last, because it uses every field pointer without a null check.
TTuneDialog::TTuneDialog(Tfrm_SvTune& core, QWidget* parent)
    : QDialog(parent)
    , core_(core)
{
    setObjectName(QStringLiteral("frm_SvTune"));
    setModal(true);
    auto* grid = new QGridLayout;
    // One row over the grid's columns: label in 0, path in 1 and 2, browse in 3, play in 4. The
    // path field and the play button go into members through the reference parameters, since
    // Refresh needs them later; the browse button is merely returned, as it is used again just to
    // connect it.
    const auto pathRow = [&](int row, const char* label, QLineEdit*& edit, const char* editName, const char* browse,
                             QToolButton*& play, const char* playName) {
        grid->addWidget(named(new QLabel(this), label), row, 0);
        edit = named(new QLineEdit(this), editName);
        // A path changes through the browse dialogs alone, so no half-typed name can reach the
        // core.
        edit->setReadOnly(true);
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * 48);
        grid->addWidget(edit, row, 1, 1, 2);
        auto* b = named(new QToolButton(this), browse);
        b->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
        grid->addWidget(b, row, 3);
        play = named(new QToolButton(this), playName);
        // The button stays down while its file plays; its checked state mirrors SourceDown or
        // ResultDown.
        play->setCheckable(true);
        play->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
        grid->addWidget(play, row, 4);
        return b;
    };
    QToolButton* browseSrc = pathRow(0, "Lbl_Sour", sour_, "InV_Sour", "SpB_BrowseSrc", playSour_, "spb_Sour");
    QToolButton* browseRes = pathRow(1, "Lbl_Dest", dest_, "InV_Dest", "SpB_BrowseRes", playDest_, "spb_Dest");

    // Makes a box that reads its value from the core through Stored and writes it through Store. A
    // value that CheckTypedValue refuses returns false before the setter runs, so the core keeps
    // its old number. The lambda outlives this constructor, so it copies the limits and setter;
    // the field name is a bare pointer and must be a string literal.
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
    q_ = numberBox(
        "InV_Q", Tfrm_SvTune::MinQuality, Tfrm_SvTune::MaxQuality, "Quality", [this] { return double(core_.Quality); },
        [this](int v) { core_.SetQuality(v); });
    x_ = numberBox(
        "InV_X", Tfrm_SvTune::MinEchoWidth, Tfrm_SvTune::MaxEchoWidth, "Echo width",
        [this] { return double(core_.EchoWidth); }, [this](int v) { core_.SetEchoWidth(v); });
    grid->addWidget(named(new QLabel(this), "Lbl_Q"), 2, 0);
    auto* fields = new QHBoxLayout;
    fields->addWidget(q_);
    auto* xLabel = named(new QLabel(this), "Lbl_X");
    fields->addWidget(xLabel);
    fields->addWidget(x_);
    fields->addStretch(1);
    // The echo width stays 32: its box is there for the language file and hidden, as on the settings page.
    xLabel->hide();
    // Hidden but still made, because Refresh reloads this box together with the quality.
    x_->hide();
    grid->addLayout(fields, 2, 1);
    start_ = named(new QPushButton(this), "BtB_Start");
    // Spans columns 2 to 4, so the button ends at the same right edge as the play buttons above.
    grid->addWidget(start_, 2, 2, 1, 3, Qt::AlignRight);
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
    sizeRow(0, "Lbl_SourSizeCap", sourSize_, "lbl_SourSize");
    sizeRow(1, "Lbl_PackSizeCap", packSize_, "lbl_PackSize");
    sizeRow(2, "Lbl_ComprCap", compr_, "lbl_Compr");
    sizes->setColumnStretch(1, 1);
    error_ = named(new QLabel(this), "lbl_Error");
    error_->setWordWrap(true);
    error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPalette warn = error_->palette();
    warn.setColor(QPalette::WindowText, QColor(0xa0, 0x1c, 0x1c));
    error_->setPalette(warn);

    auto* ok = named(new QPushButton(this), "znB_OK");
    auto* cancel = named(new QPushButton(this), "znB_Cancel");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    // Qt makes push buttons in a dialog auto-default. With all three switched off, Enter in the
    // quality box neither starts a run nor closes the window.
    start_->setAutoDefault(false);
    ok->setAutoDefault(false);
    cancel->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(panel);
    layout->addWidget(error_);
    layout->addLayout(buttons);
    // The window follows its size hint: it grows when the error line appears and shrinks when it
    // goes, and the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(browseSrc, &QToolButton::clicked, this, &TTuneDialog::BrowseSource);
    connect(browseRes, &QToolButton::clicked, this, &TTuneDialog::BrowseResult);
    // The toggled signal also fires when code changes the button, which is why Refresh has to
    // block it.
    connect(playSour_, &QToolButton::toggled, this, [this](bool down) { core_.SetSourcePlaying(down); });
    connect(playDest_, &QToolButton::toggled, this, [this](bool down) { core_.SetResultPlaying(down); });
    connect(start_, &QPushButton::clicked, this, &TTuneDialog::start);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is the receiver, so Qt drops this connection when the dialog is destroyed, while
    // the core lives on.
    connect(&core_, &Tfrm_SvTune::Changed, this, &TTuneDialog::Refresh);

    langs_ = new TLangs(this, QStringLiteral("frm_SvTune_"), QString::fromLatin1(kLanguageFileName));
    langs_->AddControls(tuneTexts);
    langs_->OnLangChange = [this](TLangs*) { retranslate(); };
    langs_->Refresh();
    // Sets the title and fields once for certain, whether or not the language refresh above has
    // already called the hook.
    retranslate();
}

TTuneDialog::~TTuneDialog() = default;

// The title comes from the core and not from the caption table, so a language change has to fetch
// it separately.
void TTuneDialog::retranslate()
{
    setWindowTitle(core_.Caption());
    Refresh();
}

void TTuneDialog::Refresh()
{
    sour_->setText(nativePath(core_.SourceFile));
    dest_->setText(nativePath(core_.ResultFile));
    q_->Reload();
    x_->Reload();
    {
        // setChecked would emit toggled and send the core's own state back to it as a command:
        // when SourceDown turns false, the button would call SetSourcePlaying(false). The blockers
        // end with this inner scope, so the user's clicks still get through.
        const QSignalBlocker a(playSour_), b(playDest_);
        playSour_->setChecked(core_.SourceDown);
        playDest_->setChecked(core_.ResultDown);
    }
    start_->setEnabled(!core_.Running);
    sourSize_->setText(core_.SourSizeText);
    packSize_->setText(core_.PackSizeText);
    compr_->setText(core_.ComprText);
    error_->setText(core_.ErrorText);
    // A hidden label takes no room in the layout, so the window has no gap when there is no error.
    error_->setVisible(!core_.ErrorText.isEmpty());
}

// The wait cursor covers the time spent inside the core's Start. Qt keeps override cursors on a
// stack, so each set needs its restore; an early return added between them would leave the cursor
// waiting.
void TTuneDialog::start()
{
    // A quality typed and not yet confirmed counts.
    q_->interpretText();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    core_.Start();
    QApplication::restoreOverrideCursor();
}

// A cancelled dialog gives an empty string, which is handed to SetSourceFile like any other name,
// so its meaning is settled in the core.
void TTuneDialog::BrowseSource()
{
    const QString title =
        Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr_("Open file-source") + QStringLiteral(" (WAV)");
    // Opens in the folder of the present source: "/a/b.wav" gives "/a".
    const QString file =
        QFileDialog::getOpenFileName(this, title, QFileInfo(core_.SourceFile).path(), tr_("Wav-files (*.wav)"));
    core_.SetSourceFile(file);
}

void TTuneDialog::BrowseResult()
{
    // The result is written: a save dialog, which asks before an existing file is replaced.
    const QString title =
        Tfrm_SvMain::AppTitle() + QStringLiteral(" - ") + tr_("Open file-result") + QStringLiteral(" (WAV)");
    const QString file =
        QFileDialog::getSaveFileName(this, title, QFileInfo(core_.ResultFile).path(), tr_("Wav-files (*.wav)"));
    core_.SetResultFile(file);
}

// F1 ends here; other keys must go on to QDialog, which turns Escape into a reject.
void TTuneDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(Tfrm_SvTune::HelpTopic());
        return;
    }
    QDialog::keyPressEvent(event);
}

// The callback is stored in the core it points to, so the pointer is good whenever the core calls
// it.
void AttachTuneWindow(Tfrm_SvTune& core)
{
    Tfrm_SvTune* c = &core;
    core.ShowModal = [c] {
        // The dialog lives for one call and exec blocks until it closes. OK alone gives true;
        // Cancel, Escape and the window's close button give false. Without an active modal window
        // the parent is null.
        TTuneDialog dialog(*c, QApplication::activeModalWidget());
        return dialog.exec() == QDialog::Accepted;
    };
}
