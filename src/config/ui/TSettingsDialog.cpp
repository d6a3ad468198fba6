#include "config/ui/TSettingsDialog.h"

#include "config/ui/TSettingsPages.h"
#include "health/ui/THealthPage.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/OnTopYield.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TPassWrdPrompt.h"
#include "controls/ui/TSelDir.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "i18n/TLangs.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

QString tr_(const char* text)
{
    return Dict().Translate(QString::fromLatin1(text));
}

// Captions and hints in English; the language file holds both languages by control name.
const TControlText dialogTexts[] = {
    {"tbSh_Common", "Config", nullptr},
    {"TbSh_VX", "Recording", nullptr},
    {"TbSh_Compr", "Storage", nullptr},
    {"TbSh_DataBase", "Database", nullptr},
    {"tbSh_Arc", "Archive", nullptr},
    {"TbSh_Prl", "Passwords", nullptr},
    {"tbSh_Adv", "Advanced", nullptr},
    {"znB_Help", "Help", "Help on this page (F1)"},
    {"znB_Close", "Close", "Apply the settings and close"},
    // Config
    {"Lbl_nChnl", "Channels:", nullptr},
    {"InV_nChnl", nullptr, "Number of channels in use (1..16)"},
    {"Lbl_NoAct_Min", "Inactivity check, min:", nullptr},
    {"InV_NoAct_Min", nullptr, "Default - 20 min"},
    {"Lbl_WavDir", "Export folder:", nullptr},
    {"znB_WavDir", "Browse...", "Choose the folder for exported records"},
    {"znB_TrayOn", "Minimize in Tray", "The window hides in the tray when minimised"},
    {"znB_InVisOn", "Invisibility", "The window hides without a tray icon; Sorva_VX -RESTORE brings it back"},
    {"znB_AnimIco", "Animated Icon", nullptr},
    {"znB_Client", "Client mode", "Browse the records of another recorder through shared folders"},
    {"znB_ExtPlr_On", "Use External Audio Player:", nullptr},
    {"znB_ExtPlr", "Browse...", "Choose the external audio player"},
    {"Lbl_Lang", "Language:", nullptr},
    // Storage
    {"Lbl_tuneChnl", "Channel:", nullptr},
    {"InV_tuneChnl", nullptr, "The channel whose storage is adjusted"},
    {"Lbl_BufPath", "Buffer file:", nullptr},
    {"znB_BufPath", "Browse...", "Choose the folder of the channel's buffer file"},
    {"Lbl_BufSize", "Buffer size, MB:", nullptr},
    {"InV_BufSize", nullptr, "Size of the channel's packed buffer (0.1..9999.9 MB)"},
    {"Lbl_BufVol", "Recording time, h:", nullptr},
    {"Lbl_Pack_Meth", "Pack method:", nullptr},
    {"CmBx_Pack_Meth", nullptr, "How the channel's records are packed"},
    {"Lbl_QF", "Quality:", nullptr},
    {"InV_QF", nullptr, "Quality parameter (0..100, Default - 90)"},
    {"znB_Reserve", "Reserve", "Create the channel's buffer file at its full size"},
    {"znB_Delete", "Delete", "Delete the channel's buffer file"},
    {"znB_Tune", "Tune", "Tune the pack method on a sample of the channel"},
    {"znB_TicTac", "Beep on the packing end", nullptr},
    {"Lbl_PackCyc_T", "Record cache examination period, ms:", nullptr},
    {"InV_PackCyc_T", nullptr, "Default - 100 ms"},
    // Database
    {"grBx_Revision", "Revision", nullptr},
    {"Lbl_RevDeep", "Keeping term, days:", nullptr},
    {"InV_RevDeep", nullptr, "Day tables of this many last days are examined by the revision"},
    {"Lbl_tm_RevDB", "Revision time:", nullptr},
    {"ed_tm_RevDB", nullptr, "Click to change the daily revision time"},
    {"znB_DoRev", "Do revision", "Run the revision now"},
    {"grBx_Copies", "Safety copies", nullptr},
    {"znB_DBCopy1_On", "Copy-1 after records:", nullptr},
    {"InV_DBCopy1_T", nullptr, "The database is copied after this many new records"},
    {"znB_DBCopy2_On", "Copy-2 after records:", nullptr},
    {"InV_DBCopy2_N", nullptr, "The database is copied after this many new records"},
    {"znB_DB_AutoRefr", "AutoRefresh DataBase", "The database window shows new records at once"},
    // Archive
    {"Lbl_ArcDir", "Archive folder:", nullptr},
    {"znB_ArcDir", "Browse...", "Choose the archive folder"},
    {"Lbl_BkUpDir", "Backup folder:", nullptr},
    {"znB_BkUpDir", "Browse...", "Choose the backup folder"},
    {"Lbl_tm_AutoBkUp", "Backup time:", nullptr},
    {"Ed_tm_AutoBkUp", nullptr, "Click to change the daily backup time"},
    {"znB_AutoBkUp_On", "Automatic backup", "Back up the previous day every day at the backup time"},
    // Passwords
    {"Lbl_Prl_Note", "A password is shown only while its box has the focus. An empty box: no password asked.", nullptr},
    // Advanced
    {"Lbl_App_Prior", "Application priority:", nullptr},
    {"Lbl_PackThr_Prior", "Pack thread priority:", nullptr},
    {"tbSh_Health", "Health", nullptr},
    {"Lbl_HlChannel", "Channel:", nullptr},
    {"Lbl_HlDeadMin", "Dead line after, min (0: inactivity check, -1: off):", nullptr},
    {"Lbl_HlFloorDb", "Noise floor, dB:", nullptr},
    {"Lbl_HlWorkFrom", "Working hours from:", nullptr},
    {"Lbl_HlWorkTo", "Working hours to:", nullptr},
    {"Lbl_HlStuckMin", "Stuck open: one recording over, min:", nullptr},
    {"Lbl_HlStuckPct", "Stuck open: active over, % of an hour:", nullptr},
    {"Lbl_HlClipPct", "Clipping over, % of a minute:", nullptr},
    {"Lbl_HlRepeatMin", "Repeat alerts every, min:", nullptr},
    {"znB_HlJournal", "Alerts to the journal", nullptr},
    {"znB_HlDesktop", "Alerts as desktop notifications", nullptr},
    {"Lbl_HlWebhook", "Webhook address:", nullptr},
    {"Lbl_HlMailTo", "Mail alerts to:", nullptr},
    {"Lbl_HlMetrics", "Metrics file:", nullptr},
    {"InV_PackThr_Prior", nullptr, "Applied when the packing thread next starts"},
};

