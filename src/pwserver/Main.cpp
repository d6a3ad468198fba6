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
        connect(FPrompt, &Tfrm_zn_o::Finished, this, &Main::OnFinished);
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
    // The beep tells the person a prompt is coming. The asking program's name is in the prompt's caption
    // already: as the server's display name the platform would add it to the caption a second time.
    Q_UNUSED(appName);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QApplication::beep();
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
    const auto texts = FTexts.find(message().service());
    FQueue.push_back(
        {message(), AppName, Caption, Action, PassWord, texts == FTexts.end() ? QStringList() : texts->second});
    ShowNext();
    return false; // the real answer is sent when the prompt closes
}

void Main::CloseApp()
{
    NoteCaller();
}

void Main::PW_Texts(const QStringList& Texts)
{
    NoteCaller();
    if (calledFromDBus())
        FTexts[message().service()] = Texts;
}

void Main::ShowNext()
{
    if (FCurrent || FQueue.empty())
        return;
    FCurrent = std::move(FQueue.front());
    FQueue.pop_front();
    Announce(FCurrent->appName);
    FLimit.start();
    TPasswordTexts texts;
    const QStringList& given = FCurrent->texts;
    QString* const slots[] = {&texts.ok, &texts.cancel, &texts.wrong};
    for (int i = 0; i < given.size() && i < 3; ++i)
        if (!given[i].isEmpty())
            *slots[i] = given[i];
    FPrompt->Ask(FCurrent->caption, FCurrent->action, FCurrent->password, texts);
}

void Main::OnFinished(bool passed)
{
    Finish(FCurrent && passed);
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
    FTexts.erase(client);
    if (FCurrent && FCurrent->call.service() == client) {
        FLimit.stop();
        FCurrent.reset();
        if (FPrompt)
            FPrompt->Cancel();
        QMetaObject::invokeMethod(this, &Main::ShowNext, Qt::QueuedConnection);
    }
}
