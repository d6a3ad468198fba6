// sorva_statshots FOLDER [en|ru]: the statistics window over a week of calls on eight channels (one of them
// silent), with its grid and its chart of hours per channel, drawn with QWidget::grab() into statistics-LANG.png.

#include "config/Cfg.h"
#include "db/DbHandshake.h"
#include "db/RecordSchema.h"
#include "db/TPVXDataSource.h"
#include "db/TPVXTable.h"
#include "i18n/LangState.h"
#include "i18n/TDict.h"
#include "maint/Tfrm_SvStat.h"
#include "maint/ui/TStatWindow.h"
#include "shell/threads/TTM.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("SORVA_HOME", home.path().toUtf8() + "/");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Sorvane-VX"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sorva_statshots FOLDER [en|ru]\n");
        return 2;
    }
    const QString out = args[1] + QLatin1Char('/');
    const QString lang = args.size() > 2 ? args[2] : QStringLiteral("en");
    QDir().mkpath(out);
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    Dict().SetLanguage(lang == QLatin1String("ru") ? 1 : 0);
    LangState::SetCurrentLanguage(lang == QLatin1String("ru") ? 1 : 0);

    CfgDefaults();
    Cfg.DB_Dir = home.path() + QStringLiteral("/db/");
    Cfg.nChnl = 8;
    QDir().mkpath(Cfg.DB_Dir);
    DbHandshake::SetLockFilePath(home.path() + QStringLiteral("/handshake.lock"));
    const QDate today = QDate::currentDate();
    QRandomGenerator rng(42);
    for (int back = 0; back < 7; ++back) {
        const QDate day = today.addDays(-back);
        TPVXDataSource ds;
        RecordSchema::Define(ds.DefFields());
        ds.SetDatabaseName(Cfg.DB_Dir);
        ds.SetTableName(RecordSchema::DayTableName(day));
        ds.Open();
        TPVXTable t;
        t.SetDataSource(&ds);
        t.SetActive(true);
        const double base = double(QDate(1899, 12, 30).daysTo(day));
        for (int i = 0; i < 60; ++i) {
            const int ch = 1 + int(rng.bounded(8));
            if (ch == 6)
                continue; // a channel without calls
            const int seconds = 30 + int(rng.bounded(ch * 120));
            t.Append();
            t.SetFieldValue(QStringLiteral("Chanel"), int32_t(ch));
            t.SetFieldValue(QStringLiteral("StartTime"), base + (8 * 3600 + i * 600) / 86400.0);
            t.SetFieldValue(QStringLiteral("LenTime"), seconds / 86400.0);
            t.SetFieldValue(QStringLiteral("StartPos"), int32_t(i * 200));
            t.SetFieldValue(QStringLiteral("LenPos"), int32_t(seconds));
            t.Post();
        }
        t.SetActive(false);
        ds.Close();
    }

    Tfrm_SvStat core;
    core.Rings = [] {
        TRingState rings;
        for (int ch = 1; ch <= MaxChannels; ++ch)
            rings.Of(ch).capacity = 1 << 24;
        return rings;
    };
    core.RevDeep = [] { return 7; };
    TStatWindow window(core);
    window.show();
    QElapsedTimer timer;
    timer.start();
    while ((core.Computing() || core.StateText() != Dict().Translate(QStringLiteral("Statistics is ready")))
           && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QString file = out + QStringLiteral("statistics-") + lang + QStringLiteral(".png");
    if (!window.grab().save(file)) {
        std::fprintf(stderr, "sorva_statshots: cannot write %s\n", file.toUtf8().constData());
        return 1;
    }
    window.close();
    return 0;
}
