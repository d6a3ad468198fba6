#pragma once
// The recorder's password check through the password prompt server "zn_o.Main": the server shows its
// prompt and compares the typed text with the expected password. Any failure on the way refuses.

#include "automation/AutoTimeouts.h"

#include <QString>
#include <QStringList>

class TServer;

inline constexpr char kPasswordServerProgID[] = "zn_o.Main";

// How the server's prompt speaks: its caption (empty: appTitle + " - Password") and its own texts in the user's
// language (PW_Texts: OK, Cancel, the wrong-password line; empty: the server's English ones).
struct TServerPromptLook {
    QString caption;
    QStringList texts;
};

// Gets the object of the link, gives it the look's texts (PW_Texts; a server without it keeps its own), calls
// PW_Check(appTitle, caption, actionText, password)
// and reads its boolean answer, then gets the object again and calls CloseApp (not when there was no server
// to ask). True only when the server answered true. The password goes to the server's own process on the user's session bus only, and is
// neither logged nor kept here. The prompt waits at most timeoutMs for the person.
// problem (optional) says why no answer came (the server cannot be reached, it went away, the person did not
// answer in time); it stays empty when the server answered, right or wrong. unreachable (optional) is true when
// no server could be reached at all (not registered, no session bus).
bool CheckPasswordByServer(TServer& link, const QString& appTitle, const QString& actionText, const QString& password,
                           int timeoutMs = kAutoPromptTimeoutMs, QString* problem = nullptr,
                           bool* unreachable = nullptr, const TServerPromptLook& look = {});
