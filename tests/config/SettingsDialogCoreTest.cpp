// The settings dialog's core: pages and the administrator gate, the Storage page's arithmetic and pack method
// menu, the password boxes' slots, typed values refused with their range, and the close sequence.

#include "ConfigFixture.h"
#include "config/Tfrm_SvOpt.h"
#include "SettingsTargetsStub.h"
#include "TestPrompt.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"

#include <QDate>
#include <QScopeGuard>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace {

class SettingsCore : public ConfigFixture {
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        CfgDefaults();
        // Four channels to begin with, so that a test can lower the count and see channels
        // trimmed.
        EditRunFolders([&](TRunFolders& f) { f.channels = 4; });
        recorder_.Calls = &calls_;
        // Counts the questions asked and accepts only an exact match, upper and lower case
        // included.
        prompt_ = std::make_unique<TTestPrompt>([this](const QString&, const QString& expected) {
            ++prompts_;
            return typed_ == expected;
        });
    }

    QStringList calls_;
    TRecorderSettingsStub recorder_;
    // The callback writes to calls_, which is declared earlier and therefore already exists when
    // the stub is built.
    TMainWindowLayoutStub layout_{[this] { calls_ << QStringLiteral("relayout"); }};
    bool& client_ = recorder_.Client;
    Tfrm_SvOpt opt_;
    QString typed_;
    int prompts_ = 0;
    // Held by pointer so that a test can take the prompt away. As the last member it is destroyed
    // first, before the counters that its callback uses.
    std::unique_ptr<TTestPrompt> prompt_;
};

TEST_F(SettingsCore, ChannelCountLoweredTrimsChannelsThenRelayouts)
{
    ASSERT_TRUE(opt_.SetChannelCount(2));
    EXPECT_EQ(RunFolders()->channels, 2);
    // The order matters: the channels are trimmed and the database told before the main window
    // lays itself out for the new count.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("trim"), QStringLiteral("db"), QStringLiteral("relayout")}));

    calls_.clear();
    ASSERT_TRUE(opt_.SetChannelCount(2));
    EXPECT_TRUE(calls_.isEmpty()) << "the same count changes nothing";

    QString problem;
    // 17 is one above the range 1 .. 16. A refusal returns false, stores nothing, calls nobody,
    // and names the setting and its range in the text.
    EXPECT_FALSE(opt_.SetChannelCount(17, &problem));
    EXPECT_EQ(RunFolders()->channels, 2) << "the stored count stays";
    EXPECT_TRUE(problem.contains(QLatin1String("Channels"))) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String("1 .. 16"))) << problem.toStdString();
    EXPECT_FALSE(opt_.SetChannelCount(0));
    EXPECT_TRUE(calls_.isEmpty());
}

TEST_F(SettingsCore, StorageEstimateForEachMethod)
{
    struct Case {
        int method;
        double mb;
        const char* hours;
        double factor;
    };
    // The hours grow with the factor: 100 MB give 3.64 at factor 1, 7.28 at 2, 14.56 at 4 and
    // 29.12 at 8. Method 1 has no fixed factor, so it stores -1 and shows question marks instead
    // of a number.
    const Case cases[] = {
        {0, 100, "3.64", 1.0},  {1, 100, "???", -1.0},  {2, 100, "7.28", 2.0}, {3, 100, "29.12", 8.0},
        {4, 100, "29.12", 8.0}, {5, 100, "14.56", 4.0}, {2, 0.1, "0.01", 2.0}, {0, 10, "0.36", 1.0},
    };
    // SetPackMethod and EstimateText take no channel here; they work on the one chosen by this
    // call.
    opt_.SetTuneChannel(3);
    for (const Case& c : cases) {
        ASSERT_TRUE(opt_.SetCacheMB(3, c.mb)) << c.mb;
        ASSERT_TRUE(opt_.SetPackMethod(c.method)) << c.method;
        EXPECT_EQ(opt_.EstimateText(), QLatin1String(c.hours)) << "method " << c.method << ", " << c.mb << " MB";
        EXPECT_EQ(Cfg.Pack_K[3], c.factor) << "the capacity factor goes into Pack_K";
        // A size in MB becomes 1024 records per MB, rounded: 100 gives 102400, and 0.1 gives 102
        // from 102.4.
        EXPECT_EQ(RunFolders()->ringRecords[3], qRound(c.mb * 1024));
    }
    // The last row used method 0, so that is what channel 3 is left with.
    EXPECT_EQ(Cfg.Pack_Meth[3], 0);
    EXPECT_EQ(Cfg.Pack_Meth[2], 0) << "only the adjusted channel changes";
}