const char* const pageNames[OptPageCount] = {"tbSh_Common", "TbSh_VX",  "TbSh_Compr", "TbSh_DataBase",
                                             "tbSh_Arc",    "TbSh_Prl", "tbSh_Adv",   "tbSh_Health"};

} // namespace

TSettingsDialog::TSettingsDialog(Tfrm_SvVX& recording, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("frm_SvOpt"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // On top of the program's windows, but never over what it opens (file chooser, messages, prompts, help).
    new TOnTopYield(*this);
    passWrd_ = new TPassWrd(this);
    // While the dialog is open, the administrator gate's prompt opens over it.
    prompt_ = std::make_unique<TPassWrdPrompt>(*passWrd_);
    promptRegistration_ = PasswordGate().RegisterPrompt(TPromptWay::InProcess, *prompt_);

    auto* layout = new QVBoxLayout(this);
    pages_ = named(new QTabWidget(this), "PgCtrl");
    // Every page's tab stays in sight (the dialog grows to hold them, in either language).
    pages_->setUsesScrollButtons(false);
    layout->addWidget(pages_, 1);
    common_ = new TCommonPage(*this);
    recording_ = new TRecordingPage(*this, recording);
    storage_ = new TStoragePage(*this);
    passwords_ = new TPasswordsPage(*this);
    pageWidgets_ = {common_,
                    recording_,
                    storage_,
                    new TDatabasePage(*this),
                    new TArchivePage(*this),
                    passwords_,
                    new TAdvancedPage(*this),
                    new THealthPage(*this)};
    for (int p = 0; p < OptPageCount; ++p) {
        TSettingsPage* page = pageWidgets_[size_t(p)];
        page->setObjectName(QString::fromLatin1(pageNames[p]));
        pages_->addTab(page, QString());
    }
    auto* bottom = new QHBoxLayout();
    auto* help = named(new QPushButton(this), "znB_Help");
    auto* close = named(new QPushButton(this), "znB_Close");
    // Where focus goes when the gate sends the user back to the first page.
    auto* cancel = named(new QPushButton(this), "znB_Cancel");
    cancel->setFixedSize(0, 0);
    cancel->setFlat(true);
    bottom->addWidget(help);
    bottom->addStretch(1);
    bottom->addWidget(cancel);
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(help, &QPushButton::clicked, this, [this] { ShowHelp(HelpTopic(TOptPage(pages_->currentIndex()))); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    close->setDefault(false);
    close->setAutoDefault(false);
    help->setAutoDefault(false);

    langs_ = new TLangs(this, QStringLiteral("frm_SvOpt_"), QString::fromLatin1(kLanguageFileName));
    langs_->AddControls(dialogTexts);
    for (const TControlText& t : dialogTexts) {
        const int page = pages_->indexOf(findChild<QWidget*>(QString::fromLatin1(t.name)));
        if (page >= 0 && t.caption)
            pageCaptions_[size_t(page)] = QString::fromLatin1(t.caption);
    }
    // The pages' captions are the tab texts.
    langs_->SetApplier([this](QObject* control, const QString* caption, const QString* hint) {
        const int page = pages_->indexOf(qobject_cast<QWidget*>(control));
        if (page >= 0) {
            if (caption) {
                pageCaptions_[size_t(page)] = *caption;
                pages_->setTabText(page, *caption);
            }
            return;
        }
        TLangs::DefaultApplier(control, caption, hint);
    });
    for (int p = 0; p < OptPageCount; ++p)
        pages_->setTabText(p, pageCaptions_[size_t(p)]);
    langs_->OnLangChange = [this](TLangs*) { retranslate(); };

    connect(pages_, &QTabWidget::currentChanged, this, &TSettingsDialog::pageChanged);
    connect(&opt_, &Tfrm_SvOpt::Changed, this, [this] {
        if (!filling_)
            FillControls();
    });
    langs_->Refresh();
    FillControls();
    opt_.Opened();
    // Centred on the desktop.
    adjustSize();
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Catches a dialog that is deleted without having been closed; after a normal close finish()
// returns at once.
TSettingsDialog::~TSettingsDialog()
{
    finish();
}

QString TSettingsDialog::HelpTopic(TOptPage page)
{
    return TSettingsPage::HelpTopic(page);
}

QWidget* TSettingsDialog::Page(TOptPage page) const
{
    return pageWidgets_[size_t(page)];
}

TParamPanel* TSettingsDialog::Panel() const
{
    return recording_->Panel();
}

TCheckedBox* TSettingsDialog::ChannelCountBox() const
{
    return common_->ChannelCountBox();
}

QLineEdit* TSettingsDialog::PasswordBox(int tab) const
{
    return passwords_->PasswordBox(tab);
}

QLabel* TSettingsDialog::EstimateLabel() const
{
    return storage_->EstimateLabel();
}

QPushButton* TSettingsDialog::PackMethodButton() const
{
    return storage_->PackMethodButton();
}

QMenu* TSettingsDialog::PackMethodMenuWidget() const
{
    return storage_->PackMethodMenuWidget();
}

QComboBox* TSettingsDialog::LanguageList() const
{
    return common_->LanguageList();
}

// ---- behaviour ----------------------------------------------------------------------------------------------

void TSettingsDialog::FillControls()
{
    filling_ = true;
    applyPageVisibility();
    for (TSettingsPage* page : pageWidgets_)
        page->Update();
    filling_ = false;
}

void TSettingsDialog::applyPageVisibility()
{
    bool changed = false;
    for (int p = 0; p < OptPageCount; ++p) {
        const bool visible = opt_.PageVisible(TOptPage(p));
        if (pages_->isTabVisible(p) != visible) {
            pages_->setTabVisible(p, visible);
            changed = true;
        }
    }
    if (!changed)
        return;
    // Tabs that come back (client mode turned off) widen the tab row: the dialog grows to show every tab and
    // its widest page again instead of cutting the last tabs off.
    pages_->tabBar()->updateGeometry();
    pages_->updateGeometry();
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    const QSize need = sizeHint().expandedTo(minimumSizeHint());
    if (width() < need.width() || height() < need.height())
        resize(size().expandedTo(need));
}

void TSettingsDialog::ShowPage(TOptPage page)
{
    // Goes the way of a click: the change of tab runs pageChanged(), and with it the administrator
    // gate. Asking for the page already shown sends no signal and so does nothing.
    pages_->setCurrentIndex(int(page));
}

void TSettingsDialog::pageChanged(int index)
{
    if (filling_ || index < 0)
        return;
    const TOptPage shown = opt_.EnterPage(TOptPage(index));
    if (int(shown) != index) {
        // The gate refused: back to the first page, focus on the hidden cancel button.
        filling_ = true;
        pages_->setCurrentIndex(int(shown));
        filling_ = false;
        if (auto* cancel = findChild<QPushButton*>(QStringLiteral("znB_Cancel")))
            cancel->setFocus();
        return;
    }
    pageWidgets_[size_t(shown)]->Entered();
    FillControls();
}

void TSettingsDialog::retranslate()
{
    setWindowTitle(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Settings"));
    for (TSettingsPage* page : pageWidgets_)
        page->Retranslate();
    for (int p = 0; p < OptPageCount; ++p)
        pages_->setTabText(p, pageCaptions_[size_t(p)]);
    FillControls();
}

void TSettingsDialog::Refused(const QString& problem)
{
    if (OnRefused)
        OnRefused(problem);
    else
        QMessageBox::warning(this, Tfrm_SvMain::AppTitle(), problem);
}

bool TSettingsDialog::AskFolderFor(const QString& title, QString& folder)
{
    if (AskFolder)
        return AskFolder(title, folder);
    TSelDir dlg(this);
    dlg.Lang = LangState::CurrentLanguage();
    return dlg.Execute(title, folder, 255);
}

bool TSettingsDialog::AskTimeFor(const QString& title, QTime& time)
{
    if (AskTime)
        return AskTime(title, time);
    TTimeDlg dlg(this);
    dlg.Lang = LangState::CurrentLanguage();
    return dlg.Execute(title, time);
}

void TSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    // Opens the same topic as the Help button. Other keys go to QDialog, which needs them for
    // Escape and Enter.
    if (event->key() == Qt::Key_F1) {
        ShowHelp(HelpTopic(TOptPage(pages_->currentIndex())));
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingsDialog::closeEvent(QCloseEvent* event)
{
    // Takes the window's own close button. QDialog then rejects a visible dialog, which leads
    // through done() to a second finish() that does nothing.
    finish();
    QDialog::closeEvent(event);
}

void TSettingsDialog::done(int result)
{
    // Accepting and rejecting both come through here. It runs before the base class hides the
    // window, while a password box can still hold the focus and its text.
    finish();
    QDialog::done(result);
}

void TSettingsDialog::finish()
{
    if (finished_)
        return;
    finished_ = true;
    for (TSettingsPage* page : pageWidgets_)
        page->Apply();
    opt_.Close();
}
