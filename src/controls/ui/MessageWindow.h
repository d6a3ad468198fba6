#pragma once
// The one message window for long operations that can be cancelled: shown without waiting, with one optional
// button ("Ok" or "Cancel") that runs the caller's handler. Only one is open at a time.

#include <QString>

#include <functional>

class QDialog;

enum TMessageButtons : int { mbNone = 0, mbOk = 4, mbCancel = 8 };

// Creates and shows the window (replacing one that is open). stayInFront: the window takes the focus back
// whenever it loses it.
void ShowMessageWindow(const QString& title, const QString& text, int buttons, std::function<void()> onButton,
                       bool stayInFront);
// Destroys the window; nothing happens when none is open.
void CloseMessageWindow();
// The open window, or nullptr.
QDialog* MessageWindow();
