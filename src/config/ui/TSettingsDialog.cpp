#include "config/ui/TSettingsDialog.h"

#include "app/SettingsWiring.h"
#include "app/TRecorderCore.h"
#include "drives/DriveCheck.h"
#include "browser/Tfrm_SvDbGr.h"
#include "capture/Tfrm_SvVX.h"
#include "capture/ui/TParamPanel.h"
#include "config/SettingRanges.h"
#include "controls/ui/ObjectName.h"
#include "controls/ui/TCheckedBox.h"
#include "controls/ui/TDateTimeDlg.h"
#include "controls/ui/TPassWrd.h"
#include "controls/ui/TSelDir.h"
#include "i18n/TDict.h"
#include "i18n/TLangs.h"
#include "pack/Tfrm_SvPack.h"
#include "shell/Tfrm_SvMain.h"
#include "shell/ui/HelpWindow.h"

#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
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
    {"InV_PackThr_Prior", nullptr, "Applied when the packing thread next starts"},
};

const char* const pageNames[OptPageCount] = {"tbSh_Common", "TbSh_VX", "TbSh_Compr", "TbSh_DataBase",
                                             "tbSh_Arc", "TbSh_Prl", "tbSh_Adv"};

// Where a folder dialog starts: the current folder when its drive is there, else the root.
QString startFolder(const QString& folder, bool client)
{
    return !folder.isEmpty() && DriveCheck::CheckDrive(folder, client) ? folder : QStringLiteral("/");
}

QString timeText(const QTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QStringLiteral("--:--");
}

} // namespace

