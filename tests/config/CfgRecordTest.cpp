/*
 * Checks how the process-wide settings record and the run folders are filled from a configuration
 * file and written back to it. The tests load or save one Test.CFQ in the temporary home through
 * RegMaster, then read the result from Cfg and RunFolders(), which the base fixture resets around
 * each test. Tables of cases cover the two kinds of defaults, the corrections made to stored
 * values and the reports about the database folder. The remaining tests cover the round trip, a
 * damaged file, and the place of the record's sections in a saved file.
 */
#include "ConfigFixture.h"

#include "config/TCfgRecord.h"
#include "config/TRegDisp.h"
#include "kernel/ErrorNotifier.h"

#include <QFileInfo>
#include <QObject>

namespace {

class CfgRecord : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        RegMaster().MasterKey = QStringLiteral("Pavex");
        RegMaster().AppKey = QStringLiteral("<Sorvane-VX>");
        cfq_ = home_ + QStringLiteral("Test.CFQ");
    }

    void load(const QByteArray& fileText)
    {
        // Each call replaces the whole file, so keys written by an earlier case are gone and fall
        // back to their missing-key defaults.
        writeFile(cfq_, fileText);
        // A fatal assertion leaves this helper but not the calling test, so after a failed load
        // the caller's own checks still run.
        ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    }

    QString value(const QString& section, const QString& key) const
    {
        // Without the drop the value could come from the cached copy of the file instead of the
        // text that the save has put on disk.
        TZnIniFile::DropCache();
        return TZnIniFile(cfq_).ReadString(section, key, QStringLiteral("<missing>"));
    }

    // Being a member, it is constructed before SetUp runs and outlives TearDown, so dispatchers
    // made inside a test come after it.
    TCfgRecord record_; // the settings record's own dispatcher
    QString cfq_;
};

TEST_F(CfgRecord, NoFileDefaultsAndMissingKeyDefaultsDiffer)
{
    CfgDefaults();
    // One row serves both halves of the test: get reads the live record when it is called, so the
    // same function sees the values before and after the load.
    struct Field {
        const char* name;
        qint64 noFile;
        qint64 missingKey;
        qint64 (*get)();
    };
    // Both columns matter because a field may have two defaults: ringRecords[5] is 10240 after
    // CfgDefaults() alone, but 102400 once a file was loaded that lacks its key. Pack_K is
    // multiplied by 10 to fit the integer columns, so 30 stands for 3.0. Rows with equal columns
    // fix the fields where both ways agree.
    const Field fields[] = {
        {"smpCBRecs[5]", 10240, 102400, [] { return qint64(RunFolders()->ringRecords[5]); }},
        {"Pack_QF[1]", 50, 90, [] { return qint64(Cfg.Pack_QF[1]); }},
        {"recMinLen[16]", 0, 4, [] { return qint64(Cfg.recMinLen[16]); }},
        {"Pack_K[2]*10", 0, 30, [] { return qint64(Cfg.Pack_K[2] * 10); }},
        {"DBCopy1_T", 50, 10, [] { return qint64(Cfg.DBCopy1_T); }},
        {"DBCopy1_On", 0, 1, [] { return qint64(Cfg.DBCopy1_On); }},
        {"DBCopy2_N", 500, 100, [] { return qint64(Cfg.DBCopy2_N); }},
        {"nChnl", 2, 2, [] { return qint64(RunFolders()->channels); }},
        {"App_Class", 1, 1, [] { return qint64(Cfg.App_Class); }},
        {"PackThr_Prior", 3, 3, [] { return qint64(Cfg.PackThr_Prior); }},
        {"Pack_XF[9]", 32, 32, [] { return qint64(Cfg.Pack_XF[9]); }},
        {"Pack_AF[9]", 1, 1, [] { return qint64(Cfg.Pack_AF[9]); }},
        {"MaxChnl", 16, 16, [] { return qint64(Cfg.MaxChnl); }},
    };
    for (const Field& f : fields)
        EXPECT_EQ(f.get(), f.noFile) << "no file: " << f.name;
    EXPECT_EQ(RunFolders()->dbDir, home_ + QStringLiteral("db/"));
    EXPECT_EQ(Cfg.SJ_Dir, home_ + QStringLiteral("SJ/"));
    EXPECT_EQ(Cfg.TmpPlay_Dir, home_ + QStringLiteral("Tmp/Play/"));
    EXPECT_EQ(RunFolders()->rings[7], home_ + QStringLiteral("buf/07.pkc"));
    EXPECT_TRUE(Cfg.AdvPage_On);

    // The file is valid but has an unrelated section, so the load succeeds while the keys of the
    // record are missing.
    load("[Other]\nx=1\n");
    for (const Field& f : fields)
        EXPECT_EQ(f.get(), f.missingKey) << "missing key: " << f.name;
    EXPECT_EQ(RunFolders()->dbDir, home_ + QStringLiteral("db/"));
    EXPECT_EQ(RunFolders()->rings[16], home_ + QStringLiteral("buf/16.pkc"));
}

