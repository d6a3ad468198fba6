#include "kernel/ErrorNotifier.h"

#include "kernel/Journal.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>

namespace {

struct NotifierState {
    QMutex lock;
    ErrorHandler handler;
};

NotifierState& State()
{
    static NotifierState state;
    return state;
}

ErrorHandler CurrentHandler()
{
    QMutexLocker guard(&State().lock);
    return State().handler;
}

// Runs on the thread that owns the report: the installed handler, or the journal line when there is none or when
// the handler itself fails (the report must not be lost, and a failing report must not end the program).
void Deliver(const QString& step, const QString& details)
{
    const ErrorHandler handler = CurrentHandler();
    if (handler) {
        try {
            handler(step, details);
            return;
        } catch (...) {
        }
    }
    try {
        WriteLine(ErrorText(step, details));
    } catch (...) {
    }
}

} // namespace

namespace {
QMutex translatorLock;
std::function<QString(const QString&)> translator;
} // namespace

void SetErrorTextTranslator(std::function<QString(const QString&)> translate)
{
    QMutexLocker guard(&translatorLock);
    translator = std::move(translate);
}

QString ErrorCaption(const QString& step)
{
    const QString text = QStringLiteral("Error in \"%1\"");
    std::function<QString(const QString&)> translate;
    {
        QMutexLocker guard(&translatorLock);
        translate = translator;
    }
    return (translate ? translate(text) : text).arg(step);
}

QString ErrorText(const QString& step, const QString& details)
{
    QString text = ErrorCaption(step);
    if (!details.isEmpty())
        text += QStringLiteral(": ") + details;
    return text;
}

void ShowError(const QString& step, const QString& details)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread() && CurrentHandler()) {
        // The handler shows a window: hand the report to the application's thread and go on at once.
        QMetaObject::invokeMethod(
            app, [step, details] { Deliver(step, details); }, Qt::QueuedConnection);
        return;
    }
    Deliver(step, details);
}

void ShowErrorAndJournal(const QString& step, const QString& details)
{
    try {
        WriteLine(ErrorText(step, details));
    } catch (...) {
    }
    if (CurrentHandler())
        ShowError(step, details);
}

ErrorHandler SetErrorHandler(ErrorHandler handler)
{
    QMutexLocker guard(&State().lock);
    ErrorHandler previous = std::move(State().handler);
    State().handler = std::move(handler);
    return previous;
}