TSettingsDialog::TSettingsDialog(TRecorderCore& core, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
    , core_(core)
{
    setObjectName(QStringLiteral("frm_SvOpt"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    passWrd_ = new TPassWrd(this);
    WireSettingsCore(core_, opt_);
    opt_.AdminPrompt = [this](const QString& expected) {
        if (AskAdmin)
            return AskAdmin(expected);
        return passWrd_->Execute(Tfrm_SvMain::AppTitle(), tr_("Administrator"), expected);
    };

    auto* layout = new QVBoxLayout(this);
    pages_ = named(new QTabWidget(this), "PgCtrl");
    layout->addWidget(pages_, 1);
    const std::array<QWidget*, OptPageCount> built = {buildCommon(),    buildRecording(), buildStorage(),
                                                       buildDatabase(), buildArchive(),   buildPasswords(),
                                                       buildAdvanced()};
    for (int p = 0; p < OptPageCount; ++p) {
        pageWidgets_[size_t(p)] = built[size_t(p)];
        built[size_t(p)]->setObjectName(QString::fromLatin1(pageNames[p]));
        pages_->addTab(built[size_t(p)], QString());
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
            if (caption)
                pageCaptions_[size_t(page)] = *caption;
            if (caption)
                pages_->setTabText(page, *caption);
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

TSettingsDialog::~TSettingsDialog()
{
    finish();
}

QString TSettingsDialog::HelpTopic(TOptPage page)
{
    return QStringLiteral("7_%1.htm").arg(int(page) + 1);
}

// ---- building -----------------------------------------------------------------------------------------------

TCheckedBox* TSettingsDialog::checkedBox(const char* name, int decimals)
{
    auto* b = named(new TCheckedBox(this, decimals), name);
    b->OnRefused = [this](const QString& problem) { refused(problem); };
    return b;
}

QWidget* TSettingsDialog::labelled(QWidget* page, const char* labelName, QWidget* field)
{
    auto* form = qobject_cast<QFormLayout*>(page->layout());
    auto* label = named(new QLabel(page), labelName);
    form->addRow(label, field);
    return label;
}

void TSettingsDialog::notYet(QWidget* control, const char* feature)
{
    control->setEnabled(false);
    control->setToolTip(tr_("Not available yet: it comes with the") + QLatin1Char(' ') + tr_(feature));
}

QWidget* TSettingsDialog::buildCommon()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    nChnl_ = checkedBox("InV_nChnl");
    nChnl_->Stored = [] { return double(Cfg.nChnl); };
    nChnl_->Store = [this](double v, QString* p) { return opt_.SetChannelCount(int(v), p); };
    labelled(page, "Lbl_nChnl", nChnl_);
    noAct_ = checkedBox("InV_NoAct_Min", 1);
    noAct_->Stored = [this] { return core_.Main->Settings.NoAct_Min; };
    noAct_->Store = [this](double v, QString* p) {
        if (!CheckTypedSetting(QStringLiteral("Cfg.Main"), QStringLiteral("NoAct_Min"), tr_("Inactivity check, min"), v, p))
            return false;
        core_.Main->Settings.NoAct_Min = v;
        return true;
    };
    labelled(page, "Lbl_NoAct_Min", noAct_);

    auto* wavRow = new QWidget(page);
    auto* wavLayout = new QHBoxLayout(wavRow);
    wavLayout->setContentsMargins(0, 0, 0, 0);
    wavDir_ = named(new QLineEdit(wavRow), "InV_WavDir");
    wavDir_->setReadOnly(true);
    auto* wavBtn = named(new QPushButton(wavRow), "znB_WavDir");
    wavLayout->addWidget(wavDir_, 1);
    wavLayout->addWidget(wavBtn);
    labelled(page, "Lbl_WavDir", wavRow);
    connect(wavBtn, &QPushButton::clicked, this, [this] {
        QString folder = Cfg.WavDir;
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Export folder"), folder)) {
            Cfg.WavDir = folder;
            FillControls();
        }
    });

    trayOn_ = named(new QCheckBox(page), "znB_TrayOn");
    invisOn_ = named(new QCheckBox(page), "znB_InVisOn");
    animIco_ = named(new QCheckBox(page), "znB_AnimIco");
    client_ = named(new QCheckBox(page), "znB_Client");
    for (QCheckBox* b : {trayOn_, invisOn_, animIco_, client_})
        form->addRow(b);
    const auto iconsChanged = [this] {
        if (filling_)
            return;
        TMainSettings& s = core_.Main->Settings;
        s.TrayOn = trayOn_->isChecked();
        s.InVisOn = invisOn_->isChecked();
        if (s.InVisOn)
            s.TrayOn = true; // invisibility hides through the tray's way back
        s.AnimIco_On = animIco_->isChecked();
        if (ApplyMainIcons)
            ApplyMainIcons();
        FillControls();
    };
    connect(trayOn_, &QCheckBox::toggled, this, iconsChanged);
    connect(invisOn_, &QCheckBox::toggled, this, iconsChanged);
    connect(animIco_, &QCheckBox::toggled, this, iconsChanged);
    connect(client_, &QCheckBox::toggled, this, [this](bool on) {
        if (filling_ || !opt_.SetClientMode || !isVisible())
            return;
        opt_.SetClientMode(on);
        applyPageVisibility();
        FillControls();
    });

    auto* plrRow = new QWidget(page);
    auto* plrLayout = new QHBoxLayout(plrRow);
    plrLayout->setContentsMargins(0, 0, 0, 0);
    extPlrOn_ = named(new QCheckBox(plrRow), "znB_ExtPlr_On");
    extPlrPath_ = named(new QLineEdit(plrRow), "InV_ExtPlr_Path");
    extPlrPath_->setReadOnly(true);
    auto* plrBtn = named(new QPushButton(plrRow), "znB_ExtPlr");
    plrLayout->addWidget(extPlrOn_);
    plrLayout->addWidget(extPlrPath_, 1);
    plrLayout->addWidget(plrBtn);
    form->addRow(plrRow);
    connect(extPlrOn_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            Cfg.extPlr_On = on;
    });
    connect(plrBtn, &QPushButton::clicked, this, [this] {
        const QString title = tr_("Select an External Audio Player");
        const QString file = AskFile ? AskFile(title, QString())
                                     : QFileDialog::getOpenFileName(this, title, QFileInfo(Cfg.extPlr_Path).path());
        if (!file.isEmpty()) {
            Cfg.extPlr_Path = file;
            FillControls();
        }
    });

    lang_ = named(new QComboBox(page), "InV_Lang");
    langLabel_ = qobject_cast<QLabel*>(labelled(page, "Lbl_Lang", lang_));
    connect(lang_, &QComboBox::activated, this, [this](int index) {
        if (!filling_)
            opt_.ChooseLanguage(index);
    });
    return page;
}

QWidget* TSettingsDialog::buildRecording()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    panel_ = new TParamPanel(*core_.VX, page);
    panel_->Title = [this](int ch) { return core_.Main->Settings.Chnl_Title[size_t(ch)]; };
    panel_->SetTitle = [this](int ch, const QString& title) {
        core_.Main->Settings.Chnl_Title[size_t(ch)] = title;
        if (opt_.Relayout)
            opt_.Relayout();
    };
    panel_->OnRefused = [this](const QString& problem) { refused(problem); };
    panel_->Editor().CheckFreeSpace = [this] { core_.Pack->CheckFreeSpace(); };
    layout->addWidget(panel_);
    return page;
}

QWidget* TSettingsDialog::buildStorage()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    tuneChnl_ = checkedBox("InV_tuneChnl");
    tuneChnl_->Stored = [this] { return double(opt_.TuneChannel()); };
    tuneChnl_->Store = [this](double v, QString* p) {
        if (!CheckTypedValue(tr_("Channel"), v, 1, MaxChannels, p))
            return false;
        opt_.SetTuneChannel(int(v));
        return true;
    };
    labelled(page, "Lbl_tuneChnl", tuneChnl_);

    auto* pathRow = new QWidget(page);
    auto* pathLayout = new QHBoxLayout(pathRow);
    pathLayout->setContentsMargins(0, 0, 0, 0);
    bufPath_ = named(new QLineEdit(pathRow), "InV_BufPath");
    bufPath_->setReadOnly(true);
    bufPathBtn_ = named(new QPushButton(pathRow), "znB_BufPath");
    pathLayout->addWidget(bufPath_, 1);
    pathLayout->addWidget(bufPathBtn_);
    labelled(page, "Lbl_BufPath", pathRow);
    connect(bufPathBtn_, &QPushButton::clicked, this, [this] {
        const int ch = opt_.TuneChannel();
        QString folder = QFileInfo(Cfg.smpCBPath[size_t(ch)]).path() + QLatin1Char('/');
        const QString title =
            Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to Buffer for channel-") + QString::number(ch);
        if (askFolder(title, folder))
            opt_.SetCacheFolder(ch, folder);
    });

    bufSize_ = checkedBox("InV_BufSize", 1);
    bufSize_->Stored = [this] { return opt_.CacheMB(opt_.TuneChannel()); };
    bufSize_->Store = [this](double v, QString* p) { return opt_.SetCacheMB(opt_.TuneChannel(), v, p); };
    labelled(page, "Lbl_BufSize", bufSize_);
    bufVol_ = named(new QLabel(page), "ed_BufVol");
    bufVol_->setFrameShape(QFrame::StyledPanel);
    labelled(page, "Lbl_BufVol", bufVol_);

    packMeth_ = named(new QPushButton(page), "CmBx_Pack_Meth");
    packMenu_ = named(new QMenu(packMeth_), "pmn_Pack_Meth");
    auto* group = new QActionGroup(packMenu_);
    for (int m = 0; m < int(PackMethodMenu.size()); ++m) {
        QAction* a = packMenu_->addAction(QString::fromLatin1(PackMethodMenu[size_t(m)].caption));
        a->setObjectName(QString::fromLatin1(PackMethodMenu[size_t(m)].name));
        a->setCheckable(true);
        a->setData(m);
        group->addAction(a);
    }
    packMeth_->setMenu(packMenu_);
    // Room for the longest caption and the menu's arrow.
    int widest = 0;
    for (const TPackMethodEntry& e : PackMethodMenu)
        widest = std::max(widest, packMeth_->fontMetrics().horizontalAdvance(QString::fromLatin1(e.caption)));
    packMeth_->setMinimumWidth(widest + 48);
    connect(packMenu_, &QMenu::triggered, this, [this](QAction* a) { opt_.SetPackMethod(a->data().toInt()); });
    labelled(page, "Lbl_Pack_Meth", packMeth_);

    qf_ = checkedBox("InV_QF");
    qf_->Stored = [this] { return double(Cfg.Pack_QF[size_t(opt_.TuneChannel())]); };
    qf_->Store = [this](double v, QString* p) { return opt_.SetQuality(opt_.TuneChannel(), int(v), p); };
    labelled(page, "Lbl_QF", qf_);

    auto* buttons = new QWidget(page);
    auto* bl = new QHBoxLayout(buttons);
    bl->setContentsMargins(0, 0, 0, 0);
    reserve_ = named(new QPushButton(buttons), "znB_Reserve");
    delete_ = named(new QPushButton(buttons), "znB_Delete");
    tune_ = named(new QPushButton(buttons), "znB_Tune");
    bl->addWidget(reserve_);
    bl->addWidget(delete_);
    bl->addWidget(tune_);
    bl->addStretch(1);
    form->addRow(buttons);
    connect(reserve_, &QPushButton::clicked, this, [this] { opt_.Reserve(); });
    connect(delete_, &QPushButton::clicked, this, [this] { opt_.Delete(); });
    connect(tune_, &QPushButton::clicked, this, [this] { opt_.RunTune(); });

    ticTac_ = named(new QCheckBox(page), "znB_TicTac");
    form->addRow(ticTac_);
    connect(ticTac_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            core_.Pack->TicTac = on;
    });
    packCyc_ = checkedBox("InV_PackCyc_T");
    packCyc_->Stored = [this] { return double(core_.Pack->CycleTime); };
    packCyc_->Store = [this](double v, QString* p) {
        if (!CheckTypedSetting(QStringLiteral("Cfg.Pack"), QStringLiteral("Cyc_T"),
                               tr_("Record cache examination period, ms"), v, p))
            return false;
        core_.Pack->CycleTime = int(v);
        return true;
    };
    labelled(page, "Lbl_PackCyc_T", packCyc_);
    return page;
}

