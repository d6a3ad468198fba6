// A recorder that runs in Russian writes its journal in Russian: one event of each program part, through the
// code that writes it, comes out in the language of the time of writing (identifiers such as "VAS.Start" stay).

#include "browser/ClientMode.h"
#include "browser/Tfrm_SvDbGr.h"
#include "config/Cfg.h"
#include "config/ConfigFixture.h"
#include "config/RunMode.h"
#include "health/TAlertRoutes.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "kernel/Journal.h"
#include "maint/Tfrm_SvBkUp.h"
#include "shell/Tfrm_SysJrn.h"
#include "support/TestApp.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs each test with the additional language active and puts the default back afterwards. The
// checks read the journal file from disk, so they see what was really written.
class RussianJournal : public ConfigFixture {
protected:
    void SetUp() override
    {
        TestApp();
        ConfigFixture::SetUp();
        // Everything the parts write stays in the test's home.
        EditRunFolders([&](TRunFolders& f) { f.dbDir = home_ + QStringLiteral("db/"); });
        QDir().mkpath(home_ + QStringLiteral("db/"));
        // The dictionary is loaded before the language is switched, and a failed load ends SetUp
        // here. Misses are cleared last, so the list read at the end of the test holds only
        // lookups made after this point.
        ASSERT_TRUE(Dict().UseDictionary(QLatin1String(kLanguageFileName)));
        Dict().SetLanguage(lnAdditional);
        Dict().ClearMisses();
    }
    void TearDown() override
    {
        // Dict() is shared by the whole process, so a language left switched would carry over into
        // later tests.
        Dict().SetLanguage(lnDefault);
        ConfigFixture::TearDown();
    }

    // Reads today's file afresh on every call. A file that cannot be opened counts as empty, which
    // lets journalHas keep polling until it appears.
    static QString journal()
    {
        QFile f(DayJournalFileName(QDate::currentDate()));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Waits (with a deadline) until the journal holds `text`, handling events meanwhile.
    static bool journalHas(const QString& text)
    {
        QDeadlineTimer deadline(20000);
        while (!journal().contains(text)) {
            if (deadline.hasExpired())
                return false;
            // Work queued to this thread runs only while events are handled; a plain sleep here
            // could wait for a line that never gets written.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
};

TEST_F(RussianJournal, EachPartWritesItsLinesInRussian)
{
    Tfrm_SvDbGr db;
    TClientMode client(db);
    TAlertRoutes routes;
    Tfrm_SvBkUp backup;
    Tfrm_SysJrn journalWindow;
    const QDate day(2027, 1, 3);

    // The actions run later, in the loop, but each expected line is built with the array. RunTitle
    // therefore already gives its text in the language set by SetUp.
    struct Event {
        const char* part;
        std::function<void()> act;
        QString line; // the Russian line it writes
    };
    const Event events[] = {
        {"journal window", [&] { journalWindow.OpenToday(); }, "Просмотр системного журнала"},
        {"database window", [&] { db.TableRecovered(2, QStringLiteral("01.03.27.cds"), false); },
         "Восстановление копии-2 БД: 01.03.27.cds"},
        {"client mode", [&] { client.LeaveClientMode(); }, "Режим клиента выключен"},
        {"settings",
         [&] {
             Cfg.PassState = TPassBlockState::Unreadable;
             ReplaceStoredPasswords();
         },
         "Блок паролей \"par.Self\" заменён администратором"},
        {"health",
         [&] {
             THealthSettings s;
             s.ToJournal = false;
             s.ToDesktop = false;
             // The ftp scheme is what draws the expected line.
             s.WebhookUrl = QStringLiteral("ftp://127.0.0.1/alerts");
             routes.SetSettings(s);
             routes.Route(TAlertEvent{});
         },
         "Контроль: адрес веб-перехватчика \"ftp://127.0.0.1/alerts\" не является адресом http(s)"},
        {"backup", [&] { backup.StartBackup(QStringLiteral("Manual BackUp"), day); },
         Tfrm_SvBkUp::RunTitle(QStringLiteral("Manual BackUp"), day) + QStringLiteral(" - Стоп")},
    };
    for (const Event& e : events) {
        SCOPED_TRACE(e.part);
        e.act();
        EXPECT_TRUE(journalHas(e.line)) << journal().toStdString();
    }
    // The backup's expected line comes from RunTitle itself and would match in any language, so
    // the Russian wording is pinned here.
    EXPECT_TRUE(Tfrm_SvBkUp::RunTitle(QStringLiteral("Manual BackUp"), day).startsWith("Резервное копирование"));
    EXPECT_TRUE(journal().contains(QStringLiteral(" - Старт")));
    const QStringList misses = Dict().Misses();
    EXPECT_TRUE(misses.isEmpty()) << misses.join(QLatin1String(" | ")).toStdString();
}

} // namespace