TEST_F(CfgRecord, StoredValuesAreReadWithTheirCorrections)
{
    // check is a std::function and not a plain pointer because one of the cases captures this to
    // reach home_.
    struct Case {
        const char* name;
        QByteArray text;
        std::function<void()> check;
    };
    // The DB_Dir rows show how a path is cut: "/rec/db/" stays whole, "/rec/db" loses what follows
    // the last separator and gives "/rec/", and "db" has no folder part, so the default stays.
    // "/dev/zero" exists as a device and is kept whole with a separator added, not shortened to
    // "/dev/". The nChnl rows show clamping to 1..16: 99 gives 16, 0 gives 1 and 5 stays.
    const Case cases[] = {
        {"DB_Dir with separator", "[<Sorvane>\\Cfg]\nDB_Dir=/rec/db/\n",
         [] { EXPECT_EQ(RunFolders()->dbDir, QStringLiteral("/rec/db/")); }},
        {"DB_Dir without separator drops its last part", "[<Sorvane>\\Cfg]\nDB_Dir=/rec/db\n",
         [] { EXPECT_EQ(RunFolders()->dbDir, QStringLiteral("/rec/")); }},
        {"DB_Dir without any folder keeps the default", "[<Sorvane>\\Cfg]\nDB_Dir=db\n",
         [this] { EXPECT_EQ(RunFolders()->dbDir, home_ + QStringLiteral("db/")); }},
        {"DB_Dir naming a device is no folder and not its folder either", "[<Sorvane>\\Cfg]\nDB_Dir=/dev/zero\n",
         [] { EXPECT_EQ(RunFolders()->dbDir, QStringLiteral("/dev/zero/")); }},
        {"MaxChnl is always 16", "[<Sorvane>\\Cfg]\nMaxChnl=4\n", [] { EXPECT_EQ(Cfg.MaxChnl, 16); }},
        {"Pack_XF is always 32", "[Cfg.Pack_XF]\n1=64\n", [] { EXPECT_EQ(Cfg.Pack_XF[1], 32); }},
        {"Pack_K with a comma", "[Cfg.Pack_K]\n1=2,5\n", [] { EXPECT_DOUBLE_EQ(Cfg.Pack_K[1], 2.5); }},
        {"Pack_K not a number", "[Cfg.Pack_K]\n1=abc\n", [] { EXPECT_DOUBLE_EQ(Cfg.Pack_K[1], 3.0); }},
        {"Pack_K in the stored form", "[Cfg.Pack_K]\n3= 1.25000000000000E+0000\n",
         [] { EXPECT_DOUBLE_EQ(Cfg.Pack_K[3], 1.25); }},
        {"channel count beyond the arrays", "[<Sorvane>\\Cfg]\nnChnl=99\n",
         [] { EXPECT_EQ(RunFolders()->channels, 16); }},
        {"channel count zero", "[<Sorvane>\\Cfg]\nnChnl=0\n", [] { EXPECT_EQ(RunFolders()->channels, 1); }},
        {"channel count in range", "[<Sorvane>\\Cfg]\nnChnl=5\n", [] { EXPECT_EQ(RunFolders()->channels, 5); }},
        {"section names ignore case", "[<SORVANE>\\cfg]\nnchnl=7\n[cfg.pack_qf]\n2=77\n",
         [] {
             // Section and key were both written in another case than the one a save uses, and the
             // values must still be found.
             EXPECT_EQ(RunFolders()->channels, 7);
             EXPECT_EQ(Cfg.Pack_QF[2], 77);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.text);
        c.check();
    }
}

// A database folder that names a file, a device or a FIFO is said at load, naming what stands there; a
// folder (existing or to be made) says nothing.
TEST_F(CfgRecord, DatabaseFolderThatIsNoFolderIsReported)
{
    QStringList shown;
    // Step and details are joined into one entry, so the size of the list is the number of
    // reports.
    const ErrorHandler previous = SetErrorHandler(
        [&](const QString& step, const QString& details) { shown << step + QStringLiteral(": ") + details; });
    writeFile(home_ + QStringLiteral("plain"), "x");
    struct Case {
        QString dbDir;
        const char* said; // empty: nothing
    };
    // The file "plain" is given with and without a trailing separator because both spellings must
    // be recognised as a file. "newdb/" does not exist when it is loaded, and that alone is no
    // reason for a report.
    const Case cases[] = {
        {QStringLiteral("/dev/zero"), "is not a folder (it is a device)"},
        {home_ + QStringLiteral("plain"), "is not a folder (it is a file)"},
        {home_ + QStringLiteral("plain/"), "is not a folder (it is a file)"},
        {home_ + QStringLiteral("newdb/"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbDir.toStdString());
        // Reports of the previous case must go, or the count of exactly one below would include
        // them.
        shown.clear();
        load("[<Sorvane>\\Cfg]\nDB_Dir=" + c.dbDir.toUtf8() + "\n");
        if (*c.said) {
            ASSERT_EQ(shown.size(), 1) << shown.join(QLatin1Char('|')).toStdString();
            EXPECT_TRUE(shown.first().contains(QLatin1String(c.said))) << shown.first().toStdString();
            // One trailing separator is taken off before one is added, so "plain" and "plain/"
            // both expect ".../plain/". The unusable path is kept as named; falling back to its
            // parent would silently put the database in another folder.
            const QString named = c.dbDir.endsWith(QLatin1Char('/')) ? c.dbDir.chopped(1) : c.dbDir;
            EXPECT_EQ(RunFolders()->dbDir, named + QLatin1Char('/')) << "never the folder around it";
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        }
    }
    SetErrorHandler(previous);
}

TEST_F(CfgRecord, SaveThenLoadGivesTheSameRecord)
{
    // Starts from full defaults, then gives the stored fields values that mostly differ from them,
    // so that a field lost on the way shows up as a default.
    CfgDefaults();
    EditRunFolders([&](TRunFolders& f) { f.dbDir = QStringLiteral("/data/rec/db/"); });
    Cfg.WavDir = QStringLiteral("/data/wav/");
    Cfg.App_Class = 0;
    Cfg.PackThr_Prior = 5;
    Cfg.extPlr_On = true;
    Cfg.extPlr_Path = QStringLiteral("/usr/bin/player with space");
    EditRunFolders([&](TRunFolders& f) { f.channels = 12; });
    Cfg.DBCopy1_T = 7;
    Cfg.DBCopy1_On = true;
    Cfg.DBCopy2_N = 70;
    Cfg.DBCopy2_On = true;
    // Values depend on the channel number, so an entry stored under the wrong index is noticed.
    // Channel 8, for example, gets ch8.pkc, 1008 records, method 3, QF 18, AF 3 and K 1.0. Index 0
    // is left alone, since channels count from 1. Multiples of 0.125 are exact in binary, which
    // lets Pack_K be compared with plain equality after the trip through text.
    for (int c = 1; c <= MaxChannels; ++c) {
        EditRunFolders([&](TRunFolders& f) { f.rings[c] = QStringLiteral("/data/buf/ch%1.pkc").arg(c); });
        EditRunFolders([&](TRunFolders& f) { f.ringRecords[c] = 1000 + c; });
        Cfg.Pack_Meth[c] = c % 5;
        Cfg.Pack_QF[c] = 10 + c;
        Cfg.Pack_AF[c] = 1 + c % 3;
        Cfg.Pack_K[c] = 0.125 * c;
        Cfg.recMinLen[c] = c;
    }
    Cfg.Passwords.SetSlot(pwStartStop, QStringLiteral("rec"));
    // Both are copies by value, taken before the live objects are wiped below.
    const TCfg saved = Cfg;
    const TRunFolders savedFolders = *RunFolders();

    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(value(QStringLiteral("Cfg"), QStringLiteral("AutoSave")), QStringLiteral("1"));
    EXPECT_EQ(value(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("nChnl")), QStringLiteral("12"));
    EXPECT_EQ(value(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("MaxChnl")), QStringLiteral("16"));
    EXPECT_EQ(value(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("DBCopy2_On")), QStringLiteral("1"));
    // Channel 8 holds 0.125 * 8 = 1, written with 14 decimals and a four-digit exponent whatever
    // the locale of the number's input form.
    EXPECT_EQ(value(QStringLiteral("Cfg.Pack_K"), QStringLiteral("8")), QStringLiteral("1.00000000000000E+0000"));
    EXPECT_EQ(value(QStringLiteral("Cfg.Pack_XF"), QStringLiteral("16")), QStringLiteral("32"));
    // Fields that are not stored stay out of the file.
    EXPECT_EQ(value(QStringLiteral("<Sorvane>\\Cfg"), QStringLiteral("SJ_Dir")), QStringLiteral("<missing>"));
    // The password must not stand in the file as plain text. The line end in the pattern matters:
    // "/data/rec/db/" also contains "rec", but not at the end of a line.
    EXPECT_FALSE(readFile(cfq_).contains("rec\n"));

    // Wipes the live record, so the comparisons below can succeed only with what the load brings
    // back from the file.
    Cfg = TCfg();
    SetRunFolders({});
    SetRunFolders({});
    ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq_));
    EXPECT_EQ(RunFolders()->dbDir, savedFolders.dbDir);
    EXPECT_EQ(Cfg.WavDir, saved.WavDir);
    EXPECT_EQ(Cfg.App_Class, saved.App_Class);
    EXPECT_EQ(Cfg.PackThr_Prior, saved.PackThr_Prior);
    EXPECT_EQ(Cfg.extPlr_On, saved.extPlr_On);
    EXPECT_EQ(Cfg.extPlr_Path, saved.extPlr_Path);
    EXPECT_EQ(RunFolders()->channels, savedFolders.channels);
    EXPECT_EQ(Cfg.DBCopy1_T, saved.DBCopy1_T);
    EXPECT_EQ(Cfg.DBCopy1_On, saved.DBCopy1_On);
    EXPECT_EQ(Cfg.DBCopy2_N, saved.DBCopy2_N);
    EXPECT_EQ(Cfg.DBCopy2_On, saved.DBCopy2_On);
    EXPECT_EQ(RunFolders()->rings, savedFolders.rings);
    EXPECT_EQ(RunFolders()->ringRecords, savedFolders.ringRecords);
    EXPECT_EQ(Cfg.Pack_Meth, saved.Pack_Meth);
    EXPECT_EQ(Cfg.Pack_QF, saved.Pack_QF);
    EXPECT_EQ(Cfg.Pack_AF, saved.Pack_AF);
    EXPECT_EQ(Cfg.Pack_K, saved.Pack_K);
    EXPECT_EQ(Cfg.recMinLen, saved.recMinLen);
    // The password survives the round trip although its plain text was not found in the file
    // above.
    EXPECT_EQ(Cfg.Passwords.Slot(pwStartStop), QStringLiteral("rec"));
}

