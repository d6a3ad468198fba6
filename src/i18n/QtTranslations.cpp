/*
 * Keeps at most one Qt translator installed on the application and swaps it when the program's
 * language changes. Follow applies the current language once and then leaves further changes to a
 * follower owned by the application.
 */
#include "i18n/QtTranslations.h"

#include "i18n/LangState.h"
#include "i18n/TLangFollower.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace {

// The one translator installed on the application, and the language it holds.
QPointer<QTranslator> g_translator;
// Counts only while g_translator is set; Apply tests both together.
int g_installed = lnDefault;

} // namespace

namespace QtTranslations {

QString FileBaseName(int language)
{
    // Only English and Russian exist; English is Qt's own.
    return LangState::Normalized(language) == lnAdditional ? QStringLiteral("qtbase_ru") : QString();
}

bool Apply(int language)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    const int wanted = LangState::Normalized(language);
    if (g_translator && g_installed == wanted)
        return true;
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        // Deleting it also clears the QPointer, so a load that fails below leaves no dangling
        // pointer.
        delete g_translator;
    }
    // Set back before loading: after a failure no translator is recorded, and the next Apply for
    // that language tries again.
    g_installed = lnDefault;
    const QString name = FileBaseName(wanted);
    if (name.isEmpty())
        return true;
    auto* translator = new QTranslator(app);
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    g_translator = translator;
    g_installed = wanted;
    return true;
}

void Follow(QCoreApplication& app, TMessenger& hub)
{
    Apply(LangState::CurrentLanguage());
    new TLangFollower(
        &app, [] { Apply(LangState::CurrentLanguage()); }, hub);
}

} // namespace QtTranslations
