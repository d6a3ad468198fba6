// Every stored number is brought into its editor's range when the configuration is loaded, and what the windows
// then save is the value in range.

#include "ConfigFixture.h"

#include "config/SettingRanges.h"
#include "config/TRegDisp.h"

#include <QObject>

namespace {

// A window that reads one value as text when loaded and writes back what it read when saved.
class EchoWindow {
public:
    EchoWindow(const QString& section, const QString& key)
    {
        owner.setObjectName(QStringLiteral("frm_Echo"));
        disp = new TRegDisp(&owner);
        disp->OnCfgLoad = [this, section, key](TRegDisp* s) { seen = s->Ini()->ReadString(section, key, QString()); };
        disp->OnCfgSave = [this, section, key](TRegDisp* s) { s->Ini()->WriteString(section, key, seen); };
    }
    QObject owner;
    TRegDisp* disp = nullptr;
    QString seen;
};

class SettingRanges : public ConfigFixture {};

TEST_F(SettingRanges, NumbersAreLoadedAndSavedWithinTheirEditorsRange)
{
    struct Case {
        const char* section;
        const char* key;
        QByteArray fileText; // the rest of the file
        const char* stored;
        const char* loaded;
    };
    const Case cases[] = {
        {"Cfg.VX.SectCount", "1", "[Cfg.VX.SectSize]\n1=5\n", "2147483647", "24"}, // a 120-minute cache at most
        {"Cfg.VX.SectCount", "1", "[Cfg.VX.SectSize]\n1=60\n", "4", "2"},
        {"Cfg.VX.SectCount", "1", "[Cfg.VX.SectSize]\n1=999\n", "4", "2"}, // the section length is 60 first
        {"Cfg.VX.SectCount", "2", "", "2147483647", "24"}, // the default length is 5
        {"Cfg.VX.SectCount", "3", "", "0", "1"},
        {"Cfg.VX.SectSize", "1", "", "0", "1"},
        {"Cfg.VX.Delay", "16", "", "-5", "1"},
        {"Cfg.VX.Sencitivity", "1", "", "-1000", "-100"},
        {"Cfg.VX.Sencitivity", "1", "", "50", "0"},
        {"Cfg.VX.RecState", "1", "", "7", "0"},
        {"Cfg.VX.vx_Joy_ID", "4", "", "99", "16"},
        {"Cfg.smpCBRecs", "5", "", "2147483647", "10239898"},
        {"Cfg.smpCBRecs", "5", "", "0", "102"},
        {"Cfg.Pack_Meth", "1", "", "9", "0"},
        {"Cfg.Pack_QF", "1", "", "-3", "0"},
        {"Cfg.Pack_AF", "1", "", "0", "1"},
        {"Cfg.recMinLen", "1", "", "9999999", "100000"},
        {"<Sorvane>\\Cfg", "nChnl", "", "99", "16"},
        {"<Sorvane>\\Cfg", "PackThr_Prior", "", "77", "3"},
        {"<Sorvane>\\Cfg", "DBCopy1_T", "", "0", "1"},
        {"Cfg.Main", "NoAct_Min", "", "1E300", " 1.44000000000000E+0003"},
        {"Cfg.DB_Gr", "sortByInd", "", "9", "0"},
        {"Sorvane-VX\\\\frm_SvDbGr", "Width", "", "99999999", "32767"},
        {"Cfg.VX.SectSize", "1", "", "abc", "abc"}, // not a number: the reader's default applies
        {"Cfg.VX.SectSize", "1", "", "$10", "$10"}, // in range as it is: left as written
        {"Cfg.VX", "Freq", "", "2147483647", "2147483647"}, // stored and loaded unchanged
    };
    const QString cfq = home_ + QStringLiteral("Ranges.CFQ");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.key + "=" + c.stored);
        EchoWindow window(QString::fromLatin1(c.section), QString::fromLatin1(c.key));
        const QByteArray text = c.fileText + "[" + QByteArray(c.section) + "]\n" + c.key + "=" + c.stored + "\n";
        writeFile(cfq, text);
        const QByteArray journalBefore = journal();
        ASSERT_TRUE(RegMaster().LoadConfig(QStringLiteral("StartUp"), cfq));
        EXPECT_EQ(window.seen, QString::fromLatin1(c.loaded));
        EXPECT_EQ(readFile(cfq), text) << "a load never writes";
        const bool changed = QByteArray(c.stored) != QByteArray(c.loaded);
        EXPECT_EQ(journal().mid(journalBefore.size()).contains("out of its range"), changed);

        ASSERT_TRUE(RegMaster().SaveConfig(QStringLiteral("StartUp"), cfq));
        TZnIniFile::DropCache();
        EXPECT_EQ(TZnIniFile(cfq).ReadString(QString::fromLatin1(c.section), QString::fromLatin1(c.key), QString()),
                  QString::fromLatin1(c.loaded).trimmed());
    }
}

TEST_F(SettingRanges, EditorsFindTheirBoundsInTheTable)
{
    const TSettingRange* count = FindSettingRange(QStringLiteral("cfg.vx.sectcount"), QStringLiteral("7"));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->max, 120);
    EXPECT_STREQ(count->per, "Cfg.VX.SectSize");
    const TSettingRange* width = FindSettingRange(QStringLiteral("Sorvane-VX\\\\frm_SvMain"), QStringLiteral("Width"));
    ASSERT_NE(width, nullptr);
    EXPECT_EQ(width->max, 32767);
    EXPECT_EQ(FindSettingRange(QStringLiteral("Cfg.VX"), QStringLiteral("DevFile0")), nullptr);
}

} // namespace
