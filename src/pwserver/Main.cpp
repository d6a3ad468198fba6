#include "pwserver/Main.h"

#include "pwserver/Tfrm_zn_o.h"
#include "pwserver/ZnServer.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusError>

Main::Main(TZnServer* server, Tfrm_zn_o* prompt, QObject* parent)
    : QObject(parent)
    , FServer(server)
    , FPrompt(prompt)
{
    FLimit.setSingleShot(true);
    FLimit.setInterval(kPromptAnswerLimitMs);
    connect(&FLimit, &QTimer::timeout, this, [this] {
        if (FPrompt)
            FPrompt->Cancel();
        Finish(false);
    });
    if (FPrompt)
        connect(FPrompt, &Tfrm_zn_o::Answered, this, &Main::OnAnswered);
}

Main::~Main()
{
    if (FPrompt)
        FPrompt->Cancel();
}

void Main::NoteCaller()
{
    if (calledFromDBus())
        FServer->NoteClient(message().service());
}

void Main::Announce(const QString& appName)
{
    // The beep comes first, then the asking program's title becomes this server's title.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::beep();
    QGuiApplication::setApplicationDisplayName(appName);
}

QDBusObjectPath Main::PavexSrv()
{
    NoteCaller();
    if (!calledFromDBus())
        return {};
    QString error;
    QDBusObjectPath path = FServer->NewPavexSrv(message().service(), &error);
    if (path.path().isEmpty())
        sendErrorReply(QDBusError::LimitsExceeded, error);
    return path;
}

bool Main::PW_Check(const QString& AppName, const QString& Caption, const QString& Action, const QString& PassWord)
{
    NoteCaller();
    if (PassWord.isEmpty()) {
        Announce(AppName);
        return true;
    }
    if (!calledFromDBus())
        return false;
    if (!FPrompt) {
        Announce(AppName);
        sendErrorReply(QStringLiteral("zn_o.Error.NoDisplay"),
                       QStringLiteral("the password prompt cannot be shown: no display"));
        return false;
    }
    setDelayedReply(true);
    FQueue.push_back({message(), AppName, Caption, Action, PassWord});
    ShowNext();
    return false; // the real answer is sent when the prompt closes
}

void Main::CloseApp()
{
    NoteCaller();
}

void Main::ShowNext()
{
    if (FCurrent || FQueue.empty())
        return;
    FCurrent = std::move(FQueue.front());
    FQueue.pop_front();
    Announce(FCurrent->appName);
    FLimit.start();
    FPrompt->Ask(FCurrent->caption, FCurrent->action);
}

void Main::OnAnswered(const QString& typed)
{
    // Exact comparison: letter case counts.
    Finish(FCurrent && typed == FCurrent->password);
}

void Main::Finish(bool passed)
{
    FLimit.stop();
    if (!FCurrent)
        return;
    const QDBusMessage reply = FCurrent->call.createReply(QVariantList{passed});
    FServer->Connection().send(reply);
    FCurrent.reset();
    // The next request is taken once the closed prompt has been dealt with completely.
    QMetaObject::invokeMethod(this, &Main::ShowNext, Qt::QueuedConnection);
}

void Main::DropClient(const QString& client)
{
    std::erase_if(FQueue, [&](const Request& r) { return r.call.service() == client; });
    if (FCurrent && FCurrent->call.service() == client) {
        FLimit.stop();
        FCurrent.reset();
        if (FPrompt)
            FPrompt->Cancel();
        QMetaObject::invokeMethod(this, &Main::ShowNext, Qt::QueuedConnection);
    }
}