TEST_F(SettingsCore, PackMethodMenuGreysCodecsThatCannotConvert)
{
    recorder_.ConvertsCode = [](int code) { return code == 4900; };
    // With 4900 as the only code that converts, methods 0, 1 and 3 stay open, and 2, 4 and 5 are
    // greyed.
    const bool expected[] = {true, true, false, true, false, false};
    for (int m = 0; m < 6; ++m)
        EXPECT_EQ(opt_.PackMethodEnabled(m), expected[m]) << m;
    opt_.SetTuneChannel(1);
    // A greyed method is refused by the setter too, not only in the menu, and the stored method
    // stays at 0.
    EXPECT_FALSE(opt_.SetPackMethod(2));
    EXPECT_EQ(Cfg.Pack_Meth[1], 0);
    EXPECT_TRUE(opt_.SetPackMethod(3));
    EXPECT_FALSE(opt_.QualityEditable());
    EXPECT_TRUE(opt_.SetPackMethod(1));
    EXPECT_TRUE(opt_.QualityEditable()) << "quality and tuning belong to the picture method";
    EXPECT_EQ(QString::fromLatin1(PackMethodMenu[4].caption), QStringLiteral("MPEG Layer-3      1KB/s"));
}

// In Russian the rates' unit and the estimate's decimal comma follow the language and the locale.
TEST_F(SettingsCore, UnitsAndNumbersInTheUsersLanguage)
{
    ASSERT_TRUE(Dict().UseDictionary(QStringLiteral(SORVA_SOURCE_DIR "/share/lng/SvVX.lng")));
    // The dictionary is shared by the whole process, so the language is put back on every way out,
    // including a failed ASSERT.
    const auto english = qScopeGuard([] { Dict().SetLanguage(0); });
    EXPECT_EQ(PackMethodCaption(4), QStringLiteral("MPEG Layer-3      1KB/s"));
    Dict().SetLanguage(1);
    EXPECT_EQ(PackMethodCaption(4), QStringLiteral("MPEG Layer-3      1КБ/с"));
    EXPECT_EQ(PackMethodCaption(1), QStringLiteral("Pavex SMP      1-6КБ/с"));
    // The methods are numbered 0 to 5; a number past the end gives an empty caption and no
    // failure.
    EXPECT_EQ(PackMethodCaption(6), QString());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(Tfrm_SvOpt::EstimateText(0, 100, russian), QStringLiteral("3,64"));
    // Language 1 is still chosen here, yet the point stays: the decimal sign follows the locale
    // passed in, not the dictionary.
    EXPECT_EQ(Tfrm_SvOpt::EstimateText(0, 100), QStringLiteral("3.64"));
    EXPECT_EQ(Tfrm_SvOpt::EstimateText(1, 100, russian), QStringLiteral("???"));
}