QWidget* TSettingsDialog::buildDatabase()
{
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* rev = named(new QGroupBox(page), "grBx_Revision");
    auto* revForm = new QFormLayout(rev);
    revDeep_ = checkedBox("InV_RevDeep");
    revDeep_->setParent(rev);
    revDeep_->Stored = [this] { return opt_.Maintenance.RevDeep ? double(opt_.Maintenance.RevDeep()) : 0.0; };
    revDeep_->Store = [this](double v, QString* p) {
        return opt_.Maintenance.SetRevDeep && opt_.Maintenance.SetRevDeep(int(v), p);
    };
    revForm->addRow(named(new QLabel(rev), "Lbl_RevDeep"), revDeep_);
    revTime_ = named(new QPushButton(rev), "ed_tm_RevDB");
    revForm->addRow(named(new QLabel(rev), "Lbl_tm_RevDB"), revTime_);
    doRev_ = named(new QPushButton(rev), "znB_DoRev");
    revForm->addRow(doRev_);
    connect(revTime_, &QPushButton::clicked, this, [this] {
        QTime t = opt_.Maintenance.RevTime();
        if (askTime(Tfrm_SvMain::AppTitle(), t)) {
            opt_.Maintenance.SetRevTime(t);
            FillControls();
        }
    });
    connect(doRev_, &QPushButton::clicked, this, [this] { opt_.Maintenance.DoRevision(); });
    if (!opt_.Maintenance.RevDeep || !opt_.Maintenance.SetRevDeep)
        notYet(revDeep_, "revision");
    if (!opt_.Maintenance.RevTime || !opt_.Maintenance.SetRevTime)
        notYet(revTime_, "revision");
    if (!opt_.Maintenance.DoRevision)
        notYet(doRev_, "revision");

    auto* copies = named(new QGroupBox(page), "grBx_Copies");
    auto* cg = new QGridLayout(copies);
    copy1On_ = named(new QCheckBox(copies), "znB_DBCopy1_On");
    copy1_ = checkedBox("InV_DBCopy1_T");
    copy1_->setParent(copies);
    copy1_->Stored = [] { return double(Cfg.DBCopy1_T); };
    copy1_->Store = [this](double v, QString* p) { return opt_.SetCopyCount(1, int(v), p); };
    copy2On_ = named(new QCheckBox(copies), "znB_DBCopy2_On");
    copy2_ = checkedBox("InV_DBCopy2_N");
    copy2_->setParent(copies);
    copy2_->Stored = [] { return double(Cfg.DBCopy2_N); };
    copy2_->Store = [this](double v, QString* p) { return opt_.SetCopyCount(2, int(v), p); };
    cg->addWidget(copy1On_, 0, 0);
    cg->addWidget(copy1_, 0, 1);
    cg->addWidget(copy2On_, 1, 0);
    cg->addWidget(copy2_, 1, 1);
    cg->setColumnStretch(1, 1);
    connect(copy1On_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            opt_.SetCopyOn(1, on);
    });
    connect(copy2On_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_)
            opt_.SetCopyOn(2, on);
    });
    autoRefr_ = named(new QCheckBox(page), "znB_DB_AutoRefr");
    connect(autoRefr_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_ && opt_.SetAutoRefresh)
            opt_.SetAutoRefresh(on);
    });
    layout->addWidget(rev);
    layout->addWidget(copies);
    layout->addWidget(autoRefr_);
    layout->addStretch(1);
    return page;
}