TEST_F(CfgRecord, BinaryGarbageGivesTheMissingKeyDefaults)
{
    // 7919 is 239 modulo 256, an odd step, so the 4096 bytes run through all 256 values sixteen
    // times. Zero bytes, line ends, brackets and equals signs are therefore among them.
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(char((i * 7919) & 0xff));
    // The helper also asserts that LoadConfig returns true, so unreadable content is not a failed
    // load.
    load(garbage);
    EXPECT_EQ(RunFolders()->channels, 2);
    // 102400 is the missing-key default; the no-file default would be 10240, so this line tells
    // the two paths apart.
    EXPECT_EQ(RunFolders()->ringRecords[1], 102400);
    EXPECT_EQ(RunFolders()->dbDir, home_ + QStringLiteral("db/"));
}

TEST_F(CfgRecord, TheJournalFollowsTheRecordsJournalFolder)
{
    CfgDefaults();
    EXPECT_EQ(JournalFolder(), home_ + QStringLiteral("SJ/"));
}

// The record's dispatcher is no window: a save writes the record's sections and no bounds of its own, and a
// window made after it is saved after the record, as when the database window carried it.
TEST_F(CfgRecord, TheRecordKeepsNoWindowSectionAndGoesBeforeTheWindowAfterIt)
{
    QObject owner;
    owner.setObjectName(QStringLiteral("frm_After"));
    TRegDisp window(&owner);
    // The window needs something to save, or its section would be absent and there would be no
    // order to compare.
    window.SavePos = true;
    window.OnCfgSave = [](TRegDisp*) {};
    CfgDefaults();
    ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq_));
    TZnIniFile::DropCache();
    const QStringList sections = TZnIniFile(cfq_).ReadSections();
    // filter() matches substrings, so a section that merely contains the name would be caught too.
    EXPECT_TRUE(sections.filter(QStringLiteral("CfgRecord")).isEmpty()) << sections.join(u' ').toStdString();
    const qsizetype record = sections.indexOf(QStringLiteral("<Sorvane>\\Cfg"));
    const qsizetype after = sections.indexOf(window.WindowSection());
    // indexOf gives -1 for an absent section, and -1 would pass the "less than" check below, so
    // presence is asserted first.
    ASSERT_GE(record, 0) << sections.join(u' ').toStdString();
    ASSERT_GE(after, 0) << sections.join(u' ').toStdString();
    EXPECT_LT(record, after);
}

} // namespace
