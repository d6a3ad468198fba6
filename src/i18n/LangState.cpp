/*
 * Holds the language number in an atomic, so reading it takes no lock, and the folder and file
 * name behind one mutex, returned as copies. The number and the names are separate states: no call
 * reads or changes them in one step.
 */
#include "i18n/LangState.h"

#include "platform/AppPaths.h"
#include "kernel/TCStr.h"

#include <QMutex>
#include <QMutexLocker>

#include <atomic>

namespace {

std::atomic<int> g_language{lnDefault};

struct Names {
    QMutex lock;
    QString folder;
    QString lastFileName;
};

// Built on first use, so it also works when called from the static initialisers of other files.
Names& State()
{
    static Names names;
    return names;
}

} // namespace

namespace LangState {

int CurrentLanguage()
{
    return g_language.load();
}

void SetCurrentLanguage(int language)
{
    // Normalised here, so readers meet only 0 or 1: 5 is stored as 1.
    g_language.store(Normalized(language));
}

QString LanguageFolder()
{
    QMutexLocker guard(&State().lock);
    return State().folder;
}

void SetLanguageFolder(const QString& folder)
{
    QMutexLocker guard(&State().lock);
    State().folder = TCStr::IncludeBackslash(folder);
}

QString LastFileName()
{
    QMutexLocker guard(&State().lock);
    return State().lastFileName;
}

void SetLastFileName(const QString& name)
{
    QMutexLocker guard(&State().lock);
    State().lastFileName = name;
}

QString ProgramLanguageFolder()
{
    return AppPaths::ShareDir() + QStringLiteral("lng/");
}

void Reset()
{
    g_language.store(lnDefault);
    QMutexLocker guard(&State().lock);
    State().folder.clear();
    State().lastFileName.clear();
}

} // namespace LangState