QWidget* TSettingsDialog::buildArchive()
{
    auto* page = new QWidget(this);
    auto* form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    const auto folderRow = [page](const char* editName, const char* buttonName, QLineEdit*& edit,
                                  QPushButton*& button) {
        auto* row = new QWidget(page);
        auto* l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        edit = named(new QLineEdit(row), editName);
        edit->setReadOnly(true);
        button = named(new QPushButton(row), buttonName);
        l->addWidget(edit, 1);
        l->addWidget(button);
        return row;
    };
    labelled(page, "Lbl_ArcDir", folderRow("InV_ArcDir", "znB_ArcDir", arcDir_, arcDirBtn_));
    labelled(page, "Lbl_BkUpDir", folderRow("InV_BkUpDir", "znB_BkUpDir", bkUpDir_, bkUpDirBtn_));
    bkUpTime_ = named(new QPushButton(page), "Ed_tm_AutoBkUp");
    labelled(page, "Lbl_tm_AutoBkUp", bkUpTime_);
    autoBkUp_ = named(new QCheckBox(page), "znB_AutoBkUp_On");
    form->addRow(autoBkUp_);
    const Tfrm_SvOpt::TMaintenance& m = opt_.Maintenance;
    connect(arcDirBtn_, &QPushButton::clicked, this, [this] {
        QString folder = startFolder(opt_.Maintenance.ArcDir(), opt_.ClientMode && opt_.ClientMode());
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to Archive"), folder)) {
            opt_.Maintenance.SetArcDir(folder);
            FillControls();
        }
    });
    connect(bkUpDirBtn_, &QPushButton::clicked, this, [this] {
        QString folder = startFolder(opt_.Maintenance.BkUpDir(), opt_.ClientMode && opt_.ClientMode());
        if (askFolder(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Path to BackUp"), folder)) {
            opt_.Maintenance.SetBkUpDir(folder);
            FillControls();
        }
    });
    connect(bkUpTime_, &QPushButton::clicked, this, [this] {
        QTime t = opt_.Maintenance.BkUpTime();
        if (askTime(Tfrm_SvMain::AppTitle(), t)) {
            opt_.Maintenance.SetBkUpTime(t);
            FillControls();
        }
    });
    connect(autoBkUp_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_ && opt_.Maintenance.SetAutoBkUpOn)
            opt_.Maintenance.SetAutoBkUpOn(on);
    });
    if (!m.ArcDir || !m.SetArcDir)
        notYet(arcDirBtn_, "archive");
    if (!m.BkUpDir || !m.SetBkUpDir)
        notYet(bkUpDirBtn_, "backup");
    if (!m.BkUpTime || !m.SetBkUpTime)
        notYet(bkUpTime_, "backup");
    if (!m.AutoBkUpOn || !m.SetAutoBkUpOn)
        notYet(autoBkUp_, "backup");
    return page;
}

