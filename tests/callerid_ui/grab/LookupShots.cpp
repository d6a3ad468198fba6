// Not a test: pictures of the caller-ID lookup's message window and of its "not installed" message, in the
// language asked for ("callerid-wait-<lang>.png", "callerid-notinstalled-<lang>.png"). scripts/screenshots runs it.

#include "browser/ui/CallerIdFromDatabase.h"
#include "i18n/TDict.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("SORVA_HOME", (home.path() + QLatin1Char('/')).toUtf8());
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: sorva_calleridshots FOLDER [en|ru]\n");
        return 2;
    }
    const QString out = args[1] + QLatin1Char('/');
    const QString lang = args.size() > 2 ? args[2] : QStringLiteral("en");
    QDir().mkpath(out);
    Dict().UseDictionary(QLatin1String(kLanguageFileName));
    Dict().SetLanguage(lang == QLatin1String("ru") ? 1 : 0);

    const struct {
        const char* name;
        std::unique_ptr<QMessageBox> box;
    } shots[] = {
        {"callerid-wait", NewLookupMessageWindow(nullptr)},
        {"callerid-notinstalled", NewNotInstalledMessage(nullptr)},
    };
    for (const auto& s : shots) {
        s.box->show();
        QApplication::processEvents();
        const QString file = out + QString::fromLatin1(s.name) + u'-' + lang + QStringLiteral(".png");
        if (!s.box->grab().save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        s.box->close();
    }
    return 0;
}
