#include "config/ConfigFixture.h"

#include "browser/Tfrm_SvDbGr.h"
#include "config/TCfgRecord.h"
#include "config/TRegDisp.h"

#include <memory>

namespace {

class DbGrConfig : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        RegMaster().MasterKey = QStringLiteral("Pavex");
        RegMaster().AppKey = QStringLiteral("<Sorvane-VX>");
        // The settings record goes with the window, made just before it as the program does.
        record_ = std::make_unique<TCfgRecord>();
        window_ = std::make_unique<Tfrm_SvDbGr>();
        cfq_ = home_ + QStringLiteral("Sorva_VX.CFQ");
    }
    void TearDown() override
    {
        window_.reset();
        record_.reset();
        ConfigFixture::TearDown();
    }
    std::unique_ptr<TCfgRecord> record_;
    std::unique_ptr<Tfrm_SvDbGr> window_;
    QString cfq_;
};

TEST_F(DbGrConfig, WindowKeysAndTheRecordRoundTrip)
{
    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.channels = 6; });
    window_->SortIndex = 3;
    window_->AutoRefresh = false;
    window_->ClientMode = true;
    window_->ServerCfg = QStringLiteral("/mnt/server/Sorva_VX.CFQ");
    window_->PrevBufPath[4] = QStringLiteral("/mnt/server/buf/04.pkc");
    window_->MenuBarVisible = false;
    window_->DbMode = TDbMode::Archive;
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));

    const TZnIniFile ini(cfq_);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Cfg.DB_Mode"), QStringLiteral("DB_Mode"), QString()), QStringLiteral("2"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sorvane-VX\\\\frm_SvDbGr"), QStringLiteral("pnl_Menu"), QString()),
              QStringLiteral("0"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Sorvane-VX\\\\frm_SvDbGr")),
              (QStringList{"pnl_Menu", "Left", "Top", "Width", "Height", "Visible"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Sorvane-VX\\\\frm_SvDbGr"), QStringLiteral("Width"), QString()),
              QStringLiteral("440"));

    window_ = std::make_unique<Tfrm_SvDbGr>();
    Cfg = TCfg();
    SetRunFolders({});
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(RunFolders()->channels, 6);
    EXPECT_EQ(window_->SortIndex, 3);
    EXPECT_FALSE(window_->AutoRefresh);
    EXPECT_TRUE(window_->ClientMode);
    EXPECT_EQ(window_->ServerCfg, QStringLiteral("/mnt/server/Sorva_VX.CFQ"));
    EXPECT_EQ(window_->PrevBufPath[4], QStringLiteral("/mnt/server/buf/04.pkc"));
    EXPECT_FALSE(window_->MenuBarVisible);
    EXPECT_EQ(window_->DbMode, TDbMode::Main); // written only, never read back
}

TEST_F(DbGrConfig, DefaultsComeFromTheRecordsNoFileSet)
{
    SetStUpCfg(home_ + QStringLiteral("absent.CFQ"));
    RegMaster().LoadStartUp();
    EXPECT_EQ(RunFolders()->ringRecords[1], 10240);
    EXPECT_EQ(RunFolders()->dbDir, home_ + QStringLiteral("db/"));
    EXPECT_EQ(window_->StatusText(), QStringLiteral("Packing is stoped"));
}

TEST_F(DbGrConfig, DamagedPasswordBlockDoesNotCostTheWindowItsKeys)
{
    writeFile(cfq_, "[Cfg.DB_Gr]\nsortByInd=4\n[Server]\nServerCFG=/srv/a.CFQ\n");
    QDir().mkpath(configHome_ + QStringLiteral("Pavex"));
    // Two bytes stand where the password block is read from.
    TZnIniFile(registryFile()).WriteString(appKey(), QStringLiteral("par.Self"), QStringLiteral("hex:0102"));
    // Makes the load below start from the files on disk and not from cached contents.
    TZnIniFile::DropCache();
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(window_->SortIndex, 4);
    EXPECT_EQ(window_->ServerCfg, QStringLiteral("/srv/a.CFQ"));
    // The damaged block leaves the password empty and a journal line naming the value, while the
    // window's keys from the other file are still taken.
    EXPECT_TRUE(Cfg.Passwords.Slot(pwExit).isEmpty());
    EXPECT_TRUE(journal().contains("par.Self"));
}

TEST_F(DbGrConfig, SortIndexOutOfRangeIsNone)
{
    writeFile(cfq_, "[Cfg.DB_Gr]\nsortByInd=9\n");
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    // 9 becomes 0, no sorting; it is not brought to the nearest valid index.
    EXPECT_EQ(window_->SortIndex, 0);
}

} // namespace

namespace {

// The order and the column widths the user chose survive a restart; widths out of reason in the file are taken
// as "fit to the content".
TEST_F(DbGrConfig, TheSortDirectionAndTheUsersColumnWidthsRoundTrip)
{
    window_->SortIndex = 2;
    window_->SortDescending = true;
    window_->ColumnWidths = {130, 0, 44};
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));
    window_ = std::make_unique<Tfrm_SvDbGr>();
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(window_->SortIndex, 2);
    EXPECT_TRUE(window_->SortDescending);
    EXPECT_EQ(window_->ColumnWidths, (std::vector<int>{130, 0, 44}));

    writeFile(cfq_, "[Cfg.DB_Gr]\ncolWidths=90,-5,abc,99999,7,60,61,62\n");
    window_ = std::make_unique<Tfrm_SvDbGr>();
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(window_->ColumnWidths, (std::vector<int>{90, 0, 0, 0, 0}));
    EXPECT_FALSE(window_->SortDescending);
}

// A click on the section sorted by turns the order round; another section, or the marker, starts ascending.
TEST_F(DbGrConfig, AHeaderClickSortsAndASecondClickTurnsTheOrderRound)
{
    const struct {
        int click;
        int index;
        bool descending;
    } steps[] = {{3, 3, false}, {3, 3, true}, {3, 3, false}, {3, 3, true}, {1, 1, false}, {0, 0, false}, {9, 0, false}};
    for (const auto& s : steps) {
        window_->ClickSortSection(s.click);
        EXPECT_EQ(window_->SortIndex, s.index) << s.click;
        EXPECT_EQ(window_->SortDescending, s.descending) << s.click;
    }
}

} // namespace