QWidget* TSettingsDialog::buildPasswords()
{
    auto* page = new QWidget(this);
    auto* outer = new QVBoxLayout(page);
    auto* note = named(new QLabel(page), "Lbl_Prl_Note");
    note->setWordWrap(true);
    outer->addWidget(note);
    auto* grid = new QGridLayout();
    outer->addLayout(grid);
    outer->addStretch(1);
    // Two columns of six, in tab order down the first column, then the second.
    for (int tab = 0; tab < int(PasswordBoxes.size()); ++tab) {
        auto* edit = new QLineEdit(page);
        edit->setObjectName(QStringLiteral("InV_Prl%1").arg(tab));
        edit->setMaxLength(TPassBlock::SlotBytes);
        edit->installEventFilter(this);
        auto* label = new QLabel(page);
        label->setObjectName(QStringLiteral("Lbl_Prl%1").arg(tab));
        label->setBuddy(edit);
        passwords_[size_t(tab)] = edit;
        const int col = (tab / 6) * 2;
        grid->addWidget(label, tab % 6, col);
        grid->addWidget(edit, tab % 6, col + 1);
        if (tab > 0)
            setTabOrder(passwords_[size_t(tab - 1)], edit);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    return page;
}

QWidget* TSettingsDialog::buildAdvanced()
{
    auto* page = new QWidget(this);
    new QFormLayout(page); // the page's layout: labelled() adds the rows to it
    appPrior_ = named(new QComboBox(page), "InV_App_Prior");
    packPrior_ = named(new QComboBox(page), "InV_PackThr_Prior");
    labelled(page, "Lbl_App_Prior", appPrior_);
    labelled(page, "Lbl_PackThr_Prior", packPrior_);
    connect(appPrior_, &QComboBox::activated, this, [this](int i) {
        if (!filling_)
            opt_.SetAppClass(i);
    });
    connect(packPrior_, &QComboBox::activated, this, [this](int i) {
        if (!filling_)
            opt_.SetPackThreadPriority(i);
    });
    return page;
}

// ---- behaviour ----------------------------------------------------------------------------------------------

void TSettingsDialog::FillControls()
{
    filling_ = true;
    applyPageVisibility();
    // Config
    for (TCheckedBox* b : {nChnl_, noAct_})
        b->Reload();
    wavDir_->setText(QDir::toNativeSeparators(Cfg.WavDir));
    const TMainSettings& s = core_.Main->Settings;
    trayOn_->setChecked(s.TrayOn);
    invisOn_->setChecked(s.InVisOn);
    animIco_->setChecked(s.AnimIco_On);
    client_->setChecked(opt_.ClientMode && opt_.ClientMode());
    client_->setEnabled(opt_.ClientModeAvailable());
    extPlrOn_->setChecked(Cfg.extPlr_On);
    extPlrPath_->setText(QDir::toNativeSeparators(Cfg.extPlr_Path));
    lang_->clear();
    lang_->addItems({Dict().DefLangName(), Dict().AddLangName()});
    lang_->setCurrentIndex(LangState::CurrentLanguage());
    lang_->setVisible(opt_.LanguageListVisible());
    langLabel_->setVisible(opt_.LanguageListVisible());
    // Recording
    panel_->Editor().SetChannel(std::clamp(panel_->Editor().Channel(), 1, std::max(1, Cfg.nChnl)));
    panel_->ShowChannel();
    fillStorage();
    // Database
    revDeep_->Reload();
    revTime_->setText(opt_.Maintenance.RevTime ? timeText(opt_.Maintenance.RevTime()) : timeText(QTime()));
    for (TCheckedBox* b : {copy1_, copy2_})
        b->Reload();
    copy1On_->setChecked(Cfg.DBCopy1_On);
    copy2On_->setChecked(Cfg.DBCopy2_On);
    autoRefr_->setChecked(opt_.AutoRefresh && opt_.AutoRefresh());
    // Archive
    arcDir_->setText(opt_.Maintenance.ArcDir ? QDir::toNativeSeparators(opt_.Maintenance.ArcDir()) : QString());
    bkUpDir_->setText(opt_.Maintenance.BkUpDir ? QDir::toNativeSeparators(opt_.Maintenance.BkUpDir()) : QString());
    bkUpTime_->setText(opt_.Maintenance.BkUpTime ? timeText(opt_.Maintenance.BkUpTime()) : timeText(QTime()));
    autoBkUp_->setChecked(opt_.Maintenance.AutoBkUpOn && opt_.Maintenance.AutoBkUpOn());
    // Passwords: a box shows nothing until it has the focus.
    for (int tab = 0; tab < int(passwords_.size()); ++tab) {
        QLineEdit* e = passwords_[size_t(tab)];
        if (!e->hasFocus())
            e->clear();
        e->setPlaceholderText(opt_.Password(tab).isEmpty() ? QString() : QStringLiteral("••••••"));
    }
    // Advanced (the names as the language shows them; the stored index is the position)
    const auto fillNames = [](QComboBox* box, const QStringList& names) {
        box->clear();
        for (const QString& n : names)
            box->addItem(Dict().Translate(n));
    };
    fillNames(appPrior_, Tfrm_SvOpt::AppPriorityNames());
    fillNames(packPrior_, Tfrm_SvOpt::PackThreadPriorityNames());
    appPrior_->setCurrentIndex(std::clamp(int(Cfg.App_Class), 0, appPrior_->count() - 1));
    packPrior_->setCurrentIndex(std::clamp(int(Cfg.PackThr_Prior), 0, packPrior_->count() - 1));
    filling_ = false;
}

void TSettingsDialog::fillStorage()
{
    const int ch = opt_.TuneChannel();
    opt_.RefreshStorage();
    tuneChnl_->Reload();
    bufPath_->setText(QDir::toNativeSeparators(Cfg.smpCBPath[size_t(ch)]));
    bufSize_->Reload();
    bufVol_->setText(opt_.EstimateText());
    const int method = Cfg.Pack_Meth[size_t(ch)];
    for (QAction* a : packMenu_->actions()) {
        const int m = a->data().toInt();
        a->setEnabled(opt_.PackMethodEnabled(m));
        a->setChecked(m == method);
    }
    packMeth_->setText(method >= 0 && method < int(PackMethodMenu.size())
                           ? QString::fromLatin1(PackMethodMenu[size_t(method)].caption)
                           : QString());
    qf_->Reload();
    qf_->setEnabled(opt_.QualityEditable());
    const bool client = opt_.ClientMode && opt_.ClientMode();
    bufSize_->setEnabled(!client);
    reserve_->setEnabled(!client);
    delete_->setEnabled(!client);
    tune_->setEnabled(opt_.Tune && opt_.QualityEditable());
    ticTac_->setChecked(core_.Pack->TicTac);
    packCyc_->Reload();
}

void TSettingsDialog::applyPageVisibility()
{
    for (int p = 0; p < OptPageCount; ++p)
        pages_->setTabVisible(p, opt_.PageVisible(TOptPage(p)));
}

void TSettingsDialog::ShowPage(TOptPage page)
{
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
        currentPage_ = int(shown);
        return;
    }
    currentPage_ = index;
    if (shown == TOptPage::Storage) {
        const QString warning =
            tr_("Attention! After changing the Buffer parameters all data for current channel will be lost!");
        if (OnStorageWarning)
            OnStorageWarning(warning);
        else
            QMessageBox::warning(this, Tfrm_SvMain::AppTitle(), warning);
        tuneChnl_->setFocus();
    }
    FillControls();
}