TEST_F(SettingsCore, CacheSizeAndFolder)
{
    QList<int> deleted;
    // Notes the channel in place of deleting a file, so the test can tell when a change would
    // throw a cache away.
    recorder_.DeleteCache = [&deleted](int ch) {
        deleted << ch;
        return true;
    };
    QString problem;
    const qint32 before = RunFolders()->ringRecords[2];
    EXPECT_FALSE(opt_.SetCacheMB(2, 0.05, &problem));
    EXPECT_TRUE(problem.contains(QLatin1String("0.1 .. 9999.9"))) << problem.toStdString();
    EXPECT_EQ(RunFolders()->ringRecords[2], before);
    EXPECT_TRUE(deleted.isEmpty()) << "a refused size keeps the cache";

    ASSERT_TRUE(opt_.SetCacheMB(2, 12.5));
    // 12.5 MB times 1024 is 12800 records. The new size also discards the channel's old cache,
    // once.
    EXPECT_EQ(RunFolders()->ringRecords[2], 12800);
    EXPECT_EQ(deleted, QList<int>{2});

    EXPECT_EQ(Tfrm_SvOpt::CacheFileFor(QStringLiteral("/data/cache/"), 3), QStringLiteral("/data/cache/3.pkc"));
    // The slash at the end of the folder may be missing; the path comes out the same way, with the
    // channel number as file name.
    EXPECT_EQ(Tfrm_SvOpt::CacheFileFor(QStringLiteral("/data/cache"), 12), QStringLiteral("/data/cache/12.pkc"));
    opt_.SetCacheFolder(3, QStringLiteral("/data/cache/"));
    EXPECT_EQ(RunFolders()->rings[3], QStringLiteral("/data/cache/3.pkc"));
    // Moving the ring to a folder discards the cache of channel 3 as well, after the earlier one
    // of channel 2.
    EXPECT_EQ(deleted, (QList<int>{2, 3}));
}

TEST_F(SettingsCore, PackThreadCopiesAChannelWhileTheDialogChangesIt)
{
    // The pack thread reads a channel's ring and pack settings while the dialog edits them: every copy it takes
    // is one whole value, never a string being replaced under it.
    const QString folders[] = {QStringLiteral("/data/cache-a/"), QStringLiteral("/data/cache-bb/")};
    // The two paths differ in length as well as in text, so a string caught half replaced would
    // match neither.
    const QString rings[] = {Tfrm_SvOpt::CacheFileFor(folders[0], 3), Tfrm_SvOpt::CacheFileFor(folders[1], 3)};
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // One of the two values before the reader starts: what stood there before is neither.
    opt_.SetCacheFolder(3, folders[0]);
    std::thread reader([&] {
        while (!done.load()) {
            const TChannelPackSettings s = ChannelPackSettings(3);
            if (s.ring != rings[0] && s.ring != rings[1])
                ++torn;
        }
    });
    for (int i = 0; i < 20000; ++i) {
        opt_.SetCacheFolder(3, folders[i % 2]);
        ASSERT_TRUE(opt_.SetQuality(3, 10 + i % 80));
    }
    // The reader loops until this flag is set, so it must come before the join, which would
    // otherwise wait forever.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(ChannelPackSettings(3).ring, rings[1]);
    // The last round has i = 19999: it is odd, so the second folder stays, and 19999 % 80 is 79,
    // which gives quality 89.
    EXPECT_EQ(ChannelPackSettings(3).quality, 10 + 19999 % 80);
    // Channels count from 1, so 0 answers with empty settings.
    EXPECT_TRUE(ChannelPackSettings(0).ring.isEmpty());
}

