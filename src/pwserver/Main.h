#pragma once
// The object of the class "zn_o.Main": PW_Check shows the password prompt and answers whether the right
// password was given (a wrong one gets another try in the prompt; Cancel answers false). PW_Texts gives the
// prompt's own texts (buttons, "wrong password") in the asker's language for its later checks. Requests are answered in order of arrival; while the prompt is up the
// server keeps answering everything else (probes, other objects), and the asker's reply follows when the
// prompt closes.

#include "pwserver/ZnInterfaceXml.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QStringList>
#include <deque>
#include <map>
#include <optional>

class TZnServer;
class Tfrm_zn_o;

class Main : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "zn_o.IMain")
    Q_CLASSINFO("D-Bus Introspection", ZN_O_IMAIN_XML)
public:
    // An unanswered prompt closes after this long and refuses; the recorder waits a little longer.
    static constexpr int kPromptAnswerLimitMs = 290000;

    // prompt: the window to ask with; nullptr when the process has no screen (then a check that needs the
    // prompt fails with an error instead of waiting for nobody).
    Main(TZnServer* server, Tfrm_zn_o* prompt, QObject* parent = nullptr);
    ~Main() override;

    // Forgets every request of a client that has left the bus (closing its prompt when it is up).
    void DropClient(const QString& client);

public Q_SLOTS:
    Q_SCRIPTABLE QDBusObjectPath PavexSrv();
    Q_SCRIPTABLE bool PW_Check(const QString& AppName, const QString& Caption, const QString& Action,
                               const QString& PassWord);
    Q_SCRIPTABLE void CloseApp();
    // [ok, cancel, wrong password with "%1" for the tries left]; fewer texts keep the English ones.
    Q_SCRIPTABLE void PW_Texts(const QStringList& Texts);

private:
    struct Request {
        QDBusMessage call;
        QString appName, caption, action, password;
        QStringList texts;
    };

    void NoteCaller();
    static void Announce(const QString& appName);
    void ShowNext();
    void Finish(bool passed);
    void OnFinished(bool passed);

    TZnServer* FServer;
    Tfrm_zn_o* FPrompt;
    std::deque<Request> FQueue;
    std::optional<Request> FCurrent;
    std::map<QString, QStringList> FTexts; // by client
    QTimer FLimit;
};