void TSettingsDialog::retranslate()
{
    setWindowTitle(Tfrm_SvMain::AppTitle() + tr_(" - ") + tr_("Settings"));
    for (int tab = 0; tab < int(PasswordBoxes.size()); ++tab) {
        if (auto* label = findChild<QLabel*>(QStringLiteral("Lbl_Prl%1").arg(tab)))
            label->setText(tr_(PasswordBoxes[size_t(tab)].label));
    }
    for (int p = 0; p < OptPageCount; ++p)
        pages_->setTabText(p, pageCaptions_[size_t(p)]);
    FillControls();
}

void TSettingsDialog::refused(const QString& problem)
{
    if (OnRefused)
        OnRefused(problem);
    else
        QMessageBox::warning(this, Tfrm_SvMain::AppTitle(), problem);
}

bool TSettingsDialog::askFolder(const QString& title, QString& folder)
{
    if (AskFolder)
        return AskFolder(title, folder);
    TSelDir dlg(this);
    dlg.Lang = LangState::CurrentLanguage();
    return dlg.Execute(title, folder, 255);
}

bool TSettingsDialog::askTime(const QString& title, QTime& time)
{
    if (AskTime)
        return AskTime(title, time);
    TTimeDlg dlg(this);
    dlg.Lang = LangState::CurrentLanguage();
    return dlg.Execute(title, time);
}