TEST_F(SettingsCore, AdministratorGateRefusesAWrongPasswordAndLeavesThePage)
{
    // An empty slot lets through without a prompt.
    EXPECT_EQ(opt_.EnterPage(TOptPage::Passwords), TOptPage::Passwords);
    EXPECT_EQ(prompts_, 0);

    Cfg.Passwords.SetSlot(pwAdministrator, QStringLiteral("Admin"));
    // Differs from the stored password only in the case of one letter, and that is enough to be
    // refused.
    typed_ = QStringLiteral("admin");
    // A refused page is answered with the Common page, so the caller shows whatever page is
    // returned.
    EXPECT_EQ(opt_.EnterPage(TOptPage::Passwords), TOptPage::Common);
    EXPECT_EQ(opt_.EnterPage(TOptPage::Advanced), TOptPage::Common);
    bool reserved = false;
    recorder_.InitCache = [&reserved](int) { return reserved = true; };
    EXPECT_FALSE(opt_.Reserve());
    EXPECT_FALSE(reserved);
    // Two pages and Reserve asked once each: a wrong answer is not remembered, and the next
    // protected step asks again.
    EXPECT_EQ(prompts_, 3);
    EXPECT_EQ(opt_.EnterPage(TOptPage::Storage), TOptPage::Storage) << "other pages need no password";

    typed_ = QStringLiteral("Admin");
    EXPECT_EQ(opt_.EnterPage(TOptPage::Passwords), TOptPage::Passwords);
    EXPECT_TRUE(opt_.Reserve());
    EXPECT_TRUE(reserved);

    // Without a way to ask, a protected page stays closed.
    prompt_.reset();
    // The right answers given above do not help: no visit was begun with Opened, so no pass is
    // held.
    EXPECT_EQ(opt_.EnterPage(TOptPage::Advanced), TOptPage::Common);
}

// One visit of the dialog asks the administrator password once: its pages and Reserve share the pass, and the
// next visit asks again.
TEST_F(SettingsCore, OneVisitAsksTheAdministratorPasswordOnce)
{
    Cfg.Passwords.SetSlot(pwAdministrator, QStringLiteral("Admin"));
    typed_ = QStringLiteral("Admin");
    recorder_.InitCache = [](int) { return true; };
    opt_.Opened();
    EXPECT_EQ(opt_.EnterPage(TOptPage::Passwords), TOptPage::Passwords);
    EXPECT_EQ(opt_.EnterPage(TOptPage::Advanced), TOptPage::Advanced);
    EXPECT_TRUE(opt_.Reserve());
    // Three protected steps, one question: the first right answer holds until Close.
    EXPECT_EQ(prompts_, 1);
    opt_.Close();
    opt_.Opened();
    EXPECT_EQ(opt_.EnterPage(TOptPage::Passwords), TOptPage::Passwords);
    // Close ended the pass, so the second visit raises the count from 1 to 2.
    EXPECT_EQ(prompts_, 2);
    opt_.Close();
}

TEST_F(SettingsCore, ClientModeHidesRecordingAndDatabasePages)
{
    // The Advanced page has a switch of its own, which must be on for the loop to find all pages
    // visible.
    Cfg.AdvPage_On = true;
    for (int p = 0; p < OptPageCount; ++p)
        EXPECT_TRUE(opt_.PageVisible(TOptPage(p))) << p;
    client_ = true;
    EXPECT_FALSE(opt_.PageVisible(TOptPage::Recording));
    EXPECT_FALSE(opt_.PageVisible(TOptPage::Database));
    EXPECT_TRUE(opt_.PageVisible(TOptPage::Storage));
    // Entering a hidden page falls back to Common, just as a refused password does.
    EXPECT_EQ(opt_.EnterPage(TOptPage::Recording), TOptPage::Common);
    Cfg.AdvPage_On = false;
    EXPECT_FALSE(opt_.PageVisible(TOptPage::Advanced));
}

