#pragma once
// Creating an automation object by program identifier: the identifier is the server's well-known name on
// the user's session bus, the object lives at "/". The bus starts a registered server that is not running.

#include "automation/TAutoObject.h"

#include <QString>

// True when the text can be a well-known bus name ("zn_o.Main", "NUV.NuvOLE").
bool IsValidProgID(const QString& progId);

// Opens a fresh connection to the session bus (named uniquely, so its handles can close it when they are
// done), finds the server named progId ignoring letter case, starts it through the bus when it is not
// running, and returns a handle on its object "/" addressed to the server process itself. Returns a null
// handle on any failure: invalid or unknown name, no bus, a server that does not start in time, or a
// server that runs as another user.
TAutoObject CreateAutoObject(const QString& progId);