bool TSettingsDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (int tab = 0; tab < int(passwords_.size()); ++tab) {
        QLineEdit* e = passwords_[size_t(tab)];
        if (watched != e)
            continue;
        if (event->type() == QEvent::FocusIn) {
            // Shown only while the box has the focus.
            e->setText(opt_.Password(tab));
            QPalette pal = e->palette();
            pal.setColor(QPalette::Base, QColor(0, 255, 255));
            pal.setColor(QPalette::Text, Qt::black);
            e->setPalette(pal);
        } else if (event->type() == QEvent::FocusOut) {
            opt_.SetPassword(tab, e->text());
            e->clear();
            e->setPalette(QPalette());
            e->setPlaceholderText(opt_.Password(tab).isEmpty() ? QString() : QStringLiteral("••••••"));
        }
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void TSettingsDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(HelpTopic(TOptPage(pages_->currentIndex())));
        return;
    }
    QDialog::keyPressEvent(event);
}

void TSettingsDialog::closeEvent(QCloseEvent* event)
{
    finish();
    QDialog::closeEvent(event);
}

void TSettingsDialog::done(int result)
{
    finish();
    QDialog::done(result);
}

void TSettingsDialog::finish()
{
    if (finished_)
        return;
    finished_ = true;
    // A password box with the focus keeps what was typed.
    if (QWidget* f = focusWidget())
        f->clearFocus();
    opt_.Close();
}