TEST_F(SettingsCore, PasswordBoxesEditTheirSlotsByTabOrder)
{
    // Indexed by tab order: box 0 edits slot 11, box 1 slot 1, and box 11 slot 0. Slots 9 and 10
    // have no box, so they must still be empty at the end.
    const int slots[] = {11, 1, 12, 2, 3, 8, 4, 5, 6, 7, 13, 0};
    for (int tab = 0; tab < 12; ++tab) {
        EXPECT_EQ(Tfrm_SvOpt::SlotOfBox(tab), slots[tab]) << tab;
        opt_.SetPassword(tab, QStringLiteral("pw%1").arg(tab));
    }
    // Read back in a second loop, after all boxes are written; if two boxes shared a slot, the
    // later text would have replaced the earlier one.
    for (int tab = 0; tab < 12; ++tab)
        EXPECT_EQ(Cfg.Passwords.Slot(slots[tab]), QStringLiteral("pw%1").arg(tab));
    EXPECT_TRUE(Cfg.Passwords.Slot(9).isEmpty());
    EXPECT_TRUE(Cfg.Passwords.Slot(10).isEmpty());
    opt_.SetPassword(0, QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(opt_.Password(0), QStringLiteral("abcdefghijklmnopqrst")) << "cut to 20 characters";
    EXPECT_EQ(Tfrm_SvOpt::SlotOfBox(12), -1);
}

TEST_F(SettingsCore, CloseAppliesRelayoutsAndSavesOnceAndJournalsTheEntry)
{
    opt_.Opened();
    EXPECT_TRUE(Tfrm_SvOpt::SettingsOpen());
    opt_.Close();
    EXPECT_FALSE(Tfrm_SvOpt::SettingsOpen());
    // The database settings are applied and the window laid out before the save, which comes last
    // and once.
    EXPECT_EQ(calls_, (QStringList{QStringLiteral("db"), QStringLiteral("relayout"), QStringLiteral("save")}));
    opt_.Close();
    EXPECT_EQ(calls_.size(), 3) << "a second close does nothing";

    QFile journal(DayJournalFileName(QDate::currentDate()));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    EXPECT_TRUE(journal.readAll().contains("Entering to settings"));
}

TEST_F(SettingsCore, PrioritiesAndCopyCountsAreChecked)
{
    EXPECT_TRUE(opt_.SetAppClass(2));
    EXPECT_EQ(Cfg.App_Class, 2);
    EXPECT_FALSE(opt_.SetAppClass(3));
    EXPECT_EQ(Cfg.App_Class, 2);
    EXPECT_TRUE(opt_.SetPackThreadPriority(6));
    // 6 is the highest priority accepted; 7 is refused and leaves the 6 in place.
    EXPECT_FALSE(opt_.SetPackThreadPriority(7));
    EXPECT_EQ(Cfg.PackThr_Prior, 6);

    QString problem;
    const int before = Cfg.DBCopy1_T;
    // The first argument picks the copy: 1 goes to DBCopy1_T and 2 to DBCopy2_N. Zero is below the
    // range, so nothing is stored.
    EXPECT_FALSE(opt_.SetCopyCount(1, 0, &problem));
    EXPECT_EQ(Cfg.DBCopy1_T, before);
    EXPECT_TRUE(problem.contains(QLatin1String("1 .. 1000000"))) << problem.toStdString();
    EXPECT_TRUE(opt_.SetCopyCount(2, 250));
    EXPECT_EQ(Cfg.DBCopy2_N, 250);
    // One entry for two calls: the refused count never reached the recorder.
    EXPECT_EQ(calls_, QStringList{QStringLiteral("db")});
}

} // namespace

namespace {

// Without the recorder's side registered, the settings record still changes; what only the recorder can do is
// refused, and the journal says once why.
TEST_F(SettingsCore, WithoutTheRecorderChangesAreJournalledNotLostSilently)
{
    // Only the recorder's side is taken away; the layout stub stays, which is why a relayout is
    // still expected below.
    recorder_.Registration.Reset();
    opt_.Opened();
    EXPECT_TRUE(opt_.SetChannelCount(3));
    EXPECT_EQ(RunFolders()->channels, 3);
    EXPECT_TRUE(opt_.SetCopyCount(1, 10));
    EXPECT_FALSE(opt_.Reserve());
    EXPECT_FALSE(opt_.ClientModeAvailable());
    EXPECT_FALSE(opt_.TuneAvailable());
    EXPECT_EQ(calls_, QStringList{QStringLiteral("relayout")}) << "the main window still follows";

    QFile journal(DayJournalFileName(QDate::currentDate()));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(journal.readAll());
    // Several steps above needed the recorder, but the reason is written once and not for each of
    // them.
    EXPECT_EQ(text.count(QStringLiteral("Settings: the recorder is not connected; its values stay as they are")), 1)
        << text.toStdString();
}

} // namespace
